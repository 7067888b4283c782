#include "cli/RenameCommand.h"

#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "cli/MeshInput.h"
#include "cli/MeshPaths.h"
#include "cli/RenamePairs.h"
#include "cli/Text.h"
#include "core/MeshImage.h"
#include "core/TextureList.h"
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

// The options window without a window: the saved settings, as the windows load them.
class StoredOptions final : public TOptionsControls {
  public:
    bool CdSwitch() const override { return cdSwitch_; }
    void SetCdSwitch(bool on) override { cdSwitch_ = on; }
    std::string CdPath() const override { return cdPath_; }
    void SetCdPath(const std::string& text) override { cdPath_ = text; }
    bool TempSwitch() const override { return tempSwitch_; }
    void SetTempSwitch(bool on) override { tempSwitch_ = on; }
    std::string TempPath() const override { return tempPath_; }
    void SetTempPath(const std::string& text) override { tempPath_ = text; }
    void SetCdGroupEnabled(bool) override {}
    void SetTempGroupEnabled(bool) override {}

  private:
    bool cdSwitch_ = false;
    std::string cdPath_;
    bool tempSwitch_ = true;
    std::string tempPath_;
};

// The save dialog answers with the target; each message box is one line on
// standard error, and an error box marks the save as failed.
class BatchSaveUi final : public SaveUi {
  public:
    BatchSaveUi(Console& console, std::string target) : console_(console), target_(std::move(target)) {}

    std::optional<std::string> ExecuteSaveDialog() override { return target_; }
    void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override {
        console_.Message(caption, text);
        if (icon == MessageIcon::Error) failed_ = true;
    }
    bool Failed() const { return failed_; }

  private:
    Console& console_;
    std::string target_;
    bool failed_ = false;
};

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
        std::string key = AsciiUpper(targets[i]);
        for (char& c : key) {
            if (c == '\\') c = '/';
        }
        const auto [it, inserted] = seen.emplace(key, i);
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
TSearchPathInputs ReadSearchPathInputs(Console& console) {
    const std::unique_ptr<Registry> registry = OpenSystemRegistry();
    TSearchPathInputs inputs;
    try {
        inputs.GameDataDir = ReadGameDataDir(*registry);
    } catch (const Error& error) {
        // As at the windows' start: reported, and the data folder stays empty.
        console.Message("", ErrorReportText(error.what()));
    }
    if (inputs.GameDataDir == "\\Data Files") {
        console.Message("", "the game's install folder is not registered; renamed textures go to " +
                                GameTexturesDir(inputs.GameDataDir));
    }
    StoredOptions options;
    TOptionsLogic logic(options, *registry, [] { return SystemTempPath(); });
    logic.FormCreate();
    inputs.CdSwitch = options.CdSwitch();
    inputs.CdPath = options.CdPath();
    return inputs;
}

// What a save would do with one renamed entry, without doing it.
std::string PlannedPlacement(const TTextureEntry& entry, const std::string& texturesDir,
                             const std::string& searchPath, FileServices& files,
                             std::set<std::string>& planned) {
    const std::string dest = texturesDir + entry.Name;
    if (files.FileExists(dest) || planned.count(AsciiUpper(dest)) > 0) return dest + " (already present)";
    planned.insert(AsciiUpper(dest));
    const std::string source = FindFileOnPath(entry.OrigName, searchPath, files);
    if (source.empty()) return dest + " (not placed: " + entry.OrigName + " not found)";
    return dest + (ExtensionChanged(entry.Name, entry.OrigName) ? " (converted from " : " (copied from ") +
           source + ")";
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

    const TSearchPathInputs inputs = ReadSearchPathInputs(console);
    const std::string texturesDir = GameTexturesDir(inputs.GameDataDir);
    const std::string searchPath = BuildTextureSearchPath(inputs.GameDataDir, inputs.CdSwitch, inputs.CdPath);
    WorkerCodec codec(DefaultImageWorkerProgram());
    std::set<std::string> plannedTextures;

    std::size_t saved = 0;
    std::size_t untouched = 0;
    Progress progress(console.Err(), console.ShowProgress(), "rename", meshes.size());
    console.SetProgress(&progress);
    TMeshImage image;
    TTextureList list;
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
            const auto found = table.newNames.find(list[entry].OrigName);
            if (found == table.newNames.end()) continue;
            list.SetSelected(static_cast<int>(entry));
            RenameTexture(list, found->second);
        }
        const std::vector<TTextureEntry> renamed = RenamedEntries(list);
        if (renamed.empty()) {
            ++untouched;
            continue;
        }

        std::string report = mesh + " -> " + target + ": " + std::to_string(renamed.size()) +
                             (renamed.size() == 1 ? " record" : " records") + " renamed\n";
        if (command.dryRun) {
            report += "  script " + ExportScriptPath(target) + "\n";
            for (const TTextureEntry& entry : renamed) {
                report += "  record " + std::to_string(entry.RecordOffset) + ": " +
                          GameTextToUtf8(entry.OrigName) + " -> " + GameTextToUtf8(entry.Name) + "\n";
                report += "  texture " +
                          PlannedPlacement(entry, texturesDir, searchPath, files, plannedTextures) + "\n";
            }
            console.Write(report);
            ++saved;
            continue;
        }

        BatchSaveUi ui(console, target);
        try {
            const std::string folder = FolderOf(target);
            if (!folder.empty()) files.ForceDirectories(folder);
            TSaveWorkflow save(
                image, list, [&inputs] { return inputs; }, codec, files, ui);
            save.Button2Click(mesh);
        } catch (const Error& error) {
            console.Message(target, ErrorReportText(error.what()));
            allDone = false;
            continue;
        }
        if (ui.Failed()) allDone = false;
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
