#pragma once

#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "files/TexturePreview.h"
#include "ui/controls/Controls.h"

namespace velmora {

// The main window's status line and picture, as the preview drives them.
class PreviewPane : public PreviewView {
  public:
    // `note`, where it gives a text, follows every status the preview sets: what
    // the line says of the selection stays whenever the picture's read ends.
    PreviewPane(TLabel* statusLine, TImage* picture, std::function<std::string()> note = {})
        : statusLine_(statusLine), picture_(picture), note_(std::move(note)) {}

    void SetPictureVisible(bool visible) override;
    void SetStatusText(const std::string& text) override;
    // The picture takes the bitmap's size; the scrolling pane follows it.
    void LoadPicture(const std::string& path) override;
    void ShowBitmap(std::span<const unsigned char> bitmap) override;
    void KeepBitmap(std::vector<unsigned char>& bitmap) override;

  private:
    TLabel* statusLine_;
    TImage* picture_;
    std::function<std::string()> note_;
};

}  // namespace velmora
