#include "ui/Form3.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "ui/Readme.h"

namespace velmora {

TForm3::TForm3(QWidget* owner) : QDialog(owner) {
    setObjectName("Form3");
    setWindowTitle("Velmora: readme");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(false);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setPlainText(kReadmeText);
    Memo1->setReadOnly(true);
    Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setTabChangesFocus(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette palette = Memo1->palette();
    palette.setColor(QPalette::All, QPalette::Base, palette.color(QPalette::ToolTipBase));
    palette.setColor(QPalette::All, QPalette::Text, palette.color(QPalette::ToolTipText));
    Memo1->setPalette(palette);
    Memo1->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Memo1);
    setFocusProxy(Memo1);

    // An outer size of 292 by 400 with the classic frame, made wider and taller
    // alike where the present font needs more room for the guide's longest line.
    const QFontMetrics metrics = Memo1->fontMetrics();
    int longest = 0;
    for (const QString& line : QString(kReadmeText).split('\n')) {
        longest = std::max(longest, metrics.horizontalAdvance(line));
    }
    const int frame = 2 * (Memo1->frameWidth() + static_cast<int>(Memo1->document()->documentMargin())) + 4;
    const int needed = longest + frame + Memo1->verticalScrollBar()->sizeHint().width();
    const double factor = std::max(1.0, static_cast<double>(needed) / 284);
    resize(static_cast<int>(std::lround(284 * factor)), static_cast<int>(std::lround(373 * factor)));
}

void TForm3::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Memo1->setFocus();
}

bool TForm3::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Memo1 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        key->ignore();
        Memo1KeyDown(key);
        if (key->isAccepted()) return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TForm3::Memo1KeyDown(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        reject();
        event->accept();
    }
}

}  // namespace velmora
