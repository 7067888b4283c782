#include "app/SystemServices.h"

#include "files/GameData.h"
#include "files/GameFolders.h"
#include "files/WorkerCodec.h"
#include "platform/FileServices.h"
#include "platform/Registry.h"

namespace velmora {

int WithSystemServices(PlatformUi& ui, const std::function<int(AppServices&)>& run) {
    const auto registry = OpenSystemRegistry();
    // The image library runs in a worker process of its own, so that a damaged
    // texture cannot take the program and its unsaved renames down with it.
    WorkerCodec codec(DefaultImageWorkerProgram());
    AppServices services{ui.fileChooser,
                         ui.messageBoxes,
                         ui.folderBrowser,
                         *registry,
                         [&registry] { return ReadGameDataDirOrOpenMw(*registry); },
                         [] { return SystemTempPath(); },
                         [] {},  // the worker initialises the image library itself
                         codec,
                         SystemFileServices(),
                         [&registry] { return ReadInstalledGameSources(*registry); },
                         ui.toolkit};
    return run(services);
}

}  // namespace velmora
