#include "save/SaveWorkflow.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "core/NifRecord.h"
#include "files/GameFolders.h"
#include "files/TexturePlacement.h"
#include "platform/Error.h"
#include "platform/File.h"
#include "platform/NativePath.h"
#include "save/ExportScript.h"

namespace velmora {

namespace {

// Writes the loaded image with the entries' names patched in, in list order (a
// later name over an earlier one where records share bytes), and puts back the
// bytes as loaded afterwards, also when the write fails: the image always holds
// the mesh as loaded, so each save writes that with the names the list shows at
// its moment, and a name renamed back is saved as loaded.
void WritePatchedMesh(TMeshImage& image, const std::vector<TTextureEntry>& entries, const std::string& path) {
    struct Loaded {
        std::int32_t recordOffset;
        std::string name;
    };
    std::vector<Loaded> loaded;
    loaded.reserve(entries.size());
    struct Restore {
        TMeshImage& image;
        std::vector<Loaded>& loaded;
        ~Restore() {
            for (auto it = loaded.rbegin(); it != loaded.rend(); ++it)
                PatchTextureName(image, it->recordOffset, it->name);
        }
    } restore{image, loaded};
    for (const TTextureEntry& entry : entries) {
        const std::string name(entry.Name);
        const std::size_t start = static_cast<std::size_t>(entry.RecordOffset) + NameOffset;
        if (entry.RecordOffset < 0 || start + name.size() > image.MeshBytes.size()) {
            throw std::out_of_range("texture name outside the mesh image");
        }
        loaded.push_back(
            {entry.RecordOffset,
             std::string(reinterpret_cast<const char*>(image.MeshBytes.data()) + start, name.size())});
        PatchTextureName(image, entry.RecordOffset, name);
    }
    WriteMeshImage(image, path);
}

// The folder below its Textures folder that a loose file the game has for the
// name lies in ("rf" for ...\Textures\rf\x.dds): from the first of the game's
// names for it that the path ends in.
std::string PresentSubfolder(const std::string& name, const std::string& path, const PathStyle& style) {
    const std::string key = BsaKey(path);
    for (const std::string& candidate : TextureCandidates(name)) {
        if (key.size() <= candidate.size()) continue;
        const std::size_t at = key.size() - candidate.size();
        if (key[at - 1] == '\\' && key.compare(at, candidate.size(), candidate) == 0)
            return TexturesSubfolder(candidate, style);
    }
    return {};
}

bool IsSeparatorAt(const std::string& text, std::size_t index, const PathStyle& style) {
    const char c = text[index];
    if (c != '\\' && !(style.slashIsSeparator && c == '/')) return false;
    return CharacterStart(text, index, style) == index;
}

// The folder a path lies in: everything before its last separator.
std::string FolderOfPath(const std::string& path, const PathStyle& style) {
    std::size_t at = path.size();
    while (at > 0 && !IsSeparatorAt(path, at - 1, style)) --at;
    return at > 0 ? path.substr(0, at - 1) : std::string();
}

// A folder as the user knows it: below the data folder from there ("Textures\mw"),
// otherwise whole; as this system writes paths.
std::string FolderText(const std::string& folder, const std::string& dataDir, const PathStyle& style) {
    const std::string key = PathKey(folder, style);
    std::string base = PathKey(dataDir, style);
    while (!base.empty() && EndsWithSeparator(base, style)) base.pop_back();
    if (!base.empty() && key.size() == folder.size() && key.size() > base.size() + 1 &&
        key.compare(0, base.size(), base) == 0 && IsSeparatorAt(key, base.size(), style)) {
        return DisplayPath(folder).substr(base.size() + 1);
    }
    return DisplayPath(folder);
}

std::string ExtensionText(const std::string& path, const PathStyle& style) {
    const std::string ext = AsciiUpper(ExtractFileExt(path, style));
    return ext.size() > 1 ? ext.substr(1) : std::string();
}

}  // namespace

bool PlacementFails(PlacementAction action) {
    switch (action) {
        case PlacementAction::SourceNotFound:
        case PlacementAction::NoGameFolder:
        case PlacementAction::FolderMissing:
        case PlacementAction::DestIsFolder:
        case PlacementAction::BadName:
            return true;
        case PlacementAction::AlreadyPresent:
        case PlacementAction::Convert:
        case PlacementAction::Copy:
            break;
    }
    return false;
}

std::string MessageWithCause(const std::string& text, const std::string& cause) {
    return cause.empty() ? text : text + "\n" + cause;
}

std::string PlannedFailureCause(const TexturePlacement& placement, const SaveLocations& where,
                                const PathStyle& style) {
    const std::string origName(placement.entry.OrigName);
    switch (placement.action) {
        case PlacementAction::SourceNotFound:
            return "the texture " + origName + " was not found in the game's data" +
                   (where.search.cdSwitch ? ", the current folder or the CD"
                                          : " or the current folder (the CD is not searched)");
        case PlacementAction::NoGameFolder:
            return "the game's data folder " + DisplayPath(where.dataDir) + " does not exist";
        case PlacementAction::FolderMissing: {
            const std::string folder = FolderOfPath(placement.dest, style);
            if (PathKey(folder, style) == PathKey(FolderOfPath(where.texturesDir + "x", style), style))
                return "a file stands where the folder " + FolderText(folder, where.dataDir, style) +
                       " should be";
            return "the folder " + FolderText(folder, where.dataDir, style) + " does not exist";
        }
        case PlacementAction::DestIsFolder:
            return "a folder of that name stands in its place";
        case PlacementAction::BadName:
            return "the name " + std::string(placement.entry.Name) +
                   " holds a character that no file name may hold (< > : \" | ? *)";
        case PlacementAction::AlreadyPresent:
        case PlacementAction::Convert:
        case PlacementAction::Copy:
            break;
    }
    return {};
}

std::string BadLengthCause(const TextureList& list) {
    std::string cause;
    std::size_t shown = 0, bad = 0;
    for (const TTextureEntry& entry : list.Entries()) {
        if (entry.State != tsBadLength) continue;
        ++bad;
        if (shown == 5) continue;
        ++shown;
        cause += std::string(entry.Name) + " has " + std::to_string(entry.Name.size()) + " characters, " +
                 std::string(entry.OrigName) + " " + std::to_string(entry.OrigName.size()) + "\n";
    }
    if (bad > shown) cause += "and " + std::to_string(bad - shown) + " more\n";
    return cause +
           "Give each the length of its original name, or tick Allow names of another length in Options.";
}

std::vector<StillNamed> StillNamedByOtherRecords(const TextureList& list) {
    std::vector<StillNamed> names;
    for (const TTextureEntry& entry : list.Entries()) {
        if (entry.Name == entry.OrigName.View()) continue;
        const std::string origName(entry.OrigName);
        if (std::any_of(names.begin(), names.end(),
                        [&origName](const StillNamed& n) { return n.origName == origName; }))
            continue;
        StillNamed named{origName, 0, 0};
        for (const TTextureEntry& other : list.Entries()) {
            if (other.OrigName.View() != entry.OrigName.View()) continue;
            ++(other.Name == other.OrigName.View() ? named.unchanged : named.renamed);
        }
        if (named.unchanged > 0) names.push_back(std::move(named));
    }
    return names;
}

std::string StillNamedText(const std::vector<StillNamed>& names) {
    std::string text;
    for (const StillNamed& named : names) {
        if (!text.empty()) text += "\n";
        text += named.origName + " is renamed in " + std::to_string(named.renamed) +
                (named.renamed == 1 ? " record" : " records") + " but still named by " +
                std::to_string(named.unchanged) + (named.unchanged == 1 ? " other record" : " other records");
    }
    return text;
}

bool ExtensionChanged(const std::string& name, const std::string& origName, const PathStyle& style) {
    return AsciiUpper(ExtractFileExt(name, style)) != AsciiUpper(ExtractFileExt(origName, style));
}

std::optional<SaveMessage> SaveRefusal(const TextureList& list) {
    if (!HasBadLength(list)) return std::nullopt;
    return SaveMessage{MessageWithCause(kBadNameLengthText, BadLengthCause(list)), kBadNameLengthCaption,
                       MessageIcon::Error};
}

std::optional<SaveMessage> SaveRefusal(const TextureList& list, const TMeshImage& image, bool anyLength) {
    // A loaded mesh, even an empty file, leaves the image with its spare area.
    if (image.MeshBytes.empty()) return SaveMessage{kNoMeshText, kNoMeshCaption, MessageIcon::Error};
    if (!anyLength) return SaveRefusal(list);
    const std::vector<TTextureEntry> changed = ChangedEntries(list);
    const std::vector<RecordFault> faults = CheckNameChanges(image, NameChangesOf(changed));
    std::string text;
    for (std::size_t i = 0; i < changed.size(); ++i) {
        if (faults[i] == RecordFault::None) continue;
        if (!text.empty()) text += "\n";
        text += "\"" + std::string(changed[i].OrigName) + "\" cannot be renamed to \"" +
                std::string(changed[i].Name) + "\": " + std::string(RecordFaultText(faults[i])) + ".";
    }
    if (text.empty()) return std::nullopt;
    text += "\nOnly names of the same length can be saved for these textures.";
    return SaveMessage{text, kBadNameLengthCaption, MessageIcon::Error};
}

SaveLocations LocationsFor(const SearchPathInputs& inputs, const std::string& savedMesh,
                           const std::vector<std::string>& dataFolders, const PathStyle& style) {
    SaveLocations where{inputs.gameDataDir, GameTexturesDir(inputs.gameDataDir), inputs};
    if (savedMesh.empty() || LiesBelowMeshes(savedMesh, inputs.gameDataDir, style)) return where;
    // The last folder first, as the game reads a later one over an earlier one.
    for (auto folder = dataFolders.rbegin(); folder != dataFolders.rend(); ++folder) {
        if (!LiesBelowMeshes(savedMesh, *folder, style)) continue;
        where.dataDir = *folder;
        where.texturesDir = GameTexturesDir(*folder);
        break;
    }
    return where;
}

TexturePlacement PlanPlacement(const TTextureEntry& entry, const SaveLocations& where, FileServices& files,
                               const PathStyle& style, const GameDataView* gameData) {
    const std::string name(entry.Name);
    const std::string origName(entry.OrigName);
    TexturePlacement placement{
        entry, {}, where.texturesDir + NameInTexturesFolder(name), false, PlacementAction::AlreadyPresent,
        {},    {}};
    // Without the game's folder (no game key, or a game since moved) a folder made
    // for the textures would stand where the game never looks, often at the root of a drive.
    const bool gameFolderFound = files.FolderExists(where.dataDir);
    // Never replace a texture that is already there, from an earlier save or the
    // game, nor hide one the game has elsewhere: a loose file wins over every
    // archive, so a copy here would change the picture of every mesh that names it.
    if (gameFolderFound && files.FileExists(placement.dest)) return placement;
    if (gameFolderFound && gameData != nullptr) {
        placement.present = gameData->Find(name);
        if (placement.present.kind != TextureLocation::Kind::Nowhere) return placement;
    }

    placement.extensionChanged = ExtensionChanged(name, origName, style);
    placement.found = LocateTexture(origName, where.search, files, gameData, style);
    if (placement.found.kind != TextureLocation::Kind::Nowhere) {
        const TextureTarget how =
            PlanTexturePlacement(name, origName, placement.found, where.texturesDir, style);
        placement.source = {LocationText(placement.found), true};
        placement.extensionChanged = how.convert;
        if (how.dest != placement.dest) {
            placement.dest = how.dest;
            if (gameFolderFound && files.FileExists(placement.dest)) {
                placement.source = {};
                placement.found = {};
                placement.extensionChanged = false;
                return placement;
            }
        }
    }
    if (!gameFolderFound) {
        if (!placement.source.found) placement.source.path = origName;
        placement.action = PlacementAction::NoGameFolder;
        return placement;
    }
    // What the save would find at the destination decides before the original
    // does: neither a name no file may have, nor a folder in its place, nor a
    // folder below Textures that the save does not make, can take a texture.
    const std::string destFolder = FolderOfPath(placement.dest, style);
    if (HasForbiddenNameCharacter(NameInTexturesFolder(name), style)) {
        placement.action = PlacementAction::BadName;
    } else if (files.FolderExists(placement.dest)) {
        placement.action = PlacementAction::DestIsFolder;
    } else if (!files.FolderExists(destFolder)) {
        // The save makes the textures folder itself, unless a file stands in its
        // way; never a folder below it.
        const bool texturesFolder =
            PathKey(destFolder, style) == PathKey(FolderOfPath(where.texturesDir + "x", style), style);
        if (!texturesFolder || files.FileExists(destFolder))
            placement.action = PlacementAction::FolderMissing;
    }
    if (PlacementFails(placement.action)) {
        if (!placement.source.found) placement.source.path = origName;
        return placement;
    }
    if (!placement.source.found) {
        // Tried as it stands, relative to the current folder, where the look-up already found nothing.
        placement.source.path = origName;
        placement.action = PlacementAction::SourceNotFound;
    } else {
        placement.action = placement.extensionChanged ? PlacementAction::Convert : PlacementAction::Copy;
    }
    return placement;
}

SavePlanner::SavePlanner(FileServices& files, PathStyle style) : files_(files), style_(style) {}

std::vector<TexturePlacement> SavePlanner::Plan(const TextureList& list, const SearchPathInputs& inputs,
                                                bool anyLength, const std::string& savedMesh) {
    const SaveLocations where = LocationsFor(
        inputs, savedMesh,
        gameData_ != nullptr ? gameData_->Sources().dataFolders : std::vector<std::string>{}, style_);
    std::vector<TexturePlacement> placements;
    for (const TTextureEntry& entry : anyLength ? ChangedEntries(list) : RenamedEntries(list)) {
        TexturePlacement placement = PlanPlacement(entry, where, files_, style_, gameData_);
        const std::string key = PathKey(placement.dest, style_);
        if (filled_.count(key) > 0) {
            placement.source = {};
            placement.found = {};
            placement.present = {};
            placement.extensionChanged = false;
            placement.action = PlacementAction::AlreadyPresent;
        } else if (placement.action == PlacementAction::Convert ||
                   placement.action == PlacementAction::Copy) {
            filled_.insert(key);
        }
        placements.push_back(std::move(placement));
    }
    return placements;
}

bool SaveReport::AnyNotPlaced() const {
    return std::any_of(textures.begin(), textures.end(), [](const PlacementResult& result) {
        return result.outcome == PlacementOutcome::NotCopied ||
               result.outcome == PlacementOutcome::NoGameFolder;
    });
}

SaveWorkflow::SaveWorkflow(TMeshImage& image, const TextureList& list,
                           std::function<SearchPathInputs()> searchPathInputs, ImageCodec& codec,
                           FileServices& files, PathStyle style)
    : image_(image),
      list_(list),
      searchPathInputs_(std::move(searchPathInputs)),
      codec_(codec),
      files_(files),
      style_(style) {}

std::optional<SaveReport> SaveWorkflow::SaveAs(SaveUi& ui, const std::string& openedMesh) {
    if (const std::optional<SaveMessage> refusal = SaveRefusal(list_, image_, AnyLengthAllowed())) {
        ui.ShowMessage(refusal->text, refusal->caption, refusal->icon);
        return std::nullopt;
    }
    const std::optional<std::string> chosen = ui.ExecuteSaveDialog();
    if (!chosen) return std::nullopt;
    // Each box is shown before the next texture is handled, as the save goes.
    SaveReport report = Save(openedMesh, *chosen, [&ui](const PlacementResult& result) {
        if (result.message)
            ui.ShowMessage(result.message->text, result.message->caption, result.message->icon);
    });
    if (report.message) ui.ShowMessage(report.message->text, report.message->caption, report.message->icon);
    if (!report.stillNamed.empty()) {
        ui.ShowMessage(MessageWithCause(kStillNamedText, StillNamedText(report.stillNamed)),
                       DisplayPath(*chosen), MessageIcon::Warning);
    }
    return report;
}

SaveReport SaveWorkflow::Save(const std::string& openedMesh, const std::string& savedMesh,
                              const TextureDone& textureDone) {
    // Names of another length need the whole mesh rewritten; it is planned and
    // checked before anything is written, so a rewrite that cannot be proven
    // leaves every file as it was.
    const bool rewrite = AnyLengthAllowed() && HasBadLength(list_);
    RewriteResult rewritten;
    if (rewrite) {
        rewritten = RewriteTextureNames(image_, NameChangesOf(ChangedEntries(list_)));
        if (rewritten.fault != RecordFault::None) {
            throw Error("The mesh cannot be saved with names of another length: " +
                        std::string(RecordFaultText(rewritten.fault)));
        }
    }

    // The script comes first, so that a target where it cannot be written
    // leaves the mesh image and the textures folder untouched.
    TExportScript script;
    script.Open(savedMesh, style_);
    script.WriteHeader(openedMesh);

    // Read once, so every texture of this save is looked for the same way.
    const SaveLocations where = LocationsFor(
        searchPathInputs_(), savedMesh,
        gameData_ != nullptr ? gameData_->Sources().dataFolders : std::vector<std::string>{}, style_);

    SaveReport report;
    report.stillNamed = StillNamedByOtherRecords(list_);
    const std::vector<TTextureEntry> entries = rewrite ? ChangedEntries(list_) : RenamedEntries(list_);
    for (const TTextureEntry& entry : entries) {
        report.textures.push_back(PlaceRenamedTexture(entry, script, where));
        if (textureDone) textureDone(report.textures.back());
        if (report.textures.back().outcome == PlacementOutcome::NoGameFolder && !report.message) {
            report.message = SaveMessage{kNoGameFolderText, DisplayPath(where.dataDir), MessageIcon::Warning};
        }
    }

    script.WriteModel(openedMesh, savedMesh);
    if (rewrite) {
        WriteRewrittenMesh(image_, rewritten, savedMesh);
    } else {
        WritePatchedMesh(image_, entries, savedMesh);
    }
    // Only a mesh written whole gets its placement line.
    script.WriteMeshPlacement(savedMesh, MeshesSubfolder(savedMesh, where.dataDir, style_));
    script.Close();
    return report;
}

PlacementResult SaveWorkflow::PlaceRenamedTexture(const TTextureEntry& entry, TExportScript& script,
                                                  const SaveLocations& where) {
    const std::string name(entry.Name);

    PlacementResult result{
        PlanPlacement(entry, where, files_, style_, gameData_), PlacementOutcome::AlreadyPresent, {}, {}};
    const TexturePlacement& placement = result.placement;
    const std::string& source = placement.source.path;
    const std::string& dest = placement.dest;
    if (placement.action == PlacementAction::NoGameFolder) {
        script.WriteTextureNotPlaced(source, name);
        result.outcome = PlacementOutcome::NoGameFolder;
        result.cause = PlannedFailureCause(placement, where, style_);
        return result;
    }
    // A folder that cannot be made shows as a failed placement below.
    (void)files_.ForceDirectories(where.texturesDir);
    const std::string folder = TexturesSubfolder(name, style_);
    if (placement.action == PlacementAction::AlreadyPresent) {
        const TextureLocation& present = placement.present;
        if (present.kind == TextureLocation::Kind::Nowhere) {
            script.WriteTexturePresent(dest, folder);
            return result;
        }
        // The saved mesh will show the game's own texture of that name, not its
        // original's picture: the user is told so.
        if (present.kind == TextureLocation::Kind::Archive) {
            script.WriteTexturePresentInArchive(present.path, present.entry);
        } else {
            script.WriteTexturePresent(present.path, PresentSubfolder(name, present.path, style_));
        }
        result.message =
            SaveMessage{kPresentInGameText, DisplayPath(LocationText(present)), MessageIcon::Warning};
        return result;
    }

    // Why it went wrong, where it does: what the plan knew beforehand, else what
    // the codec and the copy answered.
    const std::string planned = PlannedFailureCause(placement, where, style_);
    const bool convert = placement.extensionChanged;
    std::string conversionCause;
    if (convert) {
        if (!LoadSource(placement)) {
            conversionCause = DisplayPath(source) + " could not be read as an image";
        } else if (codec_.SaveImage(dest)) {
            script.WriteTextureConverted(source, dest, folder);
            result.outcome = PlacementOutcome::Converted;
            return result;
        } else {
            const std::string format = ExtensionText(dest, style_);
            conversionCause = format.empty() ? "the new name has no extension to convert to"
                                             : "the image could not be written as a " + format + " file";
        }
        // The codec's writer removes what it wrote itself; whatever stands at Dest
        // now is someone else's (a link, another program's texture) and stays.
    }
    const std::string shownDest = DisplayPath(dest);
    if (CopySource(placement)) {
        script.WriteTextureCopied(source, dest, folder);
        result.outcome = convert ? PlacementOutcome::CopiedUnconverted : PlacementOutcome::Copied;
        if (convert) {
            result.cause = conversionCause;
            result.message = SaveMessage{MessageWithCause(kConvertedCopiedText, result.cause), shownDest,
                                         MessageIcon::Warning};
        }
        return result;
    }
    script.WriteTextureCopyFailed(source, dest);
    result.outcome = PlacementOutcome::NotCopied;
    if (!planned.empty()) {
        result.cause = planned;
    } else {
        result.cause = DisplayPath(source) + " could not be copied to " +
                       FolderText(FolderOfPath(dest, style_), where.dataDir, style_);
        if (!conversionCause.empty()) result.cause = conversionCause + "; " + result.cause;
    }
    result.message =
        SaveMessage{MessageWithCause(convert ? kConversionNotCopiedText : kCopyFailedText, result.cause),
                    shownDest, MessageIcon::Error};
    return result;
}

bool SaveWorkflow::LoadSource(const TexturePlacement& placement) {
    const TextureLocation& archived = placement.found;
    if (archived.kind != TextureLocation::Kind::Archive) return codec_.LoadImage(placement.source.path);
    try {
        return codec_.LoadImageBytes(archived.entry, gameData_->ReadEntry(archived));
    } catch (const Error&) {
        // An archive that cannot be read holds a texture that cannot be read.
        return false;
    }
}

bool SaveWorkflow::CopySource(const TexturePlacement& placement) {
    const TextureLocation& archived = placement.found;
    if (archived.kind != TextureLocation::Kind::Archive)
        return files_.CopyFileNoReplace(placement.source.path, placement.dest);
    try {
        const std::vector<unsigned char> bytes = gameData_->ReadEntry(archived);
        WriteNewFile(placement.dest, bytes.data(), bytes.size());
        return true;
    } catch (const Error&) {
        return false;
    }
}

}  // namespace velmora
