#pragma once

#include <span>
#include <string>
#include <vector>

#include "files/TexturePreview.h"
#include "ui/controls/Controls.h"

namespace velmora {

// The main window's status line and picture, as the preview drives them.
class PreviewPane : public PreviewView {
  public:
    PreviewPane(TLabel* statusLine, TImage* picture) : statusLine_(statusLine), picture_(picture) {}

    void SetPictureVisible(bool visible) override;
    void SetStatusText(const std::string& text) override;
    // The picture takes the bitmap's size; the scrolling pane follows it.
    void LoadPicture(const std::string& path) override;
    void ShowBitmap(std::span<const unsigned char> bitmap) override;
    void KeepBitmap(std::vector<unsigned char>& bitmap) override;

  private:
    TLabel* statusLine_;
    TImage* picture_;
};

}  // namespace velmora
