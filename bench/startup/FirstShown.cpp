#include "bench/startup/FirstShown.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>

namespace velmora::bench {
namespace {

class ExposeWatcher : public QObject {
  public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && !exposed_) {
            exposed_ = true;
            QCoreApplication::exit(0);
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    bool exposed_ = false;
};

}  // namespace

int ShowUntilExposed(QWidget& window) {
    ExposeWatcher watcher;
    window.show();
    // The native window exists once the widget is shown; its first expose is the
    // moment the user would see the window.
    window.windowHandle()->installEventFilter(&watcher);
    QTimer::singleShot(10000, [] { QCoreApplication::exit(1); });
    return QApplication::exec();
}

}  // namespace velmora::bench
