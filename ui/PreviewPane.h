#pragma once

#include <QImage>
#include <span>
#include <string>

#include "files/TexturePreview.h"

class QLabel;

namespace velmora {

// Reads a Windows bitmap file. The file is read anew on every call: the preview
// file always has the same name, and a picture cached under that name would show
// the previous texture. Raises Error("Cannot open file <path>") when the file
// cannot be opened and Error("Bitmap image is not valid") for content that is no
// readable bitmap.
QImage LoadBitmapFile(const std::string& path);

// Decodes a Windows bitmap held in bytes into `picture`, reusing its pixel buffer
// where the size allows: the same picture as LoadBitmapFile of a file holding
// those bytes, with the same error for content that is no readable bitmap.
void DecodeBitmap(std::span<const unsigned char> bitmap, QImage& picture);

// The main window's status line and picture, as the preview drives them.
class PreviewPane : public PreviewView {
  public:
    PreviewPane(QLabel* statusLine, QLabel* picture) : statusLine_(statusLine), picture_(picture) {}

    void SetPictureVisible(bool visible) override;
    void SetStatusText(const std::string& text) override;
    // The picture takes the bitmap's size; the scrolling pane follows it.
    void LoadPicture(const std::string& path) override;
    void ShowBitmap(std::span<const unsigned char> bitmap) override;

  private:
    void Show(QImage image);

    QLabel* statusLine_;
    QLabel* picture_;
};

}  // namespace velmora
