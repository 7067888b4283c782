#pragma once

#include "ui/AppServices.h"
#include "ui/Form1.h"
#include "ui/Form2.h"
#include "ui/Form3.h"
#include "ui/SaveUi.h"

namespace velmora {

// The program's three windows, created in this order at start and kept until it
// ends: the main window first (it becomes the application's main window), then
// the options window, which loads the settings, then the readme window.
class TApplicationWindows {
  public:
    explicit TApplicationWindows(TAppServices& services);

    TForm1 Form1;
    TForm2 Form2;
    TForm3 Form3;

  private:
    TWindowSaveUi saveUi_;
    TSaveWorkflow save_;
};

// Makes the windows, shows the main window and runs the event loop until it is
// closed. Nothing is saved on the way out.
int RunApplication(TAppServices& services);

}  // namespace velmora
