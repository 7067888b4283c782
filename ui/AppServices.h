#pragma once

#include <functional>
#include <memory>
#include <string>

#include "files/GameData.h"
#include "files/ImageCodec.h"
#include "platform/FileServices.h"
#include "platform/Registry.h"
#include "ui/controls/Controls.h"
#include "ui/controls/Dialogs.h"

namespace velmora {

// What the windows need of the world around them; the program passes the real
// services, tests and the screenshot tool pass their own.
struct AppServices {
    FileChooser& fileChooser;
    MessageBoxes& messageBoxes;
    FolderBrowser& folderBrowser;
    // The per-user settings live here.
    Registry& registry;
    // The game's data folder from its registry key; may raise Error.
    std::function<std::string()> readGameDataDir;
    // The system's temporary folder, empty when it reports none.
    std::function<std::string()> systemTempPath;
    // Initialises the image library; runs once at start.
    std::function<void()> initImageLibrary;
    // Reads and converts textures for the preview and the save.
    ImageCodec& codec;
    FileServices& files;
    // The game's data folders and archives, from its own settings; never raises.
    std::function<GameDataSources()> readGameDataSources;
    // Makes the windows and their controls: the platform's toolkit.
    TToolkit& toolkit;
    // Makes a codec of the preview's own: the preview then reads on threads of its
    // own, each with its own codec, so that a texture that hangs the image library
    // holds neither the window nor the save. Without it the preview reads on the
    // window's thread through `codec` (tests of what a refresh shows).
    std::function<std::unique_ptr<ImageCodec>()> previewCodecs = {};
};

}  // namespace velmora
