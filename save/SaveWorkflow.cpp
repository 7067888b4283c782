#include "save/SaveWorkflow.h"

#include <utility>

#include "files/GameFolders.h"
#include "save/ExportScript.h"

namespace velmora {

bool ExtensionChanged(const std::string& name, const std::string& origName, const PathStyle& style) {
    return AsciiUpper(ExtractFileExt(name, style)) != AsciiUpper(ExtractFileExt(origName, style));
}

TSaveWorkflow::TSaveWorkflow(TMeshImage& image, const TTextureList& list,
                             std::function<TSearchPathInputs()> searchPathInputs, ImageCodec& codec,
                             FileServices& files, SaveUi& ui, PathStyle style)
    : image_(image),
      list_(list),
      searchPathInputs_(std::move(searchPathInputs)),
      codec_(codec),
      files_(files),
      ui_(ui),
      style_(style) {}

void TSaveWorkflow::Button2Click(const std::string& openedMesh) {
    if (HasBadLength(list_)) {
        ui_.ShowMessage(BadNameLengthText, BadNameLengthCaption, MessageIcon::Error);
        return;
    }
    const std::optional<std::string> chosen = ui_.ExecuteSaveDialog();
    if (!chosen) return;
    const std::string& savedMesh = *chosen;

    // The script comes first, so that a target where it cannot be written
    // leaves the mesh image and the textures folder untouched.
    TExportScript script;
    script.Open(savedMesh, style_);
    script.WriteHeader(openedMesh);

    // Read once, so every texture of this save is looked for the same way.
    const TSearchPathInputs inputs = searchPathInputs_();
    const std::string searchPath =
        BuildTextureSearchPath(inputs.GameDataDir, inputs.CdSwitch, inputs.CdPath, style_);
    const std::string texturesDir = GameTexturesDir(inputs.GameDataDir);

    for (const TTextureEntry& entry : RenamedEntries(list_)) {
        PlaceRenamedTexture(entry, script, texturesDir, searchPath);
    }

    script.WriteModel(openedMesh, savedMesh);
    WriteMeshImage(image_, savedMesh);
    // Only a mesh written whole gets its placement line.
    script.WriteMeshPlacement(savedMesh);
    script.Close();
}

void TSaveWorkflow::PlaceRenamedTexture(const TTextureEntry& entry, TExportScript& script,
                                        const std::string& texturesDir, const std::string& searchPath) {
    PatchTextureName(image_, entry.RecordOffset, entry.Name);

    // A folder that cannot be made shows as a failed placement below.
    files_.ForceDirectories(texturesDir);

    const std::string dest = texturesDir + entry.Name;
    if (files_.FileExists(dest)) {
        // Never replace a texture that is already there, from an earlier save or the game.
        script.WriteTexturePresent(dest);
        return;
    }

    const bool convert = ExtensionChanged(entry.Name, entry.OrigName, style_);
    std::string source = FindFileOnPath(entry.OrigName, searchPath, files_, style_);
    if (source.empty()) source = entry.OrigName;

    if (convert && codec_.LoadImage(source)) {
        if (codec_.SaveImage(dest)) {
            script.WriteTextureConverted(source, dest);
            return;
        }
        // A conversion that failed half way (a full disk) may leave part of a file
        // at Dest, where nothing stood before: a later save would take it for a
        // texture that is already there, and the copy below could not be made.
        files_.DeleteFile(dest);
    }
    if (files_.CopyFileNoReplace(source, dest)) {
        script.WriteTextureCopied(source, dest);
        if (convert) ui_.ShowMessage(ConvertedCopiedText, dest, MessageIcon::Warning);
        return;
    }
    script.WriteTextureCopyFailed(source, dest);
    ui_.ShowMessage(convert ? ConversionNotCopiedText : CopyFailedText, dest, MessageIcon::Error);
}

}  // namespace velmora
