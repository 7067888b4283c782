#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "files/GameData.h"
#include "files/GameFolders.h"
#include "files/ImageCodec.h"
#include "files/PictureFile.h"
#include "platform/FileServices.h"
#include "platform/PathRules.h"

namespace velmora {

// The file the texture is converted into for the picture, inside the temporary folder.
inline constexpr const char* kPreviewFileName = "temp.bmp";

inline constexpr const char* kImageNotFoundText = " Image not found";
inline constexpr const char* kImageLoadErrorText = " Image load error";
inline constexpr const char* kImageConvertErrorText = " Image convert error";

// What the preview shows: a picture and a one-line status text above it.
class PreviewView {
  public:
    virtual ~PreviewView() = default;
    // Hiding the picture keeps it; showing it again shows the same picture.
    virtual void SetPictureVisible(bool visible) = 0;
    virtual void SetStatusText(const std::string& text) = 0;
    // Replaces the picture with the Windows bitmap in the file. On failure the old
    // picture stays and Error is raised: "Cannot open file <path>" when the file
    // cannot be opened, a bitmap error such as "Bitmap image is not valid" when its
    // content cannot be read. The file must be read anew on every call: the preview
    // file always has the same name.
    virtual void LoadPicture(const std::string& path) = 0;
    // Replaces the picture with the Windows bitmap held in these bytes, the same
    // way and with the same errors as LoadPicture of a file holding them. The
    // bytes are valid during the call only.
    virtual void ShowBitmap(std::span<const unsigned char> bitmap) = 0;
    // The same as ShowBitmap, but the view may keep these very bytes as its
    // picture instead of a copy: it then swaps them with the bytes of its picture
    // before, which the caller may reuse. On failure `bitmap` is left as it was.
    virtual void KeepBitmap(std::vector<unsigned char>& bitmap) { ShowBitmap(bitmap); }
};

// Shows a texture: finds it along the texture search path, has the codec convert
// it into a BMP file in the temporary folder, shows that bitmap and deletes the
// file again. The picture is the very bytes the codec wrote where it still holds
// them (handed over without a copy where the codec can give its buffer away),
// else the file read back. Why no picture can be shown goes to the status
// text.
class TexturePreview {
  public:
    TexturePreview(ImageCodec& codec, FileServices& files, PreviewView& view,
                   const PathStyle& style = NativePathStyle());

    // Shows the texture of that name (a list entry's original name). tempDir ends
    // in a separator. A failed picture load propagates to the caller, after the
    // preview file has been deleted; the status text then stays as it was.
    void Refresh(const std::string& textureName, const SearchPathInputs& search, const std::string& tempDir);

    // The two halves of a refresh, for a caller that also shows where the texture
    // was found: where the texture of that name is (LocateTexture: what the game
    // would load, else what the search path finds; the save takes its original
    // from the same place), and showing what lies there as Refresh does.
    TextureLocation Locate(const std::string& textureName, const SearchPathInputs& search) const;
    // Once a picture shows, the status text gives its size and the texture's format
    // (PictureInfoText). An archive entry's bytes may come read already (by a caller
    // on another thread than the game data's); else they are read here.
    void Show(const TextureLocation& found, const std::string& tempDir,
              const std::vector<unsigned char>* entryBytes = nullptr);

    // The game's data: the texture the game would load is shown, a loose file or
    // an archive entry read from memory. None by default: the search path alone.
    void SetGameData(const GameDataView* gameData) { gameData_ = gameData; }
    // Another name than kPreviewFileName, for a preview that runs beside another one.
    void SetPreviewFileName(std::string name) { previewFileName_ = std::move(name); }

  private:
    void ShowStatusOnly(const char* text);
    // Loads the texture found; false, with the status shown, when it cannot.
    // `head` gets the texture's first bytes.
    bool LoadTexture(const TextureLocation& found, const std::vector<unsigned char>* entryBytes,
                     std::vector<unsigned char>& head);
    void RemovePreviewFile(const std::string& previewFile);
    // Shows what the codec wrote, or false where it holds no copy; `size` gets the
    // picture's size.
    bool ShowWritten(std::optional<PictureSize>& size);

    ImageCodec& codec_;
    FileServices& files_;
    PreviewView& view_;
    const GameDataView* gameData_ = nullptr;
    PathStyle style_;
    std::string previewFileName_ = kPreviewFileName;
};

}  // namespace velmora
