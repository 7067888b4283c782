#pragma once

#include <span>
#include <string>
#include <vector>

#include "files/TexturePreview.h"

class QLabel;

namespace velmora {

class TImage;

// The main window's status line and picture, as the preview drives them.
class PreviewPane : public PreviewView {
  public:
    PreviewPane(QLabel* statusLine, TImage* picture) : statusLine_(statusLine), picture_(picture) {}

    void SetPictureVisible(bool visible) override;
    void SetStatusText(const std::string& text) override;
    // The picture takes the bitmap's size; the scrolling pane follows it.
    void LoadPicture(const std::string& path) override;
    void ShowBitmap(std::span<const unsigned char> bitmap) override;
    void KeepBitmap(std::vector<unsigned char>& bitmap) override;

  private:
    QLabel* statusLine_;
    TImage* picture_;
};

}  // namespace velmora
