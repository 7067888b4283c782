#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/MeshImage.h"
#include "core/TextureList.h"
#include "files/GameFolders.h"
#include "files/ImageCodec.h"
#include "platform/FileServices.h"
#include "platform/PathRules.h"

namespace velmora {

class TExportScript;

// The icons of the save's message boxes, with the values of MB_ICONERROR and
// MB_ICONWARNING.
enum class MessageIcon : std::uint32_t { Error = 0x10, Warning = 0x30 };

inline constexpr const char* BadNameLengthText = "Bad name length in textures list!";
inline constexpr const char* BadNameLengthCaption = "Error";
inline constexpr const char* ConvertedCopiedText = "Conversion failed, file copied in original format!";
inline constexpr const char* ConversionNotCopiedText = "Conversion failed, file not copied!";
inline constexpr const char* CopyFailedText = "Copy failed, file not copied!";

// What the user sees of a save: the save dialog and modal message boxes. The
// main window implements it; tests script it.
class SaveUi {
  public:
    virtual ~SaveUi() = default;
    // Runs the save dialog: the chosen full path, or nothing when the user cancelled.
    virtual std::optional<std::string> ExecuteSaveDialog() = 0;
    // A modal box with a single OK button; returns once the user has closed it.
    virtual void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) = 0;
};

// Whether two names have different extensions, letter case of a to z aside.
bool ExtensionChanged(const std::string& name, const std::string& origName,
                      const PathStyle& style = NativePathStyle());

// "Save as...": refuses a list with a bad name length, asks for the target,
// writes the export script, patches every renamed name into the mesh image,
// places each renamed texture in the game's textures folder (converted where
// the extension changed, copied otherwise, never over an existing file), writes
// the mesh and completes the script. Input/output errors of the script and the
// mesh raise IoError and end the save at that step; what was done stays done.
class TSaveWorkflow {
  public:
    TSaveWorkflow(TMeshImage& image, const TTextureList& list,
                  std::function<TSearchPathInputs()> searchPathInputs, ImageCodec& codec, FileServices& files,
                  SaveUi& ui, PathStyle style = NativePathStyle());

    // openedMesh: the path last chosen with "Load from...", empty when none was.
    void Button2Click(const std::string& openedMesh);

  private:
    void PlaceRenamedTexture(const TTextureEntry& entry, TExportScript& script,
                             const std::string& texturesDir, const std::string& searchPath);

    TMeshImage& image_;
    const TTextureList& list_;
    std::function<TSearchPathInputs()> searchPathInputs_;
    ImageCodec& codec_;
    FileServices& files_;
    SaveUi& ui_;
    PathStyle style_;
};

}  // namespace velmora
