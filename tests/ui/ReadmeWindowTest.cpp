#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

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
    Q(Form3())->show();
    QTest::keyClicks(Q(Form3().Memo1), "abc");
    QTest::keyClick(Q(Form3().Memo1), Qt::Key_Delete);
    QTest::keyClick(Q(Form3().Memo1), Qt::Key_Backspace);
    QTest::keyClick(Q(Form3().Memo1), Qt::Key_Return);
    EXPECT_EQ(Q(Form3().Memo1)->toPlainText(), kReadmeText);
    EXPECT_TRUE(Q(Form3())->isVisible());
}

TEST_F(ReadmeWindowTest, TextBoxFollowsTheWindowSize) {
    Q(Form3())->show();
    Q(Form3())->resize(600, 700);
    QApplication::processEvents();
    EXPECT_EQ(Q(Form3().Memo1)->geometry(), Q(Form3())->rect());
    EXPECT_EQ(Q(Form3().Memo1)->lineWrapMode(), QPlainTextEdit::WidgetWidth);
}

TEST(ReadmeTextTest, KeepsItsLayout) {
    const QStringList lines = QString(kReadmeText).split('\n');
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
    // Paragraphs: what it does (6 lines), conversion (5), "How to use", the steps, the warning (3).
    const QStringList paragraphs = QString(kReadmeText).split("\n\n");
    ASSERT_EQ(paragraphs.size(), 6);
    EXPECT_EQ(paragraphs[1].split('\n').size(), 6);
    EXPECT_EQ(paragraphs[2].split('\n').size(), 5);
    EXPECT_EQ(paragraphs[3], "How to use");
    EXPECT_TRUE(paragraphs[5].startsWith("Warning:"));
    EXPECT_EQ(paragraphs[5].split('\n').size(), 3);
    for (const char* quoted :
         {"\"Load from\"", "\"Save as\"", "\"devil.dll\"", "\"Velmora.exe\"", "\"Textures\""}) {
        EXPECT_TRUE(QString(kReadmeText).contains(quoted)) << quoted;
    }
}

}  // namespace
}  // namespace velmora
