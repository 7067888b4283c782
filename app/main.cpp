// Velmora's entry point: the real services for the windows, then the event loop.
#include <QApplication>

#include "files/GameFolders.h"
#include "files/devil/DevilCodec.h"
#include "platform/FileServices.h"
#include "platform/Registry.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/ErrorGuard.h"

int main(int argc, char** argv) {
    (void)argc;
    // The program takes no command line: Qt sees only the program's name.
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    QApplication::setApplicationName(velmora::ApplicationTitle);

    const auto registry = velmora::OpenSystemRegistry();
    velmora::TQtFileChooser fileChooser;
    velmora::TQtMessageBoxes messageBoxes;
    velmora::TQtFolderBrowser folderBrowser;
    velmora::DevilCodec codec;
    velmora::TAppServices services{fileChooser,
                                   messageBoxes,
                                   folderBrowser,
                                   *registry,
                                   [&registry] { return velmora::ReadGameDataDir(*registry); },
                                   [] { return velmora::SystemTempPath(); },
                                   [&codec] { codec.Init(); },
                                   codec,
                                   velmora::SystemFileServices()};
    return velmora::RunApplication(services);
}
