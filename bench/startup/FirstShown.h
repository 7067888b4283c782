#pragma once

#include <QWidget>

namespace velmora::bench {

// Shows the window, runs the event loop until the window is first exposed (drawn
// on screen) and ends it there. 0 when it was shown; 1 when it never was within
// ten seconds.
int ShowUntilExposed(QWidget& window);

}  // namespace velmora::bench
