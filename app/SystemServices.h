#pragma once

#include <functional>

#include "ui/AppServices.h"
#include "ui/controls/Controls.h"
#include "ui/controls/Dialogs.h"

namespace velmora {

// The platform's implementation of the control layer and its dialogs.
struct PlatformUi {
    TToolkit& toolkit;
    FileChooser& fileChooser;
    MessageBoxes& messageBoxes;
    FolderBrowser& folderBrowser;
};

// Makes the program's real services (settings from the system registry, the image
// worker, the system's files) around the platform's controls and dialogs and hands
// them to run; answers what run answers.
int WithSystemServices(PlatformUi& ui, const std::function<int(AppServices&)>& run);

}  // namespace velmora
