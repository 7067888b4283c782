// Velmora's entry point: the real services for the windows, then the event loop.
#include <QApplication>
#include <optional>

#include "app/ProgramArguments.h"
#include "app/SystemServices.h"
#include "ui/Application.h"
#include "ui/ErrorGuard.h"
#include "ui/qt/AppIcon.h"
#include "ui/qt/QtControls.h"
#include "ui/qt/QtDialogs.h"

int main(int argc, char** argv) {
    const velmora::ProgramArguments arguments = velmora::ParseProgramArguments({argv + 1, argv + argc});
    if (const std::optional<int> status = velmora::AnswerWithoutWindow(arguments)) return *status;
    // Qt sees only the program's name: the command line is the program's own.
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    QApplication::setApplicationName(velmora::kApplicationTitle);
    QApplication::setApplicationVersion(VELMORA_VERSION);
    // Ties the windows to the desktop entry and its icon.
    QGuiApplication::setDesktopFileName(VELMORA_DESKTOP_ID);
    QApplication::setWindowIcon(velmora::ApplicationIcon());
    velmora::QtToolkit toolkit;
    velmora::QtFileChooser fileChooser;
    velmora::QtMessageBoxes messageBoxes;
    velmora::QtFolderBrowser folderBrowser;
    velmora::PlatformUi ui{toolkit, fileChooser, messageBoxes, folderBrowser};
    // What escapes start-up or the event loop (a window the system cannot make, no
    // memory) goes to the error report, never to terminate.
    int status = 1;
    velmora::RunGuarded(messageBoxes, nullptr, [&] {
        status = velmora::WithSystemServices(ui, [&arguments](velmora::AppServices& services) {
            return velmora::RunApplication(services, arguments.mesh);
        });
    });
    return status;
}
