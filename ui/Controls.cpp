/*
 * Places and sizes Qt widgets from designed rectangles, docked edges and scrolling content. A
 * window records its controls with TDesign, whose Apply scales them all by one factor, while
 * docking starts from the size each control has at that moment. Panels dock their children anew on
 * every resize; a splitter drag changes one width and leaves the rest to its relayout callback.
 * The scroll box watches its content's children and refits the content when one of them moves,
 * resizes, shows or hides.
 */
#include "ui/Controls.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <utility>

namespace velmora {

// Cuts each docked child off its own copy of the client rectangle, so the order of Add decides who
// gets a corner. In a 303 by 511 area at (1, 1), a Top child 41 high leaves 470 rows from y 42 on.
void TAligner::Realign(QRect client) const {
    for (const Item& item : children_) {
        switch (item.align) {
            case TAlign::Top: {
                const int height = std::min(item.child->height(), std::max(client.height(), 0));
                item.child->setGeometry(client.left(), client.top(), std::max(client.width(), 0), height);
                client.setTop(client.top() + height);
                break;
            }
            case TAlign::Left: {
                const int width = std::min(item.child->width(), std::max(client.width(), 0));
                item.child->setGeometry(client.left(), client.top(), width, std::max(client.height(), 0));
                client.setLeft(client.left() + width);
                break;
            }
            // Takes nothing off the rectangle, so an item added after a client child would be laid
            // over it.
            case TAlign::Client:
                item.child->setGeometry(client.left(), client.top(), std::max(client.width(), 0),
                                        std::max(client.height(), 0));
                break;
        }
    }
}

TPanel::TPanel(QWidget* parent, Bevel outer, Bevel inner) : QFrame(parent), outer_(outer), inner_(inner) {
    setAutoFillBackground(true);
}

// Each bevel present costs one pixel on every side: 305 by 513 with an outer bevel alone leaves
// 303 by 511 at (1, 1). paintEvent has to follow the same rule, or children would cover the
// bevels.
QRect TPanel::ClientRect() const {
    const int inset = (outer_ != Bevel::None ? 1 : 0) + (inner_ != Bevel::None ? 1 : 0);
    return rect().adjusted(inset, inset, -inset, -inset);
}

void TPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QRect edge = rect();
    for (const Bevel bevel : {outer_, inner_}) {
        // An absent bevel does not shrink the edge, so an inner bevel alone is drawn on the
        // outermost pixels.
        if (bevel == Bevel::None) continue;
        const QColor light = palette().color(QPalette::Light);
        const QColor dark = palette().color(QPalette::Dark);
        const QColor& topLeft = bevel == Bevel::Raised ? light : dark;
        const QColor& bottomRight = bevel == Bevel::Raised ? dark : light;
        painter.setPen(topLeft);
        painter.drawLine(edge.topLeft(), edge.topRight());
        painter.drawLine(edge.topLeft(), edge.bottomLeft());
        // Drawn second, so the bottom left and top right corners, which both pairs of lines touch,
        // take this colour.
        painter.setPen(bottomRight);
        painter.drawLine(edge.bottomLeft(), edge.bottomRight());
        painter.drawLine(edge.topRight(), edge.bottomRight());
        edge.adjust(1, 1, -1, -1);
    }
}

void TPanel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    aligner_.Realign(ClientRect());
}

TSplitter::TSplitter(QWidget* parent, QWidget* resized, std::function<void()> relayout)
    : QWidget(parent), resized_(resized), relayout_(std::move(relayout)) {
    setCursor(Qt::SplitHCursor);
}

// Global coordinates are kept because the splitter moves during the drag, which would shift
// positions measured inside it.
void TSplitter::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    startX_ = event->globalPosition().toPoint().x();
    startWidth_ = resized_->width();
}

void TSplitter::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    const int room = parentWidget()->width() - width() - kMinSize;
    // Counted from the press, not from the last move, so overshooting a limit adds up no error. In
    // a parent 775 wide with a 3-pixel bar, room is 742; where room falls below kMinSize, the
    // outer max lets the minimum win.
    const int wanted = startWidth_ + event->globalPosition().toPoint().x() - startX_;
    resized_->resize(std::max(kMinSize, std::min(wanted, room)), resized_->height());
    relayout_();
}

TScrollBox::TScrollBox(QWidget* parent) : QScrollArea(parent) {
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);  // the classic two-pixel sunken edge
    setWidgetResizable(false);
    auto* content = new QWidget;
    // Installed before the content has children, so that eventFilter sees each one added and can
    // watch it too.
    content->installEventFilter(this);
    setWidget(content);
}

void TScrollBox::SetTopAligned(QWidget* child) {
    topAligned_ = child;
}

bool TScrollBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget()) {
        if (event->type() == QEvent::ChildAdded) {
            static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
        }
    } else if (event->type() == QEvent::Resize || event->type() == QEvent::Move ||
               event->type() == QEvent::Show || event->type() == QEvent::Hide) {
        Relayout();
    }
    return QScrollArea::eventFilter(watched, event);
}

void TScrollBox::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    Relayout();
}

void TScrollBox::Relayout() {
    // Placing the top-aligned child below sends a Resize back through eventFilter; the flag stops
    // that from recursing.
    if (relayouting_ || widget() == nullptr) return;
    relayouting_ = true;
    QWidget* content = widget();
    // The size without scroll bars, so that the result does not depend on the bars shown at
    // present.
    const QSize view = maximumViewportSize();
    int right = 0;
    int bottom = 0;
    for (QObject* child : content->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        // The top-aligned child takes its width from the pane; counting it would keep the content
        // from getting narrower again.
        if (w == nullptr || w == topAligned_ || w->isHidden()) continue;
        right = std::max(right, w->geometry().right() + 1);
        bottom = std::max(bottom, w->geometry().bottom() + 1);
    }
    // Scroll bars appear only where the children need more room than the pane has.
    QSize size(std::max(right, view.width()), std::max(bottom, view.height()));
    const bool horizontal = right > view.width();
    const bool vertical = bottom > view.height();
    // One bar takes room from the other direction. With a 463 by 509 view, children reaching 600
    // by 300 and a bar 17 high, the content becomes 600 by 492, so no needless vertical bar
    // appears.
    if (horizontal && !vertical)
        size.setHeight(std::max(bottom, view.height() - horizontalScrollBar()->sizeHint().height()));
    if (vertical && !horizontal)
        size.setWidth(std::max(right, view.width() - verticalScrollBar()->sizeHint().width()));
    content->resize(size);
    if (topAligned_ != nullptr) {
        // Done after the content's resize, so that the viewport's width allows for a vertical bar.
        topAligned_->setGeometry(0, 0, viewport()->width(), topAligned_->height());
    }
    relayouting_ = false;
}

void TDesign::Place(QWidget* control, QRect place, bool sizedToText) {
    items_.push_back({control, place, sizedToText});
    control->setGeometry(place);
}

// The largest ratio of needed to designed size decides for the whole window: a 16-pixel line in a
// 13-pixel label gives about 1.23. Sizes are compared with the designed place, not the present
// geometry, so repeated calls do not compound.
double TDesign::Factor() const {
    double factor = 1.0;
    const auto need = [&factor](int needed, int designed) {
        if (designed > 0) factor = std::max(factor, static_cast<double>(needed) / designed);
    };
    for (const Item& item : items_) {
        const QFontMetrics metrics = item.control->fontMetrics();
        const int textHeight = metrics.height();
        if (auto* button = qobject_cast<QPushButton*>(item.control)) {
            need(metrics.horizontalAdvance(button->text()) + 8, item.place.width());
            need(textHeight + 6, item.place.height());
        } else if (auto* box = qobject_cast<QCheckBox*>(item.control)) {
            need(box->sizeHint().width(), item.place.width());
            need(textHeight, item.place.height());
        } else if (auto* label = qobject_cast<QLabel*>(item.control)) {
            // A label sized to its text gets its width from adjustSize in Apply, so its caption
            // must not enlarge the window.
            if (!item.sizedToText) need(metrics.horizontalAdvance(label->text()), item.place.width());
            need(textHeight, item.place.height());
        } else if (qobject_cast<QLineEdit*>(item.control) != nullptr) {
            need(textHeight + 6, item.place.height());
        }
    }
    return factor;
}

int TDesign::Scaled(int pixels) const {
    return static_cast<int>(std::lround(pixels * factor_));
}

void TDesign::Apply(QSize clientSize) {
    // Must come first, since Scaled reads factor_. At 1.2, a width of 75 becomes 90 and a height
    // of 41 becomes 49.
    factor_ = Factor();
    for (const Item& item : items_) {
        const QRect& p = item.place;
        item.control->setGeometry(Scaled(p.x()), Scaled(p.y()), Scaled(p.width()), Scaled(p.height()));
        if (item.sizedToText) item.control->adjustSize();
    }
    form_->resize(Scaled(clientSize.width()), Scaled(clientSize.height()));
}

QPushButton* MakeButton(TDesign& design, QWidget* parent, const char* name, const QString& caption,
                        QRect place) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // Enter belongs to the window's default button alone.
    button->setAutoDefault(false);
    design.Place(button, place);
    return button;
}

QLabel* MakeLabel(TDesign& design, QWidget* parent, const char* name, const QString& caption, QRect place,
                  bool sizedToText) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    design.Place(label, place, sizedToText);
    return label;
}

}  // namespace velmora
