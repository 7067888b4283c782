#pragma once

#include <QImage>
#include <QPainter>
#include <span>
#include <string>
#include <vector>

#include "files/TexturePreview.h"
#include "ui/qt/Picture.h"

namespace velmora::bench {

// The preview pane without the widgets around it: it keeps the bitmap as the
// pane's picture does, and after every change draws what the pane shows of it at
// the window's first size, as the picture control paints it (over the
// checkerboard where it has alpha).
class PaneView : public PreviewView {
  public:
    void SetPictureVisible(bool) override {}
    void SetStatusText(const std::string& text) override { status_ = text; }
    void LoadPicture(const std::string& path) override {
        picture_.Load(path);
        Paint();
    }
    void ShowBitmap(std::span<const unsigned char> bitmap) override {
        picture_.Show(bitmap);
        Paint();
    }
    void KeepBitmap(std::vector<unsigned char>& bitmap) override {
        picture_.Keep(bitmap);
        Paint();
    }

    const BitmapPicture& Picture() const { return picture_; }
    // Empty after a refresh that showed the picture.
    const std::string& Status() const { return status_; }
    // The picture shows, and the status line holds no error (only its size and format).
    bool Shown() const {
        return !Picture().IsNull() && status_ != kImageNotFoundText && status_ != kImageLoadErrorText &&
               status_ != kImageConvertErrorText;
    }

  private:
    void Paint() {
        QPainter painter(&pane_);
        picture_.Paint(painter, pane_.rect(), true);
    }

    BitmapPicture picture_;
    // The inside of the preview pane at the main window's first size.
    QImage pane_{463, 509, QImage::Format_RGB32};
    std::string status_;
};

}  // namespace velmora::bench
