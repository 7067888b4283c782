#pragma once

#include <memory>
#include <string>

#include "files/BackgroundPreview.h"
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
    ApplicationWindows(const ApplicationWindows&) = delete;
    ApplicationWindows& operator=(const ApplicationWindows&) = delete;
    ~ApplicationWindows();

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
    // Tasks posted by the preview's reads find the windows gone once this is false.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Where the program gives codecs of the preview's own: the reads off the window's thread.
    std::unique_ptr<BackgroundPreview> background_;

  public:
    // The preview's reads off the window's thread; none without codecs of their own.
    BackgroundPreview* Background() const { return background_.get(); }
};

// Makes the windows, shows the main window and runs the event loop until it is
// closed; a mesh given (a native path) is loaded once the loop runs, as "Load
// from..." loads it. Nothing is saved on the way out.
int RunApplication(AppServices& services, const std::string& meshToOpen = {});

}  // namespace velmora
