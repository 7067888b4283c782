// Velmora's entry point: the real services for the windows, then the event loop.
#include <QApplication>

#include "app/SystemServices.h"
#include "ui/Application.h"
#include "ui/ErrorGuard.h"

int main(int argc, char** argv) {
    (void)argc;
    // The program takes no command line: Qt sees only the program's name.
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    QApplication::setApplicationName(velmora::kApplicationTitle);
    return velmora::WithSystemServices(velmora::RunApplication);
}
