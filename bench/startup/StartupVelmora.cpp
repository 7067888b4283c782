// The program's start-up as app/main.cpp does it (the same services, the settings
// from the registry, the same windows), ending when the main window is first
// exposed instead of running on.
#include <QApplication>

#include "app/SystemServices.h"
#include "bench/startup/FirstShown.h"
#include "ui/Application.h"
#include "ui/ErrorGuard.h"
#include "ui/qt/QtControls.h"
#include "ui/qt/QtDialogs.h"

int main(int argc, char** argv) {
    (void)argc;
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    QApplication::setApplicationName(velmora::kApplicationTitle);
    velmora::QtToolkit toolkit;
    velmora::QtFileChooser fileChooser;
    velmora::QtMessageBoxes messageBoxes;
    velmora::QtFolderBrowser folderBrowser;
    velmora::PlatformUi ui{toolkit, fileChooser, messageBoxes, folderBrowser};
    return velmora::WithSystemServices(ui, [](velmora::AppServices& services) {
        velmora::ApplicationWindows windows(services);
        return velmora::bench::ShowUntilExposed(*velmora::QtWindowOf(&windows.Form1.Window()));
    });
}
