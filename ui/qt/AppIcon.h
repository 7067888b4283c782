#pragma once

#include <QIcon>

namespace velmora {

// The program's icon at the sizes it is drawn in, for its windows.
QIcon ApplicationIcon();

}  // namespace velmora
