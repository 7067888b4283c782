#pragma once

#include <QDialog>

class QKeyEvent;
class QPlainTextEdit;

namespace velmora {

// The readme window: the built-in user guide in a read-only text box.
class TForm3 : public QDialog {
  public:
    explicit TForm3(QWidget* owner);

    // Esc closes the window whatever modifier keys are held.
    void Memo1KeyDown(QKeyEvent* event);

    QPlainTextEdit* Memo1;

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace velmora
