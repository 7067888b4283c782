#include "save/SaveWorkflow.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "core/NifRecord.h"
#include "files/GameFolders.h"
#include "files/TexturePlacement.h"
#include "platform/Error.h"
#include "platform/File.h"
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

}  // namespace

bool ExtensionChanged(const std::string& name, const std::string& origName, const PathStyle& style) {
    return AsciiUpper(ExtractFileExt(name, style)) != AsciiUpper(ExtractFileExt(origName, style));
}

std::optional<SaveMessage> SaveRefusal(const TextureList& list) {
    if (!HasBadLength(list)) return std::nullopt;
    return SaveMessage{kBadNameLengthText, kBadNameLengthCaption, MessageIcon::Error};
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
    } else if (!placement.source.found) {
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
    const std::vector<TTextureEntry> entries = rewrite ? ChangedEntries(list_) : RenamedEntries(list_);
    for (const TTextureEntry& entry : entries) {
        report.textures.push_back(PlaceRenamedTexture(entry, script, where));
        if (textureDone) textureDone(report.textures.back());
        if (report.textures.back().outcome == PlacementOutcome::NoGameFolder && !report.message) {
            report.message = SaveMessage{kNoGameFolderText, where.dataDir, MessageIcon::Warning};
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
        PlanPlacement(entry, where, files_, style_, gameData_), PlacementOutcome::AlreadyPresent, {}};
    const TexturePlacement& placement = result.placement;
    const std::string& source = placement.source.path;
    const std::string& dest = placement.dest;
    if (placement.action == PlacementAction::NoGameFolder) {
        script.WriteTextureNotPlaced(source, name);
        result.outcome = PlacementOutcome::NoGameFolder;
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
        result.message = SaveMessage{kPresentInGameText, LocationText(present), MessageIcon::Warning};
        return result;
    }

    const bool convert = placement.extensionChanged;
    if (convert && LoadSource(placement)) {
        if (codec_.SaveImage(dest)) {
            script.WriteTextureConverted(source, dest, folder);
            result.outcome = PlacementOutcome::Converted;
            return result;
        }
        // The codec's writer removes what it wrote itself; whatever stands at Dest
        // now is someone else's (a link, another program's texture) and stays.
    }
    if (CopySource(placement)) {
        script.WriteTextureCopied(source, dest, folder);
        result.outcome = convert ? PlacementOutcome::CopiedUnconverted : PlacementOutcome::Copied;
        if (convert) result.message = SaveMessage{kConvertedCopiedText, dest, MessageIcon::Warning};
        return result;
    }
    script.WriteTextureCopyFailed(source, dest);
    result.outcome = PlacementOutcome::NotCopied;
    result.message =
        SaveMessage{convert ? kConversionNotCopiedText : kCopyFailedText, dest, MessageIcon::Error};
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
