#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files/TexturePreview.h"
#include "platform/Error.h"
#include "platform/NativePath.h"
#include "support/TempDir.h"

namespace velmora::test {

// The picture and status line as a user would see them. The picture is the
// decoded content of the file it was loaded from; `decode` plays the bitmap
// reader and raises the control's error for content it cannot read.
class FakePreviewView : public PreviewView {
  public:
    using Decoder = std::function<std::string(const std::vector<unsigned char>& bytes)>;

    explicit FakePreviewView(Decoder decode) : decode_(std::move(decode)) {}

    void SetPictureVisible(bool visible) override { visible_ = visible; }
    void SetStatusText(const std::string& text) override { status_ = text; }
    void LoadPicture(const std::string& path) override {
        const std::filesystem::path native = ToNativePath(path);
        std::error_code ignored;
        if (!std::filesystem::is_regular_file(native, ignored)) throw Error("Cannot open file " + path);
        picture_ = decode_(ReadBytes(native));
        fromFile_ = true;
    }
    // Also notes what the preview file held at that moment, where a test names it.
    void ShowBitmap(std::span<const unsigned char> bitmap) override {
        shown_.assign(bitmap.begin(), bitmap.end());
        if (!watchedFile_.empty()) fileWhenShown_ = ReadBytes(watchedFile_);
        picture_ = decode_(shown_);
        fromFile_ = false;
    }
    // Keeps the bytes themselves and gives back those kept before, as the real
    // picture does with an uncompressed bitmap.
    void KeepBitmap(std::vector<unsigned char>& bitmap) override {
        ShowBitmap(bitmap);
        kept_.swap(bitmap);
    }

    bool visible_ = true;
    std::string status_;
    std::string picture_;
    bool fromFile_ = false;  // the picture last shown came from a file
    std::vector<unsigned char> shown_;
    std::vector<unsigned char> kept_;
    std::filesystem::path watchedFile_;
    std::vector<unsigned char> fileWhenShown_;

  private:
    Decoder decode_;
};

}  // namespace velmora::test
