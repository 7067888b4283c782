/*
 * Carries out the toolkit's controls on Qt widgets. Its Create functions build each widget inside
 * the host of the parent container and, for most of them, record the designed place in the
 * window's TDesign; ScaleToFont then enlarges all recorded places by one factor, so it belongs
 * after the controls are made. Later size changes run through TAligner in forms and panels and
 * through Relayout in scroll boxes. Qt signals and events are passed to the On... callbacks, which
 * are looked up when the event comes and may be unset. Text is converted between byte strings and
 * QString on its way in and out.
 */
#include "ui/qt/QtControls.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QValidator>
#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/qt/Picture.h"
#include "ui/qt/QtText.h"

namespace velmora {

// Hands out the client area in list order, each aligned child taking its strip from what is left.
// In 600 by 400, a Top child 30 high leaves 600 by 370 from y 30, and a Left child 200 wide then
// leaves 400 by 370 for the Client child. Changing the order of the children changes the layout.
void TAligner::Realign(QRect client) const {
    for (const Item& item : children_) {
        switch (item.align) {
            case TAlign::Top: {
                // The child keeps its own height as far as there is room; a client area with
                // negative height counts as zero.
                const int height = std::min(item.child->height(), std::max(client.height(), 0));
                item.child->setGeometry(client.left(), client.top(), std::max(client.width(), 0), height);
                // Moving the top edge leaves the bottom where it is, so the area left shrinks by
                // the strip just given away.
                client.setTop(client.top() + height);
                break;
            }
            case TAlign::Left: {
                const int width = std::min(item.child->width(), std::max(client.width(), 0));
                item.child->setGeometry(client.left(), client.top(), width, std::max(client.height(), 0));
                client.setLeft(client.left() + width);
                break;
            }
            case TAlign::None:
                break;
            // The Client child takes the whole rest without reducing it, so an aligned child after
            // it in the list would lie over it.
            case TAlign::Client:
                item.child->setGeometry(client.left(), client.top(), std::max(client.width(), 0),
                                        std::max(client.height(), 0));
                break;
        }
    }
}

// The designed place is kept unscaled beside the control. Apply works from it and not from the
// current geometry, so applying twice does not enlarge twice.
void TDesign::Place(QWidget* control, QRect place, bool sizedToText) {
    items_.push_back({control, place, sizedToText});
    control->setGeometry(place);
}

// Finds the one factor that lets the text of every recorded control fit, never below 1, so that
// all places grow in proportion. A button designed 75 wide whose caption measures 82 needs 82 + 8
// = 90, which is 1.2; unless another control needs more, the whole window grows by 1.2.
double TDesign::Factor() const {
    double factor = 1.0;
    const auto need = [&factor](int needed, int designed) {
        // A designed size of zero makes no demand and would otherwise be a division by zero.
        if (designed > 0) factor = std::max(factor, static_cast<double>(needed) / designed);
    };
    for (const Item& item : items_) {
        const QFontMetrics metrics = item.control->fontMetrics();
        const int textHeight = metrics.height();
        if (auto* button = qobject_cast<QPushButton*>(item.control)) {
            // Measured without the mnemonic marks, which take no width on the button.
            need(metrics.horizontalAdvance(ShownCaption(button->text())) + 8, item.place.width());
            need(textHeight + 6, item.place.height());
        } else if (auto* box = qobject_cast<QCheckBox*>(item.control)) {
            need(box->sizeHint().width(), item.place.width());
            need(textHeight, item.place.height());
        } else if (auto* label = qobject_cast<QLabel*>(item.control)) {
            // A label sized to its text gets its width from adjustSize in Apply, so only a label
            // of fixed width can ask for a wider window.
            if (!item.sizedToText) need(metrics.horizontalAdvance(label->text()), item.place.width());
            need(textHeight, item.place.height());
        } else if (qobject_cast<QLineEdit*>(item.control) != nullptr) {
            need(textHeight + 6, item.place.height());
        }
    }
    return factor;
}

// Rounds to the nearest pixel with the factor of the last Apply: at 1.25 a designed 25 becomes 31.
int TDesign::Scaled(int pixels) const {
    return static_cast<int>(std::lround(pixels * factor_));
}

// Places the recorded controls and sizes the form for the current font. The factor is stored first
// because Scaled reads it.
void TDesign::Apply(QSize clientSize) {
    factor_ = Factor();
    for (const Item& item : items_) {
        const QRect& p = item.place;
        item.control->setGeometry(Scaled(p.x()), Scaled(p.y()), Scaled(p.width()), Scaled(p.height()));
        // After setGeometry, so the label keeps its scaled position and gives up only the scaled
        // size for that of its text.
        if (item.sizedToText) item.control->adjustSize();
    }
    form_->resize(Scaled(clientSize.width()), Scaled(clientSize.height()));
}

namespace {

// The name box takes only characters that a name in the game's code page can hold.
class NameValidator : public QValidator {
  public:
    using QValidator::QValidator;
    // There is no intermediate state: an edit that brings in a character outside the code page is
    // refused at once and the box keeps its text.
    State validate(QString& input, int&) const override { return IsNameText(input) ? Acceptable : Invalid; }
};

}  // namespace

QtButton::QtButton(QWidget* parent, QtContainer* container) : QtControl(parent, container) {
    // Enter belongs to the window's default button alone.
    setAutoDefault(false);
    // OnClick is read at the click, so it can be set or replaced after the button is made.
    connect(this, &QPushButton::clicked, this, [this] {
        if (OnClick) OnClick();
    });
    // With this policy Qt emits a signal for a right click or the menu key instead of handling the
    // menu itself.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](QPoint at) { ShowContextMenu(at); });
}

void QtButton::SetHint(const std::string& hint) {
    setToolTip(PathToQString(hint));
}

// Asks OnContextMenu for the entries each time the menu opens, so captions and enabled states are
// current. No callback or an empty list means no menu.
void QtButton::ShowContextMenu(QPoint at) {
    if (!OnContextMenu) return;
    const std::vector<TMenuItem> items = OnContextMenu();
    if (items.empty()) return;
    QMenu menu(this);
    menu.setObjectName("ContextMenu");
    // An index past the last entry stands for nothing chosen, which is what remains when the menu
    // is dismissed.
    std::size_t chosen = items.size();
    for (std::size_t i = 0; i < items.size(); ++i) {
        QAction* action = menu.addAction(PathToQString(items[i].Caption));
        action->setEnabled(items[i].Enabled);
        // Only notes the choice. Holding a reference to the local is sound because exec does not
        // return before the menu has closed.
        connect(action, &QAction::triggered, &menu, [&chosen, i] { chosen = i; });
    }
    menu.exec(mapToGlobal(at));
    // Once the menu is gone: what the entry starts may ask questions.
    if (chosen < items.size() && items[chosen].OnClick) items[chosen].OnClick();
}

// Gives a caption as it is drawn: an ampersand that marks a mnemonic goes and a doubled one
// becomes one, so "Save && &Close" gives "Save & Close". A single ampersand at the very end has
// nothing to mark and stays.
QString ShownCaption(const QString& caption) {
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size()) ++i;
        shown += caption[i];
    }
    return shown;
}

QtCheckBox::QtCheckBox(QWidget* parent, QtContainer* container) : QtControl(parent, container) {
    // The clicked signal comes from the user's action and not from setChecked, so setting the box
    // in code does not run OnClick.
    connect(this, &QCheckBox::clicked, this, [this] {
        if (OnClick) OnClick();
    });
}

void QtCheckBox::SetHint(const std::string& hint) {
    setToolTip(PathToQString(hint));
}

// An auto-sized label follows its new text; any other keeps its size, and a longer text is cut off
// there.
void QtLabel::SetCaption(const std::string& caption) {
    setText(PathToQString(caption));
    if (autoSize_) adjustSize();
}

void QtLabel::SetHint(const std::string& hint) {
    setToolTip(PathToQString(hint));
}

// The kind settles both the encoding used by Text and SetText and whether typing is checked. The
// validator is a child of the box and is destroyed with it.
QtEdit::QtEdit(QWidget* parent, QtContainer* container, TTextKind kind)
    : QtControl(parent, container), kind_(kind) {
    if (kind == TTextKind::Name) setValidator(new NameValidator(this));
    // The textChanged signal also fires for setText, so a change made in code reaches OnChange
    // just as typing does.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (OnChange) OnChange();
    });
}

// Converts with the same kind as SetText, so a text goes out in the encoding it came in.
std::string QtEdit::Text() const {
    return FromQString(text(), kind_);
}

// Leaving an equal text alone also keeps the cursor, the selection and the undo history, which
// setText resets.
void QtEdit::Put(const QString& shown) {
    // Only a text that differs is set, and only a set text runs OnChange.
    if (text() != shown) setText(shown);
}

void QtEdit::SetText(const std::string& text) {
    Put(ToQString(text, kind_));
}

// Tells whether the box can take the text without cutting it. The byte count is tested first to
// spare converting a huge text: with a maxLength of 32767, anything above 65,534 bytes is refused
// right away.
bool QtEdit::Holds(std::string_view text) const {
    // No character takes more than two bytes.
    if (text.size() > 2 * static_cast<std::size_t>(maxLength())) return false;
    // What counts in the end is the converted length, in the same units as maxLength: 40,000 bytes
    // may be 20,000 double-byte characters and fit.
    return ToQString(std::string(text), kind_).size() <= maxLength();
}

// The box then holds the shortened form, and Text returns that and not the name passed in. The
// caller has to keep the full name itself.
void QtEdit::ShowCutName(std::string_view name) {
    Put(ShownName(name));
}

void QtEdit::SetHint(const std::string& hint) {
    setToolTip(PathToQString(hint));
}

// Without a colour the application's default background comes back, read from a fresh palette
// because this box's own may hold the colour set before.
void QtEdit::SetColor(std::optional<RgbColor> colour) {
    QPalette colours = palette();
    const QColor base = colour ? QColor(colour->red, colour->green, colour->blue)
                               : QPalette().color(QPalette::Active, QPalette::Base);
    // Set for all colour groups, so the box looks the same when its window is inactive or the box
    // is disabled.
    colours.setColor(QPalette::All, QPalette::Base, base);
    setPalette(colours);
}

// Ignoring a drag that carries URLs lets Qt offer it to the parents, up to the window that takes
// dropped files. QLineEdit would otherwise insert the address as text. Dragged plain text still
// goes to the box.
void QtEdit::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData() != nullptr && event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    QLineEdit::dragEnterEvent(event);
}

// Makes the same choice as dragEnterEvent, so files never end up as text in the box.
void QtEdit::dropEvent(QDropEvent* event) {
    if (event->mimeData() != nullptr && event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    QLineEdit::dropEvent(event);
}

QtMemo::QtMemo(QWidget* parent, QtContainer* container) : QtControl(parent, container) {
    setReadOnly(true);
    // Follows setReadOnly, which sets interaction flags of its own. The keyboard flag lets the
    // text be selected and copied without a mouse.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab moves on to the next control; in a read-only text it has nothing to insert.
    setTabChangesFocus(true);
    // A scroll bar that is always there keeps the width for wrapping constant, and
    // WidthForLongestLine can count on it.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette colours = palette();
    colours.setColor(QPalette::All, QPalette::Base, colours.color(QPalette::ToolTipBase));
    colours.setColor(QPalette::All, QPalette::Text, colours.color(QPalette::ToolTipText));
    setPalette(colours);
    // The memo filters its own events, so OnKeyDown sees a key before the text control handles it.
    installEventFilter(this);
}

void QtMemo::SetText(const std::string& text) {
    setPlainText(PathToQString(text));
}

// The control width at which no line wraps: the widest line, frame and document margin on both
// sides, four pixels to spare and the scroll bar. A line of 300 with a frame of 1, a margin of 4
// and a bar of 16 gives 300 + 14 + 16 = 330.
int QtMemo::WidthForLongestLine() const {
    const QFontMetrics metrics = fontMetrics();
    int longest = 0;
    for (const QString& line : toPlainText().split('\n'))
        longest = std::max(longest, metrics.horizontalAdvance(line));
    const int frame = 2 * (frameWidth() + static_cast<int>(document()->documentMargin())) + 4;
    return longest + frame + verticalScrollBar()->sizeHint().width();
}

// Reports only Escape to OnKeyDown. Any other key leaves Key at 0 and goes straight on to the text
// control.
bool QtMemo::eventFilter(QObject* watched, QEvent* event) {
    if (watched == this && event->type() == QEvent::KeyPress && OnKeyDown) {
        auto* key = static_cast<QKeyEvent*>(event);
        TKeyEvent down;
        down.Key = key->key() == Qt::Key_Escape ? kKeyEscape : 0;
        if (down.Key != 0) {
            OnKeyDown(down);
            // A handled key stops here; left unhandled, Escape takes its usual way through Qt.
            if (down.Handled) return true;
        }
    }
    return QPlainTextEdit::eventFilter(watched, event);
}

// The icon's entries are taken row by row from the top as ARGB values: the pixel at x 3, y 2 is
// entry 16 * 2 + 3 = 35.
QImage SmallIconImage(const TSmallIcon& icon) {
    QImage image(16, 16, QImage::Format_ARGB32);
    for (int y = 0; y < 16; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < 16; ++x) line[x] = icon[static_cast<std::size_t>(16 * y + x)];
    }
    return image;
}

// An icon's index is its position in the order of adding, which is what a list row's ImageIndex
// refers to.
void QtImageList::Add(const TSmallIcon& icon) {
    icons_.emplace_back(QPixmap::fromImage(SmallIconImage(icon)));
}

namespace {

// A row that sorts by the text of the sort column, rows of equal text in the order
// they were added whichever way the column sorts.
class SortableRow : public QTreeWidgetItem {
  public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Qt calls this for both directions and swaps the operands when sorting downwards. Equal texts
    // therefore compare their row numbers the other way round in a descending sort: of rows 2 and
    // 5, row 5 counts as the smaller, is placed after row 2, and the order of adding survives.
    bool operator<(const QTreeWidgetItem& other) const override {
        const QTreeWidget* list = treeWidget();
        // A row in no list compares by its first column, as if ascending.
        const int column = list != nullptr ? list->sortColumn() : 0;
        const int compared = QString::localeAwareCompare(text(column), other.text(column));
        if (compared != 0) return compared < 0;
        const bool ascending = list == nullptr || list->header()->sortIndicatorOrder() == Qt::AscendingOrder;
        // The row number that AddItems stores beside the item's own data.
        const int mine = data(0, Qt::UserRole + 1).toInt();
        const int theirs = other.data(0, Qt::UserRole + 1).toInt();
        return ascending ? mine < theirs : mine > theirs;
    }
};

}  // namespace

QtListView::QtListView(QWidget* parent, QtContainer* container) : QtControl(parent, container) {
    setColumnCount(0);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Qt's automatic sorting stays off, so a row does not jump when its text changes; rows move
    // only when Sort is called.
    setSortingEnabled(false);
    setIconSize(QSize(16, 16));
    header()->setSectionsClickable(false);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(true);
    // The selected row stays highlighted while the user types elsewhere.
    QPalette colours = palette();
    for (const auto role : {QPalette::Highlight, QPalette::HighlightedText}) {
        colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
    }
    setPalette(colours);
    // Connected once to the selection model; Report decides whether anyone is told.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { Report(TItemChange::State); });
    // The model sends this for any data of a row, so a new icon or tool tip is reported as Text as
    // well.
    connect(model(), &QAbstractItemModel::dataChanged, this, [this] { Report(TItemChange::Text); });
}

// Stays silent while Clear runs, so a handler is not called for a selection that vanishes with its
// rows.
void QtListView::Report(TItemChange change) {
    if (clearing_ || !OnChange) return;
    OnChange(change);
}

// The captions are collected because setHeaderLabels takes the whole list. The count grows first,
// so the new column exists when it is labelled.
void QtListView::AddColumn(const std::string& caption) {
    columns_.append(PathToQString(caption));
    setColumnCount(static_cast<int>(columns_.size()));
    setHeaderLabels(columns_);
}

// The list is referred to and not copied, so it must outlive its use here. Null, or an image list
// of another toolkit, leaves the rows without icons.
void QtListView::SetSmallImages(const TImageList* images) {
    images_ = dynamic_cast<const QtImageList*>(images);
}

// An index outside the list, such as a negative one, gives an empty icon and is no error.
QIcon QtListView::IconOf(int imageIndex) const {
    if (images_ == nullptr || imageIndex < 0 || imageIndex >= images_->Count()) return {};
    return images_->Icon(imageIndex);
}

// Brackets may be nested; only the outermost one stops and restarts painting.
void QtListView::BeginUpdate() {
    if (updates_++ == 0) setUpdatesEnabled(false);
}

// Closes one bracket; a call without a matching BeginUpdate does nothing.
void QtListView::EndUpdate() {
    if (updates_ > 0 && --updates_ == 0) {
        // Rows added or changed inside the bracket take their place in the chosen order.
        if (sortColumn_ >= 0) Sort();
        // Painting resumes after the sort, so the rows appear once, already in their final order.
        setUpdatesEnabled(true);
    }
}

// The row pointers go together with the items that clear() deletes, otherwise Row would hand out
// dangling ones. The sort column stays, so rows added later are sorted the same way.
void QtListView::Clear() {
    clearing_ = true;
    clear();
    rows_.clear();
    clearing_ = false;
}

// Appends rows and numbers them on from those already there: after three rows the next is number
// 3. This number, and not the place on screen, is what the other methods take and Selected
// returns, so sorting does not disturb callers.
void QtListView::AddItems(const std::vector<TListItem>& items) {
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(items.size()));
    for (const TListItem& item : items) {
        auto* row = new SortableRow({ShownName(item.Caption), ShownName(item.SubItem)});
        row->setIcon(0, IconOf(item.ImageIndex));
        // The first column carries two values of its own: the caller's Data under UserRole and the
        // row number under UserRole + 1.
        row->setData(0, Qt::UserRole, static_cast<qlonglong>(item.Data));
        row->setData(0, Qt::UserRole + 1, static_cast<int>(rows_.size()));
        rows_.push_back(row);
        rows.append(row);
    }
    addTopLevelItems(rows);
    // Inside an update bracket the sort is left to EndUpdate, so several additions cost only one.
    if (sortColumn_ >= 0 && updates_ == 0) Sort();
}

// A new text does not move the row by itself; it takes its sorted place at the next Sort. A row
// number out of range is ignored.
void QtListView::SetItemText(int row, std::string_view name) {
    if (QTreeWidgetItem* item = Row(row)) item->setText(0, ShownName(name));
}

void QtListView::SetItemImage(int row, int imageIndex) {
    if (QTreeWidgetItem* item = Row(row)) item->setIcon(0, IconOf(imageIndex));
}

// Tool tips belong to single cells, so the same one is set in each column the list has at this
// moment. The part about the shortened name is added by ShownNameCut.
void QtListView::SetItemHint(int row, const std::string& hint, std::string_view cutName) {
    QTreeWidgetItem* item = Row(row);
    if (item == nullptr) return;
    const QString tip = PathToQString(hint) + ShownNameCut(cutName);
    for (int column = 0; column < columnCount(); ++column) item->setToolTip(column, tip);
}

// Gives the row number from the order of adding, wherever sorting has put the row, or
// kNoSelection.
int QtListView::Selected() const {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? kNoSelection : selected.constFirst()->data(0, Qt::UserRole + 1).toInt();
}

// Turns a row number into its item, or null when there is no such row. The setters rely on this to
// ignore a stale number.
QTreeWidgetItem* QtListView::Row(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return nullptr;
    return rows_[static_cast<std::size_t>(row)];
}

void QtListView::FitColumns() {
    // Every column but the last as wide as its text; the last fills the rest.
    const int columns = columnCount();
    // The second condition makes a single column fit its text too, although it is also the last.
    for (int column = 0; column + 1 < columns || column == 0; ++column) resizeColumnToContents(column);
    // With fewer than three columns there is none in between to take room from.
    if (columns < 3) return;
    // The last column's short texts stay in sight: the columns between give up room
    // (down to their header), as the first column shows their names too.
    const int last = std::max(sizeHintForColumn(columns - 1), header()->sectionSizeHint(columns - 1));
    // The room is shared equally by the columns between. With a view of 500, a first column of
    // 200, a last of 60 and four columns, each may have (500 - 200 - 60) / 2 = 120: one of 150
    // shrinks to 120 and one of 90 stays. If the room is too small or negative, the header's width
    // is the floor.
    const int room = (viewport()->width() - columnWidth(0) - last) / (columns - 2);
    for (int column = 1; column + 1 < columns; ++column) {
        if (columnWidth(column) > room)
            setColumnWidth(column, std::max(room, header()->sectionSizeHint(column)));
    }
}

// Unlike SetItemText this does not shorten the text.
void QtListView::SetItemColumnText(int row, int column, const std::string& text) {
    if (QTreeWidgetItem* item = Row(row)) item->setText(column, PathToQString(text));
}

void QtListView::SetSortable(bool sortable) {
    header()->setSectionsClickable(sortable);
    // Removes the earlier connection first; otherwise calling this twice would handle each click
    // twice, and the second would undo the first.
    disconnect(header(), &QHeaderView::sectionClicked, this, nullptr);
    if (sortable)
        connect(header(), &QHeaderView::sectionClicked, this, [this](int column) { HeaderClicked(column); });
}

// A click on the column already sorted upwards turns it round; any other click sorts upwards.
// Clicking column 1 three times gives ascending, descending, ascending, and then column 0 starts
// ascending. The order is worked out before sortColumn_ is overwritten, since it needs the old
// column.
void QtListView::HeaderClicked(int column) {
    sortOrder_ =
        column == sortColumn_ && sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    sortColumn_ = column;
    Sort();
}

void QtListView::Sort() {
    // Ordered by the text shown, equal texts in the order added; the model keeps
    // the selection with its row and reports no change of it.
    header()->setSortIndicatorShown(true);
    // The header is set before the rows are sorted, because SortableRow reads the direction from
    // it when texts are equal.
    header()->setSortIndicator(sortColumn_, sortOrder_);
    sortItems(sortColumn_, sortOrder_);
    // Sorting may carry the selected row out of sight, so the list scrolls after it.
    if (!selectedItems().isEmpty()) scrollToItem(selectedItems().constFirst());
}

QtSplitter::QtSplitter(QWidget* parent, QtContainer* container) : QtControl(parent, container) {
    setCursor(Qt::SplitHCursor);
}

// Keeps at least kMinSize for the resized control and, where the parent is wide enough, for the
// far side too. With a parent of 800, a splitter of 5 and a kMinSize of 30 the most is 765. In a
// parent too narrow for both, the resized control's minimum wins.
void QtSplitter::SetResizedWidth(int width) {
    if (resized_ == nullptr) return;
    const int room = parentWidget()->width() - this->width() - kMinSize;
    resized_->resize(std::max(kMinSize, std::min(width, room)), resized_->height());
    // The resize changes only the one control; realigning moves the splitter and its neighbours to
    // the new edge.
    if (container_ != nullptr) container_->Realign();
}

void QtSplitter::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || resized_ == nullptr) return;
    // Taken in screen coordinates, because the splitter itself moves during the drag and positions
    // relative to it would shift along.
    startX_ = event->globalPosition().toPoint().x();
    startWidth_ = resized_->width();
}

void QtSplitter::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || resized_ == nullptr) return;
    const int room = parentWidget()->width() - width() - kMinSize;
    // Worked out from the start of the drag and not from the last move, so pulling past a limit
    // and back keeps the edge under the mouse. From a width of 200 pressed at x 500, the mouse at
    // 530 wants 230.
    const int wanted = startWidth_ + event->globalPosition().toPoint().x() - startX_;
    resized_->resize(std::max(kMinSize, std::min(wanted, room)), resized_->height());
    if (container_ != nullptr) container_->Realign();
}

QtPanel::QtPanel(QWidget* parent, QtContainer* container, TBevel outer, TBevel inner)
    : QtControl(parent, container), outer_(outer), inner_(inner) {
    // Passes on the window's design, so controls nested in the panel are scaled together with the
    // form.
    design_ = container != nullptr ? container->Design() : nullptr;
    setAutoFillBackground(true);
}

// Each bevel takes one pixel on every side: with both, a panel of 200 by 100 leaves 196 by 96 for
// its children. This has to match what paintEvent draws.
QRect QtPanel::ClientRect() const {
    const int inset = (outer_ != TBevel::None ? 1 : 0) + (inner_ != TBevel::None ? 1 : 0);
    return rect().adjusted(inset, inset, -inset, -inset);
}

void QtPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QRect edge = rect();
    // Drawn from the outside in, the rectangle shrinking by a pixel after each bevel that is
    // present. A raised bevel is lit at the top left, a lowered one at the bottom right.
    for (const TBevel bevel : {outer_, inner_}) {
        if (bevel == TBevel::None) continue;
        const QColor light = palette().color(QPalette::Light);
        const QColor dark = palette().color(QPalette::Dark);
        const QColor& topLeft = bevel == TBevel::Raised ? light : dark;
        const QColor& bottomRight = bevel == TBevel::Raised ? dark : light;
        painter.setPen(topLeft);
        painter.drawLine(edge.topLeft(), edge.topRight());
        painter.drawLine(edge.topLeft(), edge.bottomLeft());
        // Drawn second, so the two corners shared with the light or dark top left edge take this
        // colour.
        painter.setPen(bottomRight);
        painter.drawLine(edge.bottomLeft(), edge.bottomRight());
        painter.drawLine(edge.topRight(), edge.bottomRight());
        edge.adjust(1, 1, -1, -1);
    }
}

void QtPanel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    aligner_.Realign(ClientRect());
}

QtScrollBox::QtScrollBox(QWidget* parent, QtContainer* container) : QtControl(parent, container) {
    design_ = container != nullptr ? container->Design() : nullptr;
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);  // the classic two-pixel sunken edge
    // Relayout alone sets the content's size; Qt must not stretch it to the pane.
    setWidgetResizable(false);
    setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget;
    // Through this filter the box hears of children added to the content, whoever creates them.
    content->installEventFilter(this);
    setWidget(content);
}

// Only a Top child is remembered, and a later one takes its place. Other children stay where they
// were put and scroll with the content.
void QtScrollBox::AlignChild(QWidget* child, TAlign align) {
    if (align == TAlign::Top) topAligned_ = child;
}

// Works on two levels: the content reports new children, which get this filter too, and each
// child's move, resize, show or hide then lays the pane out again. The base class still sees every
// event, as it needs the content's resizes for its scroll bars.
bool QtScrollBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget()) {
        if (event->type() == QEvent::ChildAdded) {
            // The child may still be under construction here, so nothing is asked of it beyond
            // being a QObject.
            static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
        }
    } else if (event->type() == QEvent::Resize || event->type() == QEvent::Move ||
               event->type() == QEvent::Show || event->type() == QEvent::Hide) {
        Relayout();
    }
    return QScrollArea::eventFilter(watched, event);
}

void QtScrollBox::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    Relayout();
}

// Lays out in a fixed order: pictures are placed and fitted, the space the children need is
// measured, the content is sized, and last the top line and the corner control are set to the
// resulting viewport.
void QtScrollBox::Relayout() {
    // The moves and resizes below come back through eventFilter; without this guard the layout
    // would call itself again.
    if (relayouting_ || widget() == nullptr) return;
    relayouting_ = true;
    QWidget* content = widget();
    // The room as it would be without scroll bars, so the result does not depend on whether bars
    // happen to show now.
    const QSize view = maximumViewportSize();
    int right = 0;
    int bottom = 0;
    for (QObject* child : content->children()) {
        auto* image = dynamic_cast<QtImage*>(child);
        if (image == nullptr) continue;
        // A picture lies below the top-aligned line, never over its text, whatever the font.
        if (topAligned_ != nullptr && image->y() < topAligned_->height()) {
            image->move(image->x(), topAligned_->height());
        }
        // A picture that fits the pane takes the room from its place to the pane's edges.
        if (image->Fits()) image->FitInto(QSize(view.width() - image->x(), view.height() - image->y()));
    }
    // Measures the far edges after the pictures have moved. The top line and the corner are left
    // out because they follow the viewport, and counting them would keep the content from
    // shrinking. A QRect's right edge is left + width - 1, hence the added 1.
    for (QObject* child : content->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w == nullptr || w == topAligned_ || w == corner_ || w->isHidden()) continue;
        right = std::max(right, w->geometry().right() + 1);
        bottom = std::max(bottom, w->geometry().bottom() + 1);
    }
    // Scroll bars appear only where the children need more room than the pane has.
    QSize size(std::max(right, view.width()), std::max(bottom, view.height()));
    const bool horizontal = right > view.width();
    const bool vertical = bottom > view.height();
    // One scroll bar takes room from the other direction and must not bring up the second without
    // need. With a pane of 400 by 300, children of 500 by 200 and a bar of 16, the content gets
    // max(200, 284) = 284 in height, and no vertical bar appears.
    if (horizontal && !vertical)
        size.setHeight(std::max(bottom, view.height() - horizontalScrollBar()->sizeHint().height()));
    if (vertical && !horizontal)
        size.setWidth(std::max(right, view.width() - verticalScrollBar()->sizeHint().width()));
    // Comes before the viewport is read below, since the scroll bars this brings or removes change
    // its width.
    content->resize(size);
    if (topAligned_ != nullptr) {
        topAligned_->setGeometry(0, 0, viewport()->width(), topAligned_->height());
    }
    if (corner_ != nullptr) {
        // Kept at the right edge, but not pushed past the left one in a pane narrower than the
        // control.
        corner_->move(std::max(0, viewport()->width() - corner_->width()), 0);
        corner_->raise();
    }
    relayouting_ = false;
}

// Null takes the corner role away; the control that had it is then treated like any other child.
void QtScrollBox::SetCorner(TControl* control) {
    corner_ = dynamic_cast<QWidget*>(control);
    // In front of the line's text, which it hides where they meet.
    if (corner_ != nullptr) corner_->setAutoFillBackground(true);
    Relayout();
}

namespace {

// CustomizeWindowHint drops the platform's default set, so a dialog has just the title bar parts
// named here. A maximize box needs a sizeable dialog as well.
Qt::WindowFlags FlagsOf(const TFormStyle& style) {
    if (!style.Dialog) return Qt::Window;
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (!style.Sizeable) flags |= Qt::MSWindowsFixedSizeDialogHint;
    if (style.Sizeable && style.MaximizeBox) flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}

}  // namespace

template <class Widget>
QtForm<Widget>::QtForm(QWidget* owner, const TFormStyle& style)
    : QtControl<TForm, Widget>(owner), style_(style) {
    // The form is the root of the design: panels and scroll boxes take this pointer over from
    // their container, so all nested controls land in one list.
    design_ = &formDesign_;
    this->setObjectName(style.Name);
    this->setWindowTitle(PathToQString(style.Caption));
    if (style.Dialog) this->setWindowFlags(FlagsOf(style));
    if constexpr (std::is_same_v<Widget, QDialog>) this->setSizeGripEnabled(false);
    // Only a main window takes dropped files.
    if (!style.Dialog) this->setAcceptDrops(true);
}

template <class Widget>
void QtForm<Widget>::SetCaption(const std::string& caption) {
    this->setWindowTitle(PathToQString(caption));
}

template <class Widget>
TModalResult QtForm<Widget>::ShowModal() {
    // Runs before the window is shown, so the handler can fill the controls unseen.
    if (this->OnShow) this->OnShow();
    if constexpr (std::is_same_v<Widget, QDialog>) {
        // Blocks until the dialog closes, and everything but acceptance counts as Cancel. The main
        // window below is only shown and returns None at once.
        return this->exec() == QDialog::Accepted ? TModalResult::Ok : TModalResult::Cancel;
    } else {
        this->show();
        return TModalResult::None;
    }
}

template <class Widget>
void QtForm<Widget>::CloseModal(TModalResult result) {
    if constexpr (std::is_same_v<Widget, QDialog>) {
        // A result other than Ok rejects the dialog, so ShowModal returns Cancel for it.
        if (result == TModalResult::Ok) {
            this->accept();
        } else {
            this->reject();
        }
    } else {
        // Goes through closeEvent, so OnCloseQuery can still keep the window open.
        this->close();
    }
}

template <class Widget>
void QtForm<Widget>::ScaleToFont(int clientWidth, int clientHeight) {
    formDesign_.Apply({clientWidth, clientHeight});
    // Pinned after Apply, because the size fixed here is the scaled one.
    if (!style_.Sizeable) this->setFixedSize(this->size());
}

// Links neighbours pair by pair: A, B, C gives A to B and B to C. An entry that is no widget
// breaks the chain, which starts afresh with the next one.
template <class Widget>
void QtForm<Widget>::SetTabOrder(std::initializer_list<TControl*> order) {
    QWidget* before = nullptr;
    for (TControl* control : order) {
        auto* widget = dynamic_cast<QWidget*>(control);
        if (before != nullptr && widget != nullptr) QWidget::setTabOrder(before, widget);
        before = widget;
    }
}

template <class Widget>
void QtForm<Widget>::SetActiveControl(TControl* control) {
    activeControl_ = dynamic_cast<QWidget*>(control);
    // As focus proxy it also receives focus that is given to the form as a whole.
    this->setFocusProxy(activeControl_);
}

// The first showing is centred unless SetPlacement has given a place. Moving comes before the base
// call, so the window does not appear elsewhere first.
template <class Widget>
void QtForm<Widget>::setVisible(bool visible) {
    // Centred on the screen the first time, then shown where it was left.
    if (visible && style_.ScreenCenter && !shownBefore_ && !placed_) {
        shownBefore_ = true;
        if (const QScreen* screen = this->screen()) {
            // The frame with its title bar is centred, not just the client area.
            QRect frame = this->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            this->move(frame.topLeft());
        }
    }
    Widget::setVisible(visible);
}

template <class Widget>
void QtForm<Widget>::resizeEvent(QResizeEvent* event) {
    Widget::resizeEvent(event);
    aligner_.Realign(this->rect());
}

template <class Widget>
void QtForm<Widget>::showEvent(QShowEvent* event) {
    Widget::showEvent(event);
    // Repeated at each showing, so a form shown again starts at the same control and not where it
    // was left.
    if (activeControl_ != nullptr) activeControl_->setFocus();
}

template <class Widget>
void QtForm<Widget>::AddShortcut(TShortcut shortcut, std::function<void()> action) {
    // Virtual key codes of letters and F1 to F12 name the same keys as Qt's codes.
    int key = shortcut.Key;
    // Maps by distance from F1: kKeyF1 + 4 becomes Qt::Key_F5. Other codes pass unchanged.
    if (key >= kKeyF1 && key < kKeyF1 + 12) key = Qt::Key_F1 + (key - kKeyF1);
    auto* made = new QShortcut(QKeySequence(shortcut.Ctrl ? QKeyCombination(Qt::ControlModifier, Qt::Key(key))
                                                          : QKeyCombination(Qt::Key(key))),
                               this);
    // Works wherever the focus is within this window, and not while another window is active.
    made->setContext(Qt::WindowShortcut);
    QObject::connect(made, &QShortcut::activated, this, std::move(action));
}

template <class Widget>
TPlacement QtForm<Widget>::Placement() const {
    // For a maximized window this is the geometry it returns to, so restoring it later does not
    // take the full screen for its normal size.
    const QRect place = this->isMaximized() ? this->normalGeometry() : this->geometry();
    return {{place.x(), place.y(), place.width(), place.height()}, this->isMaximized()};
}

template <class Widget>
void QtForm<Widget>::SetPlacement(const TPlacement& placement) {
    const TRect& b = placement.Bounds;
    this->setGeometry(b.Left, b.Top, b.Width, b.Height);
    // Keeps setVisible from centring the window over the place given here.
    placed_ = true;
    maximized_ = placement.Maximized;
    if (this->isVisible() && maximized_) this->showMaximized();
}

template <class Widget>
void QtForm<Widget>::closeEvent(QCloseEvent* event) {
    // Only a main window asks, and a false answer leaves it open. Without a callback it simply
    // closes.
    if (!style_.Dialog && this->OnCloseQuery && !this->OnCloseQuery()) {
        event->ignore();
        return;
    }
    Widget::closeEvent(event);
}

namespace {

// The local files a drag from a file manager brings, as native paths; empty for anything else.
std::vector<std::string> DraggedFiles(const QMimeData* data) {
    std::vector<std::string> files;
    if (data == nullptr || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls()) {
        // One address that is no local file refuses the whole drag: two files and a web link
        // together give an empty list, not two files.
        if (!url.isLocalFile()) return {};
        files.push_back(PathFromQString(QDir::toNativeSeparators(url.toLocalFile())));
    }
    return files;
}

}  // namespace

template <class Widget>
void QtForm<Widget>::dragEnterEvent(QDragEnterEvent* event) {
    // Decides by the same test as dropEvent, so the pointer shows beforehand whether a drop will
    // be taken.
    if (this->OnDropFiles && !DraggedFiles(event->mimeData()).empty()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

template <class Widget>
void QtForm<Widget>::dropEvent(QDropEvent* event) {
    const std::vector<std::string> files = DraggedFiles(event->mimeData());
    if (!this->OnDropFiles || files.empty()) {
        event->ignore();
        return;
    }
    // The drop is acknowledged at once and the handler runs from the event loop afterwards. The
    // file list is copied into the timer because the event is gone by then, and with the form as
    // context the call lapses if the form is destroyed first.
    event->acceptProposedAction();
    // After the drag has ended: what the drop starts may ask questions.
    QTimer::singleShot(0, this, [this, files] {
        // Looked up again, since the callback may have been cleared in the meantime.
        if (this->OnDropFiles) this->OnDropFiles(files);
    });
}

// The member functions are defined in this source file, so both forms must be instantiated here to
// be linked from elsewhere. A further base widget would need a line of its own.
template class QtForm<QWidget>;
template class QtForm<QDialog>;

QWidget* QtWindowOf(TForm* form) {
    return dynamic_cast<QWidget*>(form);
}

namespace {

// A cross cast between two bases of one object; it gives null for a null parent or one that is no
// Qt container.
QtContainer* ContainerOf(TWinControl* parent) {
    return dynamic_cast<QtContainer*>(parent);
}

QWidget* HostOf(TWinControl* parent) {
    QtContainer* container = ContainerOf(parent);
    return container != nullptr ? container->Host() : nullptr;
}

QRect ToQRect(TRect place) {
    return {place.Left, place.Top, place.Width, place.Height};
}

// Names the control and records its designed place in its window.
template <class Control>
Control* Placed(Control* control, TWinControl* parent, const char* name, TRect place,
                bool sizedToText = false) {
    control->setObjectName(name);
    QtContainer* container = ContainerOf(parent);
    // With a design the place is recorded for scaling with the font; without one it is used as
    // plain pixels.
    if (container != nullptr && container->Design() != nullptr) {
        container->Design()->Place(control, ToQRect(place), sizedToText);
    } else {
        control->setGeometry(ToQRect(place));
    }
    return control;
}

}  // namespace

std::unique_ptr<TForm> QtToolkit::CreateForm(const TFormStyle& style, TForm* owner) {
    if (style.Dialog) return std::make_unique<QtDialogForm>(QtWindowOf(owner), style);
    return std::make_unique<QtMainForm>(QtWindowOf(owner), style);
}

TPanel* QtToolkit::CreatePanel(TWinControl* parent, const char* name, TRect place, TBevel outer,
                               TBevel inner) {
    return Placed(new QtPanel(HostOf(parent), ContainerOf(parent), outer, inner), parent, name, place);
}

TSplitter* QtToolkit::CreateSplitter(TWinControl* parent, const char* name, TRect place) {
    return Placed(new QtSplitter(HostOf(parent), ContainerOf(parent)), parent, name, place);
}

TScrollBox* QtToolkit::CreateScrollBox(TWinControl* parent, const char* name, TRect place) {
    return Placed(new QtScrollBox(HostOf(parent), ContainerOf(parent)), parent, name, place);
}

TButton* QtToolkit::CreateButton(TWinControl* parent, const char* name, const std::string& caption,
                                 TRect place) {
    auto* button = new QtButton(HostOf(parent), ContainerOf(parent));
    button->setText(PathToQString(caption));
    return Placed(button, parent, name, place);
}

TCheckBox* QtToolkit::CreateCheckBox(TWinControl* parent, const char* name, const std::string& caption,
                                     TRect place, bool framesCaption) {
    auto* box = new QtCheckBox(HostOf(parent), ContainerOf(parent));
    box->setText(PathToQString(caption));
    // As a frame's caption it lies across the frame's top edge.
    if (framesCaption) box->setAutoFillBackground(true);
    return Placed(box, parent, name, place);
}

TLabel* QtToolkit::CreateLabel(TWinControl* parent, const char* name, const std::string& caption, TRect place,
                               bool autoSize) {
    auto* label = new QtLabel(HostOf(parent), ContainerOf(parent), autoSize);
    label->setText(PathToQString(caption));
    // The flag goes two ways: the label refits itself when its caption changes, and the design
    // sizes it by its text instead of its designed width.
    return Placed(label, parent, name, place, autoSize);
}

TEdit* QtToolkit::CreateEdit(TWinControl* parent, const char* name, TRect place, TTextKind kind) {
    return Placed(new QtEdit(HostOf(parent), ContainerOf(parent), kind), parent, name, place);
}

// The memo has no designed place: a layout without margins makes it fill its parent. A widget
// holds only one layout, so the parent must be a container that has none yet.
TMemo* QtToolkit::CreateMemo(TWinControl* parent, const char* name) {
    QWidget* host = HostOf(parent);
    auto* memo = new QtMemo(host, ContainerOf(parent));
    memo->setObjectName(name);
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(memo);
    return memo;
}

TListView* QtToolkit::CreateListView(TWinControl* parent, const char* name, TRect place) {
    return Placed(new QtListView(HostOf(parent), ContainerOf(parent)), parent, name, place);
}

// Bypasses the design, so the place is not scaled with the font; the image takes its size from the
// picture it is given.
TImage* QtToolkit::CreateImage(TWinControl* parent, const char* name, TRect place) {
    auto* image = new QtImage(HostOf(parent), ContainerOf(parent));
    image->setObjectName(name);
    image->setGeometry(ToQRect(place));
    return image;
}

std::unique_ptr<TImageList> QtToolkit::CreateImageList() {
    return std::make_unique<QtImageList>();
}

// The task runs after the caller has returned to the event loop, not within this call.
void QtToolkit::Post(std::function<void()> task) {
    QTimer::singleShot(0, qApp, std::move(task));
}

int QtToolkit::Run() {
    return QApplication::exec();
}

// One rectangle for each screen, less what taskbars and docks reserve.
std::vector<TRect> QtToolkit::WorkAreas() const {
    std::vector<TRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->availableGeometry();
        areas.push_back({area.x(), area.y(), area.width(), area.height()});
    }
    return areas;
}

void QtToolkit::PostFromThread(std::function<void()> task) {
    // A queued call to an object of the window's thread is safe from any thread.
    QMetaObject::invokeMethod(qApp, std::move(task), Qt::QueuedConnection);
}

}  // namespace velmora
