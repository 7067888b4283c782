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
    AppServices services{
        ui.fileChooser, ui.messageBoxes, ui.folderBrowser, *registry,
        [&registry] { return ReadGameDataDirOrOpenMw(*registry); }, [] { return SystemTempPath(); },
        [] {},  // the worker initialises the image library itself
        codec, SystemFileServices(), [&registry] { return ReadInstalledGameSources(*registry); }, ui.toolkit,
        // The preview's own workers: a hanging texture there holds neither
        // the window nor the save ("Save as..." uses `codec`, on the
        // window's thread, as a modal action).
        [] { return std::make_unique<WorkerCodec>(DefaultImageWorkerProgram()); }};
    return run(services);
}

}  // namespace velmora
