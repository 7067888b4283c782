/*
 * Checks the size, place, tab order and resizing of the application's windows on real Qt widgets.
 * The fixture builds a fresh set of windows over fake services for each test, and the test then
 * shows the window it needs. For the main and options windows a single factor is taken from the
 * shown width, and a table of designed rectangles, multiplied by it, is compared with the
 * controls. Further tests drag the splitter, scroll the picture and enlarge the readme's font,
 * since these change the layout after it was first made.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QBuffer>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <cmath>
#include <memory>
#include <span>

#include "ui/Application.h"
#include "ui/UiSupport.h"

namespace velmora {
namespace {

// One expected control. The rectangle is relative to the parent named beside it, as
// QWidget::geometry() is, so numbers under different parents do not compare. Names are Qt object
// names, by which Find looks both widgets up.
struct Designed {
    const char* name;
    const char* parent;
    QRect place;  // left, top, width, height at the designed font
};

// The controls of a window in creation order, as designed.
const Designed MainWindowControls[] = {
    {"Splitter1", "Form1", {305, 0, 3, 513}},    {"Panel1", "Form1", {0, 0, 305, 513}},
    {"Panel2", "Panel1", {1, 1, 303, 41}},       {"Button1", "Panel2", {12, 8, 75, 25}},
    {"Button2", "Panel2", {96, 8, 75, 25}},      {"Button3", "Panel2", {184, 8, 75, 25}},
    {"Button4", "Panel2", {272, 8, 19, 25}},     {"ListView1", "Panel1", {1, 81, 303, 431}},
    {"Panel3", "Panel1", {1, 42, 303, 39}},      {"Label2", "Panel3", {8, 13, 39, 13}},
    {"Label3", "Panel3", {256, 13, 15, 13}},     {"Edit1", "Panel3", {56, 9, 185, 21}},
    {"ScrollBox1", "Form1", {308, 0, 467, 513}}, {"Label1", "ScrollBox1", {0, 0, 463, 13}},
};

// The order of rows is part of the check: ExpectLayout compares the child indexes of neighbouring
// rows that share a parent. Button2 therefore has to stay after CheckBox1, as both lie directly in
// Form2.
const Designed OptionsWindowControls[] = {
    {"Panel1", "Form2", {24, 16, 377, 57}},     {"Label1", "Panel1", {16, 20, 25, 13}},
    {"Edit1", "Panel1", {48, 16, 289, 21}},     {"Button1", "Panel1", {336, 14, 25, 25}},
    {"CheckBox1", "Form2", {32, 8, 129, 17}},   {"Button2", "Form2", {216, 226, 75, 25}},
    {"Panel2", "Form2", {24, 96, 377, 57}},     {"Label2", "Panel2", {16, 20, 25, 13}},
    {"Edit2", "Panel2", {48, 16, 289, 21}},     {"Button3", "Panel2", {336, 14, 25, 25}},
    {"CheckBox2", "Form2", {32, 88, 169, 17}},  {"Button4", "Form2", {312, 226, 75, 25}},
    {"CheckBox3", "Form2", {24, 168, 201, 17}}, {"CheckBox4", "Form2", {24, 186, 233, 17}},
};

// Finds a widget by object name, the form itself included. The result is null for no match and for
// several, so the ASSERT_NE checks in ExpectLayout stop at an ambiguous name just as at a missing
// one.
QWidget* Find(QWidget* form, const char* name) {
    if (form->objectName() == name) return form;
    // Names recur in different windows, but never within one.
    QList<QWidget*> found = form->findChildren<QWidget*>(name);
    // findChildren also descends into windows owned by this form, so matches that belong to
    // another top-level window are dropped before counting.
    found.removeIf([form](QWidget* w) { return w->window() != form; });
    return found.size() == 1 ? found.constFirst() : nullptr;
}

// Rounds to the nearest pixel, halves away from zero: 13 at factor 1.25 is 16.25 and gives 16,
// while 25 at 1.5 is 37.5 and gives 38.
int Scaled(int pixels, double factor) {
    return static_cast<int>(std::lround(pixels * factor));
}

// Every control exists under its parent, in creation order, at its designed place
// scaled by the window's one factor (to a pixel), and its caption fits.
void ExpectLayout(QWidget* form, const Designed* controls, std::size_t count, double factor) {
    int lastIndex = -1;
    const QWidget* lastParent = nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        const Designed& d = controls[i];
        SCOPED_TRACE(d.name);
        QWidget* control = Find(form, d.name);
        QWidget* parent = Find(form, d.parent);
        ASSERT_NE(control, nullptr);
        ASSERT_NE(parent, nullptr);
        EXPECT_TRUE(parent->isAncestorOf(control));
        // The ancestor check above accepts a deeper descendant too, such as the content of a
        // scroll area, which Qt puts under its viewport. Only a direct child has an index in the
        // parent's list, so others skip the order check.
        if (control->parentWidget() == parent) {
            const int index = static_cast<int>(parent->children().indexOf(control));
            // Indexes count within one parent only. After Button4 in Panel2 comes ListView1 in
            // Panel1, so nothing is compared there and the count starts afresh.
            if (parent == lastParent) {
                EXPECT_GT(index, lastIndex);
            }
            lastIndex = index;
            lastParent = parent;
        }
        const QRect& p = d.place;
        const QRect& g = control->geometry();
        EXPECT_NEAR(g.x(), Scaled(p.x(), factor), 1);
        EXPECT_NEAR(g.y(), Scaled(p.y(), factor), 1);
        // Label3 is held to its position but not to its designed size, because its text changes at
        // run time. The caption check further down still applies to it.
        if (QString(d.name) != "Label3") {
            EXPECT_NEAR(g.width(), Scaled(p.width(), factor), 1);
            EXPECT_NEAR(g.height(), Scaled(p.height(), factor), 1);
        }
        const QFontMetrics metrics = control->fontMetrics();
        // A check box is measured by its size hint, because its width holds the indicator as well
        // as the text. A push button needs 6 pixels beside its text and 4 above and below
        // together, and a label just the text. Controls of other kinds have no caption to test.
        if (auto* box = qobject_cast<QCheckBox*>(control)) {
            EXPECT_LE(box->sizeHint().width(), g.width());
        } else if (auto* button = qobject_cast<QPushButton*>(control)) {
            EXPECT_LE(metrics.horizontalAdvance(button->text()) + 6, g.width());
            EXPECT_LE(metrics.height() + 4, g.height());
        } else if (auto* label = qobject_cast<QLabel*>(control)) {
            EXPECT_LE(metrics.horizontalAdvance(label->text()), g.width());
            EXPECT_LE(metrics.height(), g.height());
        }
    }
}

// Follows Qt's focus chain, a ring through the window's widgets, and lists the ones where Tab
// would stop, beginning with the start widget if it qualifies. A widget counts as disabled when
// its parent is, which is how the controls of a disabled frame drop out.
std::vector<QString> TabChain(QWidget* first) {
    std::vector<QString> names;
    QWidget* widget = first;
    do {
        // TabFocus is one bit of the policy, so a strong or wheel policy passes as well, while
        // click focus alone does not.
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() &&
            widget->isVisibleTo(first->window())) {
            names.push_back(widget->objectName());
        }
        // The walk ends on coming back to the start or at 20 names, twice as many as the longest
        // list expected here.
        widget = widget->nextInFocusChain();
    } while (widget != first && names.size() < 20);
    return names;
}

// One set of windows per test. The fake services are declared before the windows, so they are
// built first and destroyed last, and outlive the windows that were given them.
class LayoutTest : public ::testing::Test {
  protected:
    test::FakeServices fake;
    std::unique_ptr<ApplicationWindows> windows = std::make_unique<ApplicationWindows>(fake.services);
};

TEST_F(LayoutTest, MainWindowMatchesItsDesign) {
    TForm1& form = windows->Form1;
    Q(form)->show();
    // 775 is the designed width. A window 969 pixels wide gives a factor of about 1.25, and a
    // designed button of 75 by 25 is then expected at 94 by 31, give or take a pixel.
    const double factor = Q(form)->width() / 775.0;
    EXPECT_GE(factor, 1.0);
    EXPECT_NEAR(Q(form)->height(), Scaled(513, factor), 1);
    ExpectLayout(Q(form), MainWindowControls, std::size(MainWindowControls), factor);
    // Below the status line, so that the line's text and the fit toggle stay in sight.
    EXPECT_EQ(Q(form.Image1)->geometry(), QRect(0, Q(form.Label1)->height(), 265, 201));
    // "Save as..." is greyed while no mesh is loaded, and Tab passes it by until one is.
    EXPECT_EQ(TabChain(Q(form.Button1)),
              (std::vector<QString>{"Button1", "Button3", "Button4", "ListView1", "Edit1", "CheckBox1"}));
    // No mesh is loaded here; enabling the button directly is enough to show that it takes its
    // place between Button1 and Button3 and not at the end.
    Q(form.Button2)->setEnabled(true);
    EXPECT_EQ(TabChain(Q(form.Button1)), (std::vector<QString>{"Button1", "Button2", "Button3", "Button4",
                                                               "ListView1", "Edit1", "CheckBox1"}));
    EXPECT_EQ(Q(form.ListView1)->headerItem()->text(0), "Name");
    EXPECT_EQ(Q(form.ListView1)->headerItem()->text(1), "Orig. name");
    EXPECT_EQ(Q(form.ListView1)->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(Q(form.ListView1)->selectionBehavior(), QAbstractItemView::SelectRows);
    // With Qt's sorting switched on, rows would move as they are added or renamed.
    EXPECT_FALSE(Q(form.ListView1)->isSortingEnabled());
}

TEST_F(LayoutTest, SplitterResizesTheLeftPanel) {
    TForm1& form = windows->Form1;
    Q(form)->show();
    const int before = Q(form.Panel1)->width();
    // The drag goes from x = 1 to x = 41 in the splitter's own coordinates, so the panel has to
    // gain exactly 40 pixels.
    QTest::mousePress(Q(form.Splitter1), Qt::LeftButton, {}, QPoint(1, 100));
    QTest::mouseMove(Q(form.Splitter1), QPoint(41, 100));
    QTest::mouseRelease(Q(form.Splitter1), Qt::LeftButton, {}, QPoint(41, 100));
    EXPECT_EQ(Q(form.Panel1)->width(), before + 40);
    EXPECT_EQ(Q(form.Splitter1)->x(), Q(form.Panel1)->width());
    // The parts must meet without gap or overlap. QRect::right() is the last column inside, left +
    // width - 1, hence the + 1 here and the - 1 at the window's edge below.
    EXPECT_EQ(Q(form.ScrollBox1)->x(), Q(form.Splitter1)->geometry().right() + 1);
    EXPECT_EQ(Q(form.ScrollBox1)->geometry().right(), Q(form)->width() - 1);
    // The list follows its panel, less one pixel on each side, as in the design: 303 within 305.
    EXPECT_EQ(Q(form.ListView1)->width(), Q(form.Panel1)->width() - 2);
}

TEST_F(LayoutTest, PreviewPaneScrollsOnlyWhenThePictureIsLarger) {
    TForm1& form = windows->Form1;
    Q(form)->show();
    // Qt settles layouts through posted events, so these are let run before the scroll ranges are
    // read.
    QApplication::processEvents();
    EXPECT_EQ(Q(form.ScrollBox1)->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(Q(form.ScrollBox1)->verticalScrollBar()->maximum(), 0);
    // The pane is designed as 467 by 513. A picture of 1200 by 300 is too wide for it but not too
    // tall, so only the horizontal bar may get a range.
    QImage picture(1200, 300, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    Q(form.Image1)->Show(picture);
    QApplication::processEvents();
    EXPECT_GT(Q(form.ScrollBox1)->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(Q(form.ScrollBox1)->verticalScrollBar()->maximum(), 0);
    // The status line stays as wide as the visible part of the pane and does not grow with the
    // picture.
    EXPECT_EQ(Q(form.Label1)->width(), Q(form.ScrollBox1)->viewport()->width());
}

// The picture draws the part scrolled to from the bitmap's rows, the right way up.
TEST_F(LayoutTest, PreviewPaneScrolledShowsThatPartOfThePicture) {
    TForm1& form = windows->Form1;
    Q(form)->show();
    QImage picture(1201, 701, QImage::Format_RGB32);
    // The colours encode the position, so a shifted or flipped drawing cannot match. Red and green
    // hold x and y modulo 256, and blue tells the blocks of 256 apart: pixel (300, 10) is (44, 10,
    // 40). The largest blue is (4 + 2) * 40 = 240, which still fits a byte.
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256 + y / 256) * 40));
    }
    // The picture goes in as the bytes of a BMP file, whose rows are usually stored from the
    // bottom up. The span passed to Show only points into this array, which stays in scope until
    // the last comparison.
    QByteArray bitmap;
    QBuffer buffer(&bitmap);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "BMP"));
    Q(form.Image1)
        ->Show(std::span(reinterpret_cast<const unsigned char*>(bitmap.constData()),
                         static_cast<std::size_t>(bitmap.size())));
    QApplication::processEvents();
    QScrollBar* across = Q(form.ScrollBox1)->horizontalScrollBar();
    QScrollBar* down = Q(form.ScrollBox1)->verticalScrollBar();
    // Both bars leave zero, so a drawing that ignores the scroll position fails. The vertical one
    // goes to its end, which brings in the picture's last rows.
    across->setValue(across->maximum() / 2 + 7);
    down->setValue(down->maximum());
    QApplication::processEvents();
    // QImage's == also requires equal formats, so the grab is converted to the RGB32 of the
    // picture.
    const QImage shown =
        Q(form.ScrollBox1)->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Row 0 of the viewport shows the content row given by the vertical bar, and the picture
    // begins Image1's y below the content's top. With the bar at 300 and y = 13, the first visible
    // picture row is 287.
    ASSERT_EQ(shown.size(), Q(form.ScrollBox1)->viewport()->size());
    // The picture lies below the status line.
    EXPECT_EQ(shown, picture.copy(
                         QRect(QPoint(across->value(), down->value() - Q(form.Image1)->y()), shown.size())));
}

TEST_F(LayoutTest, OptionsWindowMatchesItsDesign) {
    TForm2& form = windows->Form2;
    Q(form)->show();
    const double factor = Q(form)->width() / 425.0;
    EXPECT_GE(factor, 1.0);
    EXPECT_NEAR(Q(form)->height(), Scaled(262, factor), 1);
    // Equal minimum and maximum sizes mean that the user cannot resize this window.
    EXPECT_EQ(Q(form)->minimumSize(), Q(form)->maximumSize());
    EXPECT_EQ(Q(form)->windowTitle(), "Velmora - Options");
    ExpectLayout(Q(form), OptionsWindowControls, std::size(OptionsWindowControls), factor);
    // Each check box lies in front of its frame's top edge.
    EXPECT_GT(Q(form)->children().indexOf(Q(form.CheckBox1)), Q(form)->children().indexOf(Q(form.Panel1)));
    // The box straddles the edge: in the design it covers rows 8 to 24, and the frame begins at
    // row 16.
    EXPECT_LT(Q(form.CheckBox1)->geometry().top(), Q(form.Panel1)->geometry().top());
    EXPECT_GT(Q(form.CheckBox1)->geometry().bottom(), Q(form.Panel1)->geometry().top());
    EXPECT_TRUE(Q(form.Button2)->isDefault());

    // Controls of a disabled frame are skipped.
    EXPECT_EQ(TabChain(Q(form.CheckBox1)), (std::vector<QString>{"CheckBox1", "Button2", "CheckBox2",
                                                                 "CheckBox3", "CheckBox4", "Button4"}));
    // Each click makes one frame usable, so its edit field and button join the chain: the six
    // stops above become ten.
    Q(form.CheckBox1)->click();
    Q(form.CheckBox2)->click();
    EXPECT_EQ(TabChain(Q(form.Edit1)),
              (std::vector<QString>{"Edit1", "Button1", "CheckBox1", "Button2", "CheckBox2", "Edit2",
                                    "Button3", "CheckBox3", "CheckBox4", "Button4"}));
}

// The designed size is only a lower limit here, because the window may grow to fit its text, as
// the next test requires.
TEST_F(LayoutTest, ReadmeWindowIsAtLeastItsDesignedSize) {
    TForm3& form = windows->Form3;
    form.Window().Show();
    EXPECT_EQ(Q(form)->windowTitle(), "Velmora: readme");
    EXPECT_GE(Q(form)->width(), 284);
    EXPECT_GE(Q(form)->height(), 373);
    EXPECT_TRUE(Q(form)->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(Q(form)->windowFlags() & Qt::WindowMinimizeButtonHint);
}

TEST_F(LayoutTest, ReadmeWindowFitsTheGuideInTheFontItHasWhenShown) {
    // The guide's lines are measured when the window is shown, in the font it then has.
    TForm3& form = windows->Form3;
    QFont big = Q(form.Memo1)->font();
    big.setPointSizeF(big.pointSizeF() * 2.5);
    Q(form.Memo1)->setFont(big);
    form.Window().Show();
    const int needed = form.Memo1->WidthForLongestLine();
    // Guards the premise of the test: if the longest line still fitted in 284, the next checks
    // would pass without any growth.
    EXPECT_GT(needed, 284);
    EXPECT_GE(Q(form)->width(), needed);
    // Height to width must be at least 373 to 284, written without a division. Subtracting 284
    // allows one pixel of rounding: for 568 needed, the exact height is 746, and 745 still passes.
    EXPECT_GE(Q(form)->height() * 284, 373 * needed - 284);
}

}  // namespace
}  // namespace velmora
