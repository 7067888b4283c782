#include "cli/RenameCommand.h"

#include <filesystem>
#include <map>
#include <optional>

#include "cli/GameLookup.h"
#include "cli/MeshInput.h"
#include "cli/MeshPaths.h"
#include "cli/RenamePairs.h"
#include "cli/Text.h"
#include "core/MeshImage.h"
#include "core/NifRecord.h"
#include "core/TextureList.h"
#include "files/GameData.h"
#include "files/GameFolders.h"
#include "files/WorkerCodec.h"
#include "platform/Error.h"
#include "platform/FileServices.h"
#include "platform/NativePath.h"
#include "platform/PathRules.h"
#include "platform/Registry.h"
#include "save/ExportScript.h"
#include "save/SaveWorkflow.h"
#include "settings/Settings.h"

namespace velmora::cli {

namespace {

// Where each mesh is saved. A single mesh file goes to the target itself, as
// the save dialog would take it (".nif" added to a name without extension), or
// into the target when that is a folder or ends in a separator; everything else
// goes below the target folder at its relative path. Empty when the target
// cannot be a folder.
std::optional<std::vector<std::string>> TargetsOf(const RenameCommand& command,
                                                  const std::vector<MeshPath>& meshes, Console& console) {
    const std::string& target = command.target;
    const bool isFolder = std::filesystem::is_directory(ToNativePath(target));
    const bool single = command.paths.size() == 1 && meshes.size() == 1 && meshes[0].givenDirectly;
    if (single && !isFolder && !EndsWithSeparator(target, NativePathStyle())) {
        const bool hasExtension = !ExtractFileExt(target, NativePathStyle()).empty();
        return std::vector<std::string>{hasExtension ? target : target + ".nif"};
    }
    if (!isFolder && std::filesystem::exists(ToNativePath(target))) {
        console.Message(target,
                        "is a file; meshes found in folders or named together are saved into a folder");
        return std::nullopt;
    }
    std::vector<std::string> targets;
    for (const MeshPath& mesh : meshes) targets.push_back(JoinPath(target, mesh.relative));
    return targets;
}

// Two meshes saved to the same file would overwrite each other; letter case does
// not tell files apart on Windows, so it does not here either.
bool CheckTargetsDistinct(const std::vector<MeshPath>& meshes, const std::vector<std::string>& targets,
                          Console& console) {
    std::map<std::string, std::size_t> seen;
    bool ok = true;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const auto [it, inserted] = seen.emplace(PathKey(targets[i], NativePathStyle()), i);
        if (!inserted) {
            console.Message(targets[i],
                            "would be saved from both " + meshes[it->second].path + " and " + meshes[i].path);
            ok = false;
        }
    }
    return ok;
}

std::string FolderOf(const std::string& path) {
    const std::size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

// The game folder and search settings the windows would use.
SearchPathInputs ReadSearchPathInputs(Console& console) {
    const std::unique_ptr<Registry> registry = OpenSystemRegistry();
    SearchPathInputs inputs;
    try {
        inputs.gameDataDir = ReadGameDataDirOrOpenMw(*registry);
    } catch (const Error& error) {
        // As at the windows' start: reported, and the data folder stays empty.
        console.Message("", ErrorReportText(error.what()));
    }
    if (inputs.gameDataDir == "\\Data Files") {
        console.Message("", "the game's install folder is not registered; renamed textures go to " +
                                GameTexturesDir(inputs.gameDataDir));
    }
    // The saved settings, as the windows start with them.
    const StoredSettings settings = ReadStoredSettings(*registry);
    inputs.cdSwitch = settings.useCdrom;
    inputs.cdPath = settings.cdromPath;
    return inputs;
}

// A message of the save on one line: its fixed text, then its cause in brackets.
std::string OneLine(const std::string& text) {
    const std::size_t end = text.find('\n');
    if (end == std::string::npos) return text;
    std::string cause = text.substr(end + 1);
    for (char& c : cause) {
        if (c == '\n') c = ';';
    }
    return text.substr(0, end) + " (" + cause + ")";
}

// One line of a dry run for what the save would do with a texture: what the
// real save does, failures with the cause it gives.
std::string PlacementText(const TexturePlacement& placement, const SaveLocations& where) {
    if (PlacementFails(placement.action)) {
        return DisplayPath(placement.dest) + " (not placed: " + PlannedFailureCause(placement, where) + ")";
    }
    switch (placement.action) {
        case PlacementAction::AlreadyPresent:
            if (placement.present.kind != TextureLocation::Kind::Nowhere)
                return DisplayPath(placement.dest) +
                       " (already present in the game: " + DisplayPath(LocationText(placement.present)) +
                       ", nothing placed)";
            return DisplayPath(placement.dest) + " (already present)";
        case PlacementAction::Convert:
            return DisplayPath(placement.dest) + " (converted from " + DisplayPath(placement.source.path) +
                   ")";
        case PlacementAction::Copy:
            return DisplayPath(placement.dest) + " (copied from " + DisplayPath(placement.source.path) + ")";
        default:
            break;
    }
    return placement.dest;
}

// For a name of another length: whether its record can take it.
std::string LengthVerdictText(const TTextureEntry& entry,
                              const std::map<std::int32_t, RecordFault>& verdicts) {
    if (entry.State != tsBadLength) return {};
    const auto found = verdicts.find(entry.RecordOffset);
    if (found == verdicts.end() || found->second == RecordFault::None) {
        return " (another length: the record proves it safe)";
    }
    return " (another length: refused, " + std::string(RecordFaultText(found->second)) + ")";
}

}  // namespace

int RunRename(const RenameCommand& command, Console& console) {
    RenameTable table;
    if (!BuildRenameTable(command, console, table)) return kExitRefused;

    bool allDone = true;
    const std::vector<MeshPath> meshes = CollectMeshesReporting(command.paths, console, allDone);
    FileServices& files = SystemFileServices();
    const std::optional<std::vector<std::string>> chosenTargets = TargetsOf(command, meshes, console);
    if (!chosenTargets || !CheckTargetsDistinct(meshes, *chosenTargets, console)) return kExitRefused;
    const std::vector<std::string>& targets = *chosenTargets;

    const SearchPathInputs inputs = ReadSearchPathInputs(console);
    WorkerCodec codec(DefaultImageWorkerProgram());
    // Where the search path finds no original, the game's own data folders and archives.
    GameDataView gameData(ReadInstalledGameSources(*OpenSystemRegistry()));
    ReportMissingGame(gameData.Sources(), console);
    for (const std::string& message : gameData.Refresh()) console.Message("", message);
    // One planner for the whole run: a texture that one mesh would place is there for the next.
    SavePlanner planner(files);
    planner.SetGameData(&gameData);

    std::size_t saved = 0;
    std::size_t untouched = 0;
    Progress progress(console.Err(), console.ShowProgress(), "rename", meshes.size());
    console.SetProgress(&progress);
    TMeshImage image;
    TextureList list;
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        progress.Update(i);
        const std::string& mesh = meshes[i].path;
        const std::string& target = targets[i];
        if (!LoadMeshReporting(image, mesh, console)) {
            allDone = false;
            continue;
        }
        BuildTextureEntries(list, FindTextureRecords(image));
        for (std::size_t entry = 0; entry < list.Count(); ++entry) {
            const auto found = table.newNames.find(list[entry].OrigName.View());
            if (found == table.newNames.end()) continue;
            list.SetSelected(static_cast<int>(entry));
            RenameTexture(list, found->second);
        }
        const std::vector<TTextureEntry> renamed =
            command.anyLength ? ChangedEntries(list) : RenamedEntries(list);
        if (renamed.empty()) {
            ++untouched;
            continue;
        }
        // Which records can take a name of another length, and why the others cannot.
        std::map<std::int32_t, RecordFault> verdicts;
        bool refused = false;
        if (command.anyLength) {
            const std::vector<RecordFault> faults = CheckNameChanges(image, NameChangesOf(renamed));
            for (std::size_t e = 0; e < renamed.size(); ++e) {
                verdicts[renamed[e].RecordOffset] = faults[e];
                refused = refused || faults[e] != RecordFault::None;
            }
        }

        std::string report = mesh + " -> " + target + ": " + std::to_string(renamed.size()) +
                             (renamed.size() == 1 ? " record" : " records") + " renamed\n";
        if (command.dryRun) {
            report += "  script " + ExportScriptPath(target) + "\n";
            const SaveLocations where =
                LocationsFor(inputs, FullPath(target), gameData.Sources().dataFolders);
            for (const TexturePlacement& placement :
                 planner.Plan(list, inputs, command.anyLength, FullPath(target))) {
                const TTextureEntry& entry = placement.entry;
                report += "  record " + std::to_string(entry.RecordOffset) + ": " +
                          GameTextToUtf8(std::string(entry.OrigName)) + " -> " +
                          GameTextToUtf8(std::string(entry.Name)) + LengthVerdictText(entry, verdicts) + "\n";
                report += "  texture " + PlacementText(placement, where) + "\n";
            }
            if (const std::vector<StillNamed> still = StillNamedByOtherRecords(list); !still.empty()) {
                report +=
                    "  warning: " + OneLine(std::string(kStillNamedText) + "\n" + StillNamedText(still)) +
                    "\n";
            }
            if (refused) {
                report += "  not saved: a record cannot take its name of another length\n";
                allDone = false;
            } else {
                ++saved;
            }
            console.Write(report);
            continue;
        }

        if (refused) {
            // Nothing of this mesh is written, as the windows refuse its save.
            for (const TTextureEntry& entry : renamed) {
                const RecordFault fault = verdicts[entry.RecordOffset];
                if (fault == RecordFault::None) continue;
                console.Message(mesh, "'" + GameTextToUtf8(std::string(entry.OrigName)) +
                                          "' cannot be renamed to '" +
                                          GameTextToUtf8(std::string(entry.Name)) +
                                          "': " + std::string(RecordFaultText(fault)));
            }
            allDone = false;
            continue;
        }

        try {
            // A folder that cannot be made fails the save with its own error.
            const std::string folder = FolderOf(target);
            if (!folder.empty()) (void)files.ForceDirectories(folder);
            SaveWorkflow save(
                image, list, [&inputs] { return inputs; }, codec, files);
            save.SetGameData(&gameData);
            save.AllowAnyLength([&command] { return command.anyLength; });
            // The script names the meshes by their full paths, as the windows'
            // dialogs give them: it is run from another folder. Each texture's
            // message as the save goes, as the windows show it.
            const SaveReport done =
                save.Save(FullPath(mesh), FullPath(target), [&console](const PlacementResult& result) {
                    if (result.message)
                        console.Message(result.message->caption, OneLine(result.message->text));
                });
            if (done.message) console.Message(done.message->caption, OneLine(done.message->text));
            if (!done.stillNamed.empty()) {
                console.Message(DisplayPath(FullPath(target)), OneLine(std::string(kStillNamedText) + "\n" +
                                                                       StillNamedText(done.stillNamed)));
            }
            if (done.AnyNotPlaced()) allDone = false;
        } catch (const Error& error) {
            console.Message(target, ErrorReportText(error.what()));
            allDone = false;
            continue;
        }
        console.Write(report);
        ++saved;
    }
    progress.Clear();
    console.SetProgress(nullptr);

    const std::string summary =
        (command.dryRun ? "dry run: " : "") + std::to_string(saved) + (saved == 1 ? " mesh" : " meshes") +
        (command.dryRun ? " would be saved, " : " saved, ") + std::to_string(untouched) +
        " without those names left alone" + (command.dryRun ? "; nothing was written\n" : "\n");
    console.Write(summary);
    if (!console.FinishOutput()) return kExitSomeFailed;
    return allDone ? kExitOk : kExitSomeFailed;
}

}  // namespace velmora::cli
