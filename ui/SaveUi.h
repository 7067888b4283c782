#pragma once

#include "save/SaveWorkflow.h"
#include "ui/controls/Dialogs.h"

namespace velmora {

class TForm1;

// "Save as..." as the main window shows it: its save dialog and its message boxes.
class WindowSaveUi : public SaveUi {
  public:
    WindowSaveUi(TForm1& form1, MessageBoxes& boxes) : form1_(form1), boxes_(boxes) {}

    std::optional<std::string> ExecuteSaveDialog() override;
    void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;

  private:
    TForm1& form1_;
    MessageBoxes& boxes_;
};

}  // namespace velmora
