// Velmora's entry point on Windows: the windows on the platform's own controls.
#include <cstdio>

#include "app/ProgramArguments.h"
#include "app/SystemServices.h"
#include "ui/Application.h"
#include "ui/ErrorGuard.h"
#include "ui/win32/Win32Toolkit.h"

int main(int argc, char** argv) {
    const velmora::ProgramArguments arguments = velmora::ParseProgramArguments({argv + 1, argv + argc});
    switch (arguments.action) {
        case velmora::ProgramArguments::Action::ShowHelp:
        case velmora::ProgramArguments::Action::ShowVersion:
            std::fputs(arguments.text.c_str(), stdout);
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
        case velmora::ProgramArguments::Action::Refuse:
            std::fputs(arguments.text.c_str(), stderr);
            return 2;
        case velmora::ProgramArguments::Action::Run:
            break;
    }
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
