// Velmora's entry point on Windows: the windows on the platform's own controls.
#include <optional>

#include "app/ProgramArguments.h"
#include "app/SystemServices.h"
#include "ui/Application.h"
#include "ui/ErrorGuard.h"
#include "ui/win32/Win32Toolkit.h"

int main(int argc, char** argv) {
    const velmora::ProgramArguments arguments = velmora::ParseProgramArguments({argv + 1, argv + argc});
    if (const std::optional<int> status = velmora::AnswerWithoutWindow(arguments)) return *status;
    const auto toolkit = velmora::MakeWin32Toolkit();
    const auto fileChooser = velmora::MakeWin32FileChooser();
    const auto messageBoxes = velmora::MakeWin32MessageBoxes();
    const auto folderBrowser = velmora::MakeWin32FolderBrowser();
    velmora::PlatformUi ui{*toolkit, *fileChooser, *messageBoxes, *folderBrowser};
    // What escapes start-up or the event loop (a window the system cannot make, no
    // memory) goes to the error report, never to terminate.
    int status = 1;
    velmora::RunGuarded(*messageBoxes, nullptr, [&] {
        status = velmora::WithSystemServices(ui, [&arguments](velmora::AppServices& services) {
            return velmora::RunApplication(services, arguments.mesh);
        });
    });
    return status;
}
