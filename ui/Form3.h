#pragma once

#include <memory>

#include "ui/controls/Controls.h"

namespace velmora {

// The readme window: the built-in user guide in a read-only text box.
class TForm3 {
  public:
    TForm3(TToolkit& toolkit, TForm* owner);

    TForm& Window() const { return *window_; }

    // Esc closes the window whatever modifier keys are held.
    void Memo1KeyDown(TKeyEvent& key);

    TMemo* Memo1;

  private:
    void FitToGuide();

    std::unique_ptr<TForm> window_;
    bool fitted_ = false;
};

}  // namespace velmora
