// The driver on Qt Widgets: Qt Test's mouse and key events, read back from the widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>

#include "ui/qt/QtControls.h"
#include "ui/qt/QtText.h"
#include "ui/shared/UiDriver.h"

namespace velmora::test {
namespace {

// Carries out the driver's calls on the Qt widgets behind the toolkit's controls and reads the
// results back from those same widgets. A control is cast across to its widget, and one from
// another toolkit is reported as a test failure. Mouse and key events are delivered at once,
// except in `WhileModal` and `PressEscape`, which queue theirs for the event loop so that they can
// run inside a modal window. Text goes through the name or the path conversion according to what
// the control holds, and the same choice has to be made for writing and reading.
QWidget* WidgetOf(TControl* control) {
    auto* widget = dynamic_cast<QWidget*>(control);
    if (widget == nullptr) ADD_FAILURE() << "not a control of the Qt toolkit";
    return widget;
}

// A name box checks what is typed against the game's code page; every other box
// holds system text.
bool HoldsNames(const QLineEdit* box) {
    return box->validator() != nullptr;
}

class QtUiDriver : public UiDriver {
  public:
    TToolkit& Toolkit() override { return toolkit_; }
    void Settle() override { QApplication::processEvents(); }

    void Show(TForm& form) override {
        QWidget* window = QtWindowOf(&form);
        window->show();
        // Keyboard focus exists only in the active window, so typing and Tab depend on this wait.
        if (!window->isActiveWindow()) {
            window->activateWindow();
            (void)QTest::qWaitForWindowActive(window);
        }
    }
    bool Shown(TForm& form) override { return QtWindowOf(&form)->isVisible(); }
    std::string Caption(TForm& form) override { return PathFromQString(QtWindowOf(&form)->windowTitle()); }

    void Click(TButton* button) override { Press(WidgetOf(button)); }
    void Click(TCheckBox* box) override { Press(WidgetOf(box)); }
    bool Checked(TCheckBox* box) override { return dynamic_cast<QCheckBox*>(WidgetOf(box))->isChecked(); }
    // Replaces the whole text with real key presses, so the validator and the read-only state act
    // as they do for a user. With empty `text` only the Backspace is sent, which leaves an
    // editable box empty.
    void Type(TEdit* box, const std::string& text) override {
        auto* edit = dynamic_cast<QLineEdit*>(WidgetOf(box));
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, HoldsNames(edit) ? NameToQString(text) : PathToQString(text));
    }
    std::string Text(TEdit* box) override {
        auto* edit = dynamic_cast<QLineEdit*>(WidgetOf(box));
        return HoldsNames(edit) ? NameFromQString(edit->text()) : PathFromQString(edit->text());
    }
    bool ReadOnly(TEdit* box) override { return dynamic_cast<QLineEdit*>(WidgetOf(box))->isReadOnly(); }
    std::string Caption(TLabel* label) override {
        return PathFromQString(dynamic_cast<QLabel*>(WidgetOf(label))->text());
    }
    bool ShowsWholeCaption(TLabel* label) override {
        auto* shown = dynamic_cast<QLabel*>(WidgetOf(label));
        // Measures the text in the label's own font, so the answer follows the font in use.
        return shown->width() >= shown->fontMetrics().horizontalAdvance(shown->text());
    }
    std::string Text(TMemo* memo) override {
        return PathFromQString(dynamic_cast<QPlainTextEdit*>(WidgetOf(memo))->toPlainText());
    }
    std::string Hint(TControl* control) override { return PathFromQString(WidgetOf(control)->toolTip()); }
    // Qt also answers false when a parent is disabled, so this tells whether the control takes
    // input and not just how its own switch stands.
    bool Enabled(TControl* control) override { return WidgetOf(control)->isEnabled(); }
    bool Visible(TControl* control) override { return WidgetOf(control)->isVisible(); }

    int Rows(TListView* list) override { return Tree(list)->topLevelItemCount(); }
    std::string RowText(TListView* list, int row, int column) override {
        return NameFromQString(Tree(list)->topLevelItem(row)->text(column));
    }
    int RowIcon(TListView* list, int row) override {
        // Copies of an icon share their cache key, so the row's icon is found by looking for the
        // same key in the image list. The result is -1 when the list has no images or none
        // matches.
        const qint64 shown = Tree(list)->topLevelItem(row)->icon(0).cacheKey();
        const QtImageList* images = dynamic_cast<QtListView*>(list)->SmallImages();
        for (int index = 0; images != nullptr && index < images->Count(); ++index) {
            if (images->Icon(index).cacheKey() == shown) return index;
        }
        return -1;
    }
    std::int64_t RowData(TListView* list, int row) override {
        return Tree(list)->topLevelItem(row)->data(0, Qt::UserRole).toLongLong();
    }
    void SelectRow(TListView* list, int row) override {
        QTreeWidget* tree = Tree(list);
        if (row == TListView::kNoSelection) {
            tree->clearSelection();
            return;
        }
        // A row may reach past the viewport's right edge.
        tree->scrollToItem(tree->topLevelItem(row));
        const QRect place = tree->visualItemRect(tree->topLevelItem(row));
        // Clicks the middle of the row unless that lies beyond half the viewport's width: with a
        // row centre at 500 and a viewport of 400, the click goes to 200, where it is still
        // visible.
        const QPoint inside(std::min(place.center().x(), tree->viewport()->width() / 2), place.center().y());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, inside);
    }
    int SelectedRow(TListView* list) override {
        const QList<QTreeWidgetItem*> selected = Tree(list)->selectedItems();
        return selected.isEmpty() ? TListView::kNoSelection
                                  : Tree(list)->indexOfTopLevelItem(selected.constFirst());
    }

    TControl* NextByTab(TForm& form, TControl* from, std::span<TControl* const> among) override {
        Show(form);
        QWidget* start = WidgetOf(from);
        start->setFocus(Qt::TabFocusReason);
        // The key goes to the widget that really has the focus, which need not be `start` if that
        // one refused it or passed it on.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        for (TControl* control : among) {
            if (WidgetOf(control) == focused) return control;
        }
        // The focus went to something outside `among`, or nowhere.
        return nullptr;
    }
    void PressEscape(TControl* control) override {
        // The widget is also the timer's context, so the key is dropped if the widget is destroyed
        // before the event loop runs.
        QWidget* widget = WidgetOf(control);
        // Delivered as the event loop runs, as a key the user presses is.
        QTimer::singleShot(0, widget, [widget] { QTest::keyClick(widget, Qt::Key_Escape); });
    }

    ScreenPixels Picture(TImage* image) override {
        const QImage shot = WidgetOf(image)->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ScreenPixels pixels{shot.width(), shot.height(), {}};
        for (int y = 0; y < shot.height(); ++y) {
            // The mask removes the unused top byte, which Qt fills with FF: 0xFFC80000 becomes
            // 0xC80000, the plain red, green and blue value. Pixels are stored row by row from the
            // top.
            for (int x = 0; x < shot.width(); ++x) pixels.rgb.push_back(shot.pixel(x, y) & 0xFFFFFFu);
        }
        return pixels;
    }

    // A timer of zero fires only when an event loop runs next, and that is the modal window's own
    // loop if the following click opens one.
    void WhileModal(std::function<void()> act) override { QTimer::singleShot(0, qApp, std::move(act)); }

  private:
    static void Press(QWidget* widget) {
        if (!widget->isVisible()) {
            ADD_FAILURE() << "a hidden control cannot be clicked";
            return;
        }
        // A click on a disabled control is simply lost, as it is for a user, and tests rely on
        // that. A hidden control is a mistake in the test and fails above.
        if (!widget->isEnabled()) return;
        // Four pixels from the left edge at half height hits a check box on its mark, even where
        // the widget is much wider than its caption.
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(4, widget->height() / 2));
    }
    static QTreeWidget* Tree(TListView* list) { return dynamic_cast<QTreeWidget*>(WidgetOf(list)); }

    QtToolkit toolkit_;
};

}  // namespace

// The driver is built on the first call, not at program start, and all tests share it and its
// toolkit.
UiDriver& Driver() {
    static QtUiDriver driver;
    return driver;
}

}  // namespace velmora::test
