#include "app/SystemServices.h"

#include "files/GameData.h"
#include "files/GameFolders.h"
#include "files/WorkerCodec.h"
#include "platform/FileServices.h"
#include "platform/Registry.h"
#include "ui/qt/QtControls.h"
#include "ui/qt/QtDialogs.h"

namespace velmora {

int WithSystemServices(const std::function<int(AppServices&)>& run) {
    const auto registry = OpenSystemRegistry();
    QtFileChooser fileChooser;
    QtMessageBoxes messageBoxes;
    QtFolderBrowser folderBrowser;
    QtToolkit toolkit;
    // The image library runs in a worker process of its own, so that a damaged
    // texture cannot take the program and its unsaved renames down with it.
    WorkerCodec codec(DefaultImageWorkerProgram());
    AppServices services{fileChooser,
                         messageBoxes,
                         folderBrowser,
                         *registry,
                         [&registry] { return ReadGameDataDirOrOpenMw(*registry); },
                         [] { return SystemTempPath(); },
                         [] {},  // the worker initialises the image library itself
                         codec,
                         SystemFileServices(),
                         [&registry] { return ReadInstalledGameSources(*registry); },
                         toolkit};
    return run(services);
}

}  // namespace velmora
