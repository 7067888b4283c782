#include "files/TexturePreview.h"

#include <algorithm>
#include <cstddef>

#include "platform/Error.h"

namespace velmora {

TexturePreview::TexturePreview(ImageCodec& codec, FileServices& files, PreviewView& view,
                               const PathStyle& style)
    : codec_(codec), files_(files), view_(view), style_(style) {}

void TexturePreview::Refresh(const std::string& textureName, const SearchPathInputs& search,
                             const std::string& tempDir) {
    Show(Locate(textureName, search), tempDir);
}

TextureLocation TexturePreview::Locate(const std::string& textureName, const SearchPathInputs& search) const {
    return LocateTexture(textureName, search, files_, gameData_, style_);
}

void TexturePreview::Show(const TextureLocation& found, const std::string& tempDir,
                          const std::vector<unsigned char>* entryBytes) {
    std::vector<unsigned char> head;
    if (!LoadTexture(found, entryBytes, head)) return;

    const std::string previewFile = tempDir + previewFileName_;
    const bool converted = codec_.SaveImage(previewFile);
    view_.SetPictureVisible(converted);
    if (!converted) view_.SetStatusText(kImageConvertErrorText);

    // The codec never writes over a file, so where it failed a "temp.bmp" left from
    // before may be what gets loaded here; removing it either way lets the next
    // refresh start clean.
    std::optional<PictureSize> size;
    try {
        if (!converted || !ShowWritten(size)) {
            size = BitmapPictureSize(ReadTextureHead(previewFile));
            view_.LoadPicture(previewFile);
        }
    } catch (...) {
        RemovePreviewFile(previewFile);
        throw;
    }
    RemovePreviewFile(previewFile);
    const std::string& name = found.kind == TextureLocation::Kind::File ? found.path : found.entry;
    view_.SetStatusText(size ? PictureInfoText(*size, TextureFormatName(head, name)) : std::string());
}

bool TexturePreview::ShowWritten(std::optional<PictureSize>& size) {
    if (codec_.LastSaved().empty()) return false;
    size = BitmapPictureSize(codec_.LastSaved());
    std::vector<unsigned char> bitmap;
    if (!codec_.ExchangeBuffer(bitmap)) {
        view_.ShowBitmap(codec_.LastSaved());
        return true;
    }
    // The view keeps the bytes and gives back the buffer of its picture before,
    // which the codec fills next time: no copy, and no fresh memory while the
    // size stays. Where the view keeps nothing, the codec gets its own back.
    try {
        view_.KeepBitmap(bitmap);
    } catch (...) {
        (void)codec_.ExchangeBuffer(bitmap);
        throw;
    }
    (void)codec_.ExchangeBuffer(bitmap);
    return true;
}

bool TexturePreview::LoadTexture(const TextureLocation& found, const std::vector<unsigned char>* entryBytes,
                                 std::vector<unsigned char>& head) {
    if (found.kind == TextureLocation::Kind::Nowhere) {
        ShowStatusOnly(kImageNotFoundText);
        return false;
    }
    bool loaded = false;
    const auto loadBytes = [&](const std::vector<unsigned char>& bytes) {
        loaded = codec_.LoadImageBytes(found.entry, bytes);
        head.assign(bytes.begin(),
                    bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), kTextureHeadSize)));
    };
    if (found.kind == TextureLocation::Kind::File) {
        loaded = codec_.LoadImage(found.path);
        // The codec may have read the head with the texture: no second opening then.
        if (loaded && !codec_.LoadedHead(head)) head = ReadTextureHead(found.path);
    } else if (entryBytes != nullptr) {
        loadBytes(*entryBytes);
    } else if (gameData_ != nullptr) {
        try {
            loadBytes(gameData_->ReadEntry(found));
        } catch (const Error&) {
            // An archive that cannot be read holds a texture that cannot be read.
        }
    }
    if (!loaded) ShowStatusOnly(kImageLoadErrorText);
    return loaded;
}

void TexturePreview::ShowStatusOnly(const char* text) {
    view_.SetPictureVisible(false);
    view_.SetStatusText(text);
}

void TexturePreview::RemovePreviewFile(const std::string& previewFile) {
    // Whether the deletion worked is not looked at: nothing could be done about it
    // here. A file that is not there is not deleted, so no look beforehand.
    (void)files_.DeleteFile(previewFile);
}

}  // namespace velmora
