#include "ui/Application.h"

#include <QApplication>

namespace velmora {

TApplicationWindows::TApplicationWindows(TAppServices& services)
    : Form1(services), Form2(services, &Form1), Form3(&Form1) {
    Form1.SetOptionsWindow(&Form2);
    Form1.SetReadmeWindow(&Form3);
}

int RunApplication(TAppServices& services) {
    TApplicationWindows windows(services);
    windows.Form1.show();
    return QApplication::exec();
}

}  // namespace velmora
