#include "ui/Form3.h"

#include <algorithm>
#include <cmath>

#include "ui/Readme.h"

namespace velmora {

TForm3::TForm3(TToolkit& toolkit, TForm* owner)
    : window_(toolkit.CreateForm({.Name = "Form3", .Caption = "Velmora: readme", .Dialog = true}, owner)) {
    Memo1 = toolkit.CreateMemo(window_.get(), "Memo1");
    Memo1->OnKeyDown = [this](TKeyEvent& key) { Memo1KeyDown(key); };
    window_->SetActiveControl(Memo1);

    // An outer size of 292 by 400 with the classic frame. Laying out the guide and
    // measuring its lines loads the font's glyphs, a good part of the program's
    // start, so the guide is set and the window fitted to it when first shown.
    window_->SetClientSize(284, 373);
    window_->OnShow = [this] { FitToGuide(); };
}

void TForm3::FitToGuide() {
    if (fitted_) return;
    fitted_ = true;
    Memo1->SetText(kReadmeText);
    // Wider and taller alike where the present font needs more room for the
    // guide's longest line.
    const double factor = std::max(1.0, static_cast<double>(Memo1->WidthForLongestLine()) / 284);
    window_->SetClientSize(static_cast<int>(std::lround(284 * factor)),
                           static_cast<int>(std::lround(373 * factor)));
}

void TForm3::Memo1KeyDown(TKeyEvent& key) {
    if (key.Key == kKeyEscape) {
        window_->CloseModal(TModalResult::Cancel);
        key.Handled = true;
    }
}

}  // namespace velmora
