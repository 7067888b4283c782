// The baseline for start-up: a Qt Widgets program that shows one empty main
// window and ends when it is first exposed.
#include <QApplication>
#include <QMainWindow>

#include "bench/startup/FirstShown.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    return velmora::bench::ShowUntilExposed(window);
}
