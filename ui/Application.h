#pragma once

#include <string>

#include "files/TexturePreview.h"
#include "ui/AppServices.h"
#include "ui/Form1.h"
#include "ui/Form2.h"
#include "ui/Form3.h"
#include "ui/PreviewPane.h"
#include "ui/SaveUi.h"

namespace velmora {

// The program's three windows, created in this order at start and kept until it
// ends: the main window first (it becomes the application's main window), then
// the options window, which loads the settings, then the readme window.
class ApplicationWindows {
  public:
    explicit ApplicationWindows(AppServices& services);

    TForm1 Form1;
    TForm2 Form2;
    TForm3 Form3;

  private:
    // The options window's CD controls as they stand at the moment of use, saved
    // or not, with the game's data folder.
    SearchPathInputs LiveSearchPathInputs() const;
    // The rest of the selection refresh: the selected row's texture in the preview
    // pane, and where the game finds it in the row's tooltip.
    void RefreshPreview();
    // Reads again what changed of the game's data folders and archives.
    void RefreshGameData();

    WindowSaveUi saveUi_;
    SaveWorkflow save_;
    PreviewPane previewPane_;
    TexturePreview preview_;
    AppServices& services_;
    GameDataView gameData_;
};

// Makes the windows, shows the main window and runs the event loop until it is
// closed; a mesh given (a native path) is loaded once the loop runs, as "Load
// from..." loads it. Nothing is saved on the way out.
int RunApplication(AppServices& services, const std::string& meshToOpen = {});

}  // namespace velmora
