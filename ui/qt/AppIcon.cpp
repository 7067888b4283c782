#include "ui/qt/AppIcon.h"

// The program's icon lives in this static library; register it before first use.
static void InitAppIconResources() {
    Q_INIT_RESOURCE(resources);
}

namespace velmora {

QIcon ApplicationIcon() {
    InitAppIconResources();
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QString(":/appicon/%1.png").arg(size), QSize(size, size));
    return icon;
}

}  // namespace velmora
