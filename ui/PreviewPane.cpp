/*
 * Passes the preview's output on to the picture and the status line, adding the selection's note
 * to each status text.
 */
#include "ui/PreviewPane.h"

namespace velmora {

void PreviewPane::SetPictureVisible(bool visible) {
    picture_->SetVisible(visible);
}

void PreviewPane::SetStatusText(const std::string& text) {
    const std::string note = note_ ? note_() : std::string();
    if (note.empty()) {
        statusLine_->SetCaption(text);
    } else {
        // Status "A" with note "B" shows "A - B"; an empty status shows " B".
        statusLine_->SetCaption(text.empty() ? " " + note : text + " - " + note);
    }
}

void PreviewPane::LoadPicture(const std::string& path) {
    picture_->Load(path);
}

void PreviewPane::ShowBitmap(std::span<const unsigned char> bitmap) {
    picture_->Show(bitmap);
}

void PreviewPane::KeepBitmap(std::vector<unsigned char>& bitmap) {
    picture_->Keep(bitmap);
}

}  // namespace velmora
