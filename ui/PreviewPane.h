#pragma once

#include <QImage>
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

// The main window's status line and picture, as the preview drives them.
class PreviewPane : public PreviewView {
  public:
    PreviewPane(QLabel* statusLine, QLabel* picture) : statusLine_(statusLine), picture_(picture) {}

    void SetPictureVisible(bool visible) override;
    void SetStatusText(const std::string& text) override;
    // The picture takes the bitmap's size; the scrolling pane follows it.
    void LoadPicture(const std::string& path) override;

  private:
    QLabel* statusLine_;
    QLabel* picture_;
};

}  // namespace velmora
