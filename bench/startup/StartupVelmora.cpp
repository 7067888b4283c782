// The program's start-up as app/main.cpp does it (the same services, the settings
// from the registry, the same windows), ending when the main window is first
// exposed instead of running on.
#include <QApplication>

#include "bench/startup/FirstShown.h"
#include "files/GameFolders.h"
#include "files/WorkerCodec.h"
#include "platform/FileServices.h"
#include "platform/Registry.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/ErrorGuard.h"

int main(int argc, char** argv) {
    (void)argc;
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    QApplication::setApplicationName(velmora::ApplicationTitle);

    const auto registry = velmora::OpenSystemRegistry();
    velmora::TQtFileChooser fileChooser;
    velmora::TQtMessageBoxes messageBoxes;
    velmora::TQtFolderBrowser folderBrowser;
    velmora::WorkerCodec codec(velmora::DefaultImageWorkerProgram());
    velmora::TAppServices services{fileChooser,
                                   messageBoxes,
                                   folderBrowser,
                                   *registry,
                                   [&registry] { return velmora::ReadGameDataDir(*registry); },
                                   [] { return velmora::SystemTempPath(); },
                                   [] {},
                                   codec,
                                   velmora::SystemFileServices()};
    velmora::TApplicationWindows windows(services);
    return velmora::bench::ShowUntilExposed(windows.Form1);
}
