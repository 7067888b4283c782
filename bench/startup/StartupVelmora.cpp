// The program's start-up as app/main.cpp does it (the same services, the settings
// from the registry, the same windows), ending when the main window is first
// exposed instead of running on. With --size it prints the main window's first
// size ("WIDTHxHEIGHT", as the present font makes it) and ends without showing it.
#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <cstring>

#include "app/SystemServices.h"
#include "bench/startup/FirstShown.h"
#include "ui/Application.h"
#include "ui/ErrorGuard.h"
#include "ui/qt/QtControls.h"
#include "ui/qt/QtDialogs.h"

int main(int argc, char** argv) {
    const bool printSize = argc > 1 && std::strcmp(argv[1], "--size") == 0;
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    QApplication::setApplicationName(velmora::kApplicationTitle);
    velmora::QtToolkit toolkit;
    velmora::QtFileChooser fileChooser;
    velmora::QtMessageBoxes messageBoxes;
    velmora::QtFolderBrowser folderBrowser;
    velmora::PlatformUi ui{toolkit, fileChooser, messageBoxes, folderBrowser};
    return velmora::WithSystemServices(ui, [printSize](velmora::AppServices& services) {
        velmora::ApplicationWindows windows(services);
        QWidget& window = *velmora::QtWindowOf(&windows.Form1.Window());
        if (printSize) {
            std::printf("%dx%d\n", window.width(), window.height());
            return 0;
        }
        return velmora::bench::ShowUntilExposed(window);
    });
}
