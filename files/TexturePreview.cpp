#include "files/TexturePreview.h"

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

void TexturePreview::Show(const TextureLocation& found, const std::string& tempDir) {
    if (!LoadTexture(found)) return;

    const std::string previewFile = tempDir + kPreviewFileName;
    const bool converted = codec_.SaveImage(previewFile);
    view_.SetPictureVisible(converted);
    if (!converted) view_.SetStatusText(kImageConvertErrorText);

    // The codec never writes over a file, so where it failed a "temp.bmp" left from
    // before may be what gets loaded here; removing it either way lets the next
    // refresh start clean.
    try {
        if (!converted || !ShowWritten()) view_.LoadPicture(previewFile);
    } catch (...) {
        RemovePreviewFile(previewFile);
        throw;
    }
    RemovePreviewFile(previewFile);
    view_.SetStatusText("");
}

bool TexturePreview::ShowWritten() {
    if (codec_.LastSaved().empty()) return false;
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

bool TexturePreview::LoadTexture(const TextureLocation& found) {
    if (found.kind == TextureLocation::Kind::Nowhere) {
        ShowStatusOnly(kImageNotFoundText);
        return false;
    }
    bool loaded = false;
    if (found.kind == TextureLocation::Kind::File) {
        loaded = codec_.LoadImage(found.path);
    } else if (gameData_ != nullptr) {
        try {
            loaded = codec_.LoadImageBytes(found.entry, gameData_->ReadEntry(found));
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
    // Whether the deletion worked is not looked at: nothing could be done about it here.
    if (files_.FileExists(previewFile)) (void)files_.DeleteFile(previewFile);
}

}  // namespace velmora
