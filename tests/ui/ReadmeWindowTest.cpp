#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "platform/System.h"
#include "ui/Application.h"
#include "ui/Readme.h"
#include "ui/UiSupport.h"

namespace velmora {
namespace {

class ReadmeWindowTest : public ::testing::Test {
  protected:
    test::FakeServices fake;
    std::unique_ptr<ApplicationWindows> windows = std::make_unique<ApplicationWindows>(fake.services);
    TForm3& Form3() { return windows->Form3; }
};

TEST_F(ReadmeWindowTest, EscClosesItWhateverModifiersAndSelection) {
    Q(windows->Form1)->show();
    for (const Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier),
          Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier)}) {
        bool focused = false;
        QTimer::singleShot(0, [&] {
            focused = Q(Form3())->focusWidget() == Q(Form3().Memo1);
            Q(Form3().Memo1)->selectAll();
            QTest::keyClick(Q(Form3().Memo1), Qt::Key_Escape, modifiers);
            if (Q(Form3())->isVisible()) {
                ADD_FAILURE() << "still open";
                Q(Form3())->reject();
            }
        });
        QTest::mouseClick(Q(windows->Form1.Button4), Qt::LeftButton);
        EXPECT_TRUE(focused);
        EXPECT_FALSE(Q(Form3())->isVisible());
    }
}

TEST_F(ReadmeWindowTest, TypingChangesNoText) {
    Form3().Window().Show();
    QTest::keyClicks(Q(Form3().Memo1), "abc");
    QTest::keyClick(Q(Form3().Memo1), Qt::Key_Delete);
    QTest::keyClick(Q(Form3().Memo1), Qt::Key_Backspace);
    QTest::keyClick(Q(Form3().Memo1), Qt::Key_Return);
    EXPECT_EQ(Q(Form3().Memo1)->toPlainText(), kReadmeText);
    EXPECT_TRUE(Q(Form3())->isVisible());
}

TEST_F(ReadmeWindowTest, TextBoxFollowsTheWindowSize) {
    Form3().Window().Show();
    Q(Form3())->resize(600, 700);
    QApplication::processEvents();
    EXPECT_EQ(Q(Form3().Memo1)->geometry(), Q(Form3())->rect());
    EXPECT_EQ(Q(Form3().Memo1)->lineWrapMode(), QPlainTextEdit::WidgetWidth);
}

TEST_F(ReadmeWindowTest, MemoIsAsWideAsItsWidestLineWhateverItsCharacters) {
    // Many narrow letters against fewer wide ones, characters outside ASCII, and
    // the widest line anywhere in the text: the width must be the widest line's
    // own, however the lines are picked for measuring.
    const char* texts[] = {
        "iiiiiiiiiiiiiiiiiiiiiiiiiiiiii\nWWWWWWWWWWWWWWWWWWWW\nshort",
        "WWWWWWWWWWWWWWWWWWWW\niiiiiiiiiiiiiiiiiiiiiiiiiiiiii",
        "ab\n\xef\xbc\xb7\xef\xbc\xb7\xef\xbc\xb7\xef\xbc\xb7\xef\xbc\xb7\nabcdefghij",
        kReadmeText,
    };
    TMemo& memo = *Form3().Memo1;
    memo.SetText("");
    const int frame = memo.WidthForLongestLine();
    for (const char* text : texts) {
        memo.SetText(text);
        const QFontMetrics metrics = Q(Form3().Memo1)->fontMetrics();
        int widest = 0;
        for (const QString& line : QString::fromUtf8(text).split('\n'))
            widest = std::max(widest, metrics.horizontalAdvance(line));
        EXPECT_EQ(memo.WidthForLongestLine() - frame, widest) << text;
    }
}

TEST(ReadmeTextTest, EachProgramsGuideKeepsItsLayout) {
    const struct {
        const char* program;
        const char* text;
        std::vector<const char*> quoted;
    } guides[] = {
        {"Windows", kWindowsReadmeText, {"\"devil.dll\"", "\"Velmora.exe\""}},
        {"Linux", kLinuxReadmeText, {"\"velmora\"", "\"velmora-imageworker\""}},
    };
    for (const auto& guide : guides) {
        SCOPED_TRACE(guide.program);
        const QStringList lines = QString(guide.text).split('\n');
        ASSERT_GE(lines.size(), 3);
        EXPECT_EQ(lines[0], "Velmora readme");
        EXPECT_EQ(lines[1], QString(24, '-'));
        EXPECT_EQ(lines[2], "");
        int step = 0;
        for (const QString& line : lines) {
            EXPECT_LE(line.size(), 56) << line.toStdString();
            if (line.size() > 1 && line[0].isDigit() && line[1] == '.') {
                EXPECT_EQ(line[0].digitValue(), ++step);
            }
            if (line.startsWith(' ')) {
                EXPECT_TRUE(line.startsWith("    ") && line[4] != ' ') << line.toStdString();
            }
        }
        EXPECT_EQ(step, 9);
        // Paragraphs: what it does (6 lines), conversion (5), "How to use", the steps, the warning (3), the
        // list.
        const QStringList paragraphs = QString(guide.text).split("\n\n");
        ASSERT_EQ(paragraphs.size(), 7);
        EXPECT_EQ(paragraphs[1].split('\n').size(), 6);
        EXPECT_EQ(paragraphs[2].split('\n').size(), 5);
        EXPECT_EQ(paragraphs[3], "How to use");
        EXPECT_TRUE(paragraphs[5].startsWith("Warning:"));
        EXPECT_EQ(paragraphs[5].split('\n').size(), 3);
        // The list: its original column, sorting, and names shared by several records.
        EXPECT_TRUE(paragraphs[6].startsWith("The list's third column"));
        EXPECT_TRUE(paragraphs[6].contains("\"Rename every record of a name together\""));
        std::vector<const char*> quoted = guide.quoted;
        // The option that lifts the length rule, by the caption of its check box.
        for (const char* common :
             {"\"Load from\"", "\"Save as\"", "\"Textures\"", "\"Allow names of another length\""})
            quoted.push_back(common);
        for (const char* name : quoted) EXPECT_TRUE(QString(guide.text).contains(name)) << name;
    }
}

TEST(ReadmeTextTest, TheLinuxGuideNamesNoWindowsFile) {
    for (const char* windowsOnly : {".exe", ".dll", "Unpack"})
        EXPECT_FALSE(QString(kLinuxReadmeText).contains(windowsOnly, Qt::CaseInsensitive)) << windowsOnly;
    EXPECT_EQ(kReadmeText, IsWindowsProgram() ? kWindowsReadmeText : kLinuxReadmeText);
}

TEST_F(ReadmeWindowTest, TheGuidesNameTheOptionAsItsCheckBoxDoes) {
    EXPECT_EQ(Q(windows->Form2.CheckBox3)->text(), "Allow names of another length");
}

}  // namespace
}  // namespace velmora
