/*
 * Checks the options window: how stored settings fill its controls, how the switches enable their
 * panels and set the temporary folder, and what "OK" and "Cancel" leave behind. Values go from the
 * fake registry into the controls when the window is built, and back into it on "OK". The
 * temporary folder is kept apart from its text box: it is worked out at certain moments, so the
 * two can differ in between. The window is modal when opened from the main window, so those tests
 * act on it from a timer.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "platform/SystemColors.h"
#include "settings/Settings.h"
#include "ui/Application.h"
#include "ui/UiSupport.h"

namespace velmora {
namespace {

using test::MemoryRegistry;

// Asks for the active group by name, so that a disabled box still reports the colour set for it
// and not the one Qt keeps for disabled widgets.
QColor BaseOf(const QLineEdit* box) {
    return box->palette().color(QPalette::Active, QPalette::Base);
}
QColor Inactive() {
    const RgbColor colour = InactiveBorderColor();
    return {colour.red, colour.green, colour.blue};
}

class OptionsWindowTest : public ::testing::Test {
  protected:
    test::FakeServices fake;
    std::unique_ptr<ApplicationWindows> windows;

    void Start() {
        windows = std::make_unique<ApplicationWindows>(fake.services);
        Q(windows->Form1)->show();
    }
    TForm2& Form2() { return windows->Form2; }
    // Creates the key when it is missing, so it cannot be used to check that no key exists.
    MemoryRegistry::Key& Key() { return fake.registry.AddKey(RegistryRoot::CurrentUser, SettingsKey); }

    // Shows the options window through "Options" and acts inside it while it is modal.
    void WithOptionsOpen(const std::function<void()>& act) {
        // The click below does not return while the window is modal, so the action is queued first
        // and runs inside the window's own event loop.
        QTimer::singleShot(0, [this, act] {
            act();
            // Closes a window that `act` left open; otherwise the click would never return and the
            // test would hang.
            if (Q(Form2())->isVisible()) Q(Form2())->reject();
        });
        QTest::mouseClick(Q(windows->Form1.Button3), Qt::LeftButton);
    }
};

TEST_F(OptionsWindowTest, FirstStartShowsDesignValuesAndTheSystemTemporaryFolder) {
    Start();
    EXPECT_FALSE(Q(Form2().CheckBox1)->isChecked());
    EXPECT_EQ(Q(Form2().Edit1)->text(), "");
    EXPECT_TRUE(Q(Form2().CheckBox2)->isChecked());
    EXPECT_EQ(Q(Form2().Edit2)->text(), "");
    EXPECT_FALSE(Q(Form2().CheckBox3)->isChecked());
    for (QWidget* control :
         {static_cast<QWidget*>(Q(Form2().Panel1)), static_cast<QWidget*>(Q(Form2().Button1)),
          static_cast<QWidget*>(Q(Form2().Edit1)), static_cast<QWidget*>(Q(Form2().Label1)),
          static_cast<QWidget*>(Q(Form2().Panel2)), static_cast<QWidget*>(Q(Form2().Edit2))}) {
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    }
    EXPECT_EQ(BaseOf(Q(Form2().Edit1)), Inactive());
    EXPECT_EQ(BaseOf(Q(Form2().Edit2)), Inactive());
    EXPECT_EQ(Form2().TempDir(), "/tmp/");
    // Looks with Find, as Key() would create the very key that must be absent. Starting alone
    // writes nothing.
    EXPECT_EQ(fake.registry.Find(RegistryRoot::CurrentUser, SettingsKey), nullptr);
}

TEST_F(OptionsWindowTest, StoredValuesFillTheControls) {
    // `store` fills the registry before the window is built; the other fields are what the window
    // must then show.
    struct Case {
        const char* what;
        std::function<void(MemoryRegistry&, MemoryRegistry::Key&)> store;
        bool cdSwitch;
        QString cdPath;
        bool tempSwitch;
        QString tempPath;
        std::string tempDir;
    };
    const Case cases[] = {
        {"all four",
         [](MemoryRegistry& r, MemoryRegistry::Key& k) {
             // D:\tmp is shown as stored, while TempDir adds the closing backslash.
             r.SetDword(k, kUseCdromValue, 1);
             r.SetString(k, kCdromPathValue, "E:\\");
             r.SetDword(k, kUseWindowsTempValue, 0);
             r.SetString(k, kTempPathValue, "D:\\tmp");
         },
         true, "E:\\", false, "D:\\tmp", "D:\\tmp\\"},
        {"Use CDROM as text: nothing loads",
         [](MemoryRegistry& r, MemoryRegistry::Key& k) {
             // A first value of the wrong type stops the loading: the three after it are well
             // formed, yet the controls keep their defaults.
             r.SetString(k, kUseCdromValue, "1");
             r.SetString(k, kCdromPathValue, "E:\\");
             r.SetDword(k, kUseWindowsTempValue, 0);
             r.SetString(k, kTempPathValue, "D:\\tmp");
         },
         false, "", true, "", "/tmp/"},
        {"Use CDROM 7 reads as on",
         [](MemoryRegistry& r, MemoryRegistry::Key& k) {
             // Any number but 0 is expected to count as on, not just 1.
             r.SetDword(k, kUseCdromValue, 7);
             r.SetString(k, kCdromPathValue, "E:\\");
             r.SetDword(k, kUseWindowsTempValue, 1);
             r.SetString(k, kTempPathValue, "");
         },
         true, "E:\\", true, "", "/tmp/"},
        {"CDROM Path missing",
         [](MemoryRegistry& r, MemoryRegistry::Key& k) {
             // Unlike a wrong type, a missing path leaves only its own box empty; the temporary
             // folder is still read. Its closing backslash is not doubled.
             r.SetDword(k, kUseCdromValue, 1);
             r.SetDword(k, kUseWindowsTempValue, 0);
             r.SetString(k, kTempPathValue, "D:\\tmp\\");
         },
         true, "", false, "D:\\tmp\\", "D:\\tmp\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Hides the fixture's member: a registry of its own keeps one case's values out of the
        // next.
        test::FakeServices fake;
        c.store(fake.registry, fake.registry.AddKey(RegistryRoot::CurrentUser, SettingsKey));
        TForm2 form2(fake.services, nullptr);
        EXPECT_EQ(Q(form2.CheckBox1)->isChecked(), c.cdSwitch);
        EXPECT_EQ(Q(form2.Edit1)->text(), c.cdPath);
        EXPECT_EQ(Q(form2.CheckBox2)->isChecked(), c.tempSwitch);
        EXPECT_EQ(Q(form2.Edit2)->text(), c.tempPath);
        EXPECT_EQ(form2.TempDir(), c.tempDir);
        EXPECT_EQ(Q(form2.Panel1)->isEnabled(), c.cdSwitch);
        // The opposite of Panel1: a folder can be entered only while the system's own is not used.
        EXPECT_EQ(Q(form2.Panel2)->isEnabled(), !c.tempSwitch);
        EXPECT_EQ(BaseOf(Q(form2.Edit1)), c.cdSwitch ? QPalette().color(QPalette::Base) : Inactive());
        // Each key opened for reading must have been closed again, also when loading stopped
        // early.
        EXPECT_EQ(fake.registry.openKeys, 0);
    }
}

TEST_F(OptionsWindowTest, CancelKeepsToggledControlsInForceAndSavesNothing) {
    Start();
    WithOptionsOpen([this] {
        QTest::mouseClick(Q(Form2().CheckBox1), Qt::LeftButton);
        QTest::keyClicks(Q(Form2().Edit1), "E:\\");
        QTest::mouseClick(Q(Form2().Button4), Qt::LeftButton);
    });
    EXPECT_FALSE(Q(Form2())->isVisible());
    EXPECT_EQ(Q(Form2())->result(), QDialog::Rejected);
    // "Cancel" does not put the controls back; they stay as toggled until the program ends or they
    // are changed again.
    EXPECT_TRUE(Q(Form2().CheckBox1)->isChecked());
    EXPECT_TRUE(Q(Form2().Panel1)->isEnabled());
    EXPECT_TRUE(Q(Form2().Button1)->isEnabled());
    EXPECT_EQ(BaseOf(Q(Form2().Edit1)), QPalette().color(QPalette::Base));
    EXPECT_EQ(Q(Form2().Edit1)->text(), "E:\\");
    // Key() makes an empty key if there was none, so this holds only if no value was written.
    EXPECT_TRUE(Key().empty());
}

// The folder typed or chosen is the preview's from "OK" on, not only after a restart.
TEST_F(OptionsWindowTest, OkWritesTheValuesAndTakesTheTemporaryFolderShown) {
    Start();
    WithOptionsOpen([this] {
        QTest::mouseClick(Q(Form2().CheckBox1), Qt::LeftButton);
        QTest::keyClicks(Q(Form2().Edit1), "E:\\");
        QTest::mouseClick(Q(Form2().CheckBox2), Qt::LeftButton);
        // Switching off with an empty box gives just the added backslash.
        EXPECT_EQ(Form2().TempDir(), "\\");
        // Typing alone does not change TempDir; "OK" takes the text over, as checked after
        // closing.
        QTest::keyClicks(Q(Form2().Edit2), "C:\\work");
        EXPECT_FALSE(Form2().AnyLength());
        QTest::mouseClick(Q(Form2().CheckBox3), Qt::LeftButton);
        EXPECT_TRUE(Form2().AnyLength());
        QTest::mouseClick(Q(Form2().Button2), Qt::LeftButton);
    });
    EXPECT_FALSE(Q(Form2())->isVisible());
    EXPECT_EQ(Q(Form2())->result(), QDialog::Accepted);
    EXPECT_EQ(Form2().TempDir(), "C:\\work\\");
    const MemoryRegistry::Key& key = Key();
    // "OK" writes all six values, including the rename switch that was not touched here.
    ASSERT_EQ(key.size(), 6u);
    EXPECT_EQ(key.at(kAnyLengthValue).data, (std::vector<std::uint8_t>{1, 0, 0, 0}));
    EXPECT_EQ(key.at(kRenameTogetherValue).data, (std::vector<std::uint8_t>{1, 0, 0, 0}));
    EXPECT_EQ(key.at(kUseCdromValue).data, (std::vector<std::uint8_t>{1, 0, 0, 0}));
    EXPECT_EQ(key.at(kCdromPathValue).data, (std::vector<std::uint8_t>{'E', ':', '\\', 0}));
    EXPECT_EQ(key.at(kUseWindowsTempValue).data, (std::vector<std::uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(key.at(kTempPathValue).data,
              (std::vector<std::uint8_t>{'C', ':', '\\', 'w', 'o', 'r', 'k', 0}));
}

TEST_F(OptionsWindowTest, TogglingTheTemporarySwitchDerivesTempDir) {
    Start();
    // The space key toggles the check box that has the focus.
    Q(Form2().CheckBox2)->setFocus();
    QTest::keyClick(Q(Form2().CheckBox2), Qt::Key_Space);
    EXPECT_FALSE(Q(Form2().CheckBox2)->isChecked());
    EXPECT_TRUE(Q(Form2().Edit2)->isEnabled());
    EXPECT_EQ(Form2().TempDir(), "\\");
    Q(Form2().Edit2)->setText("D:\\tmp\\");
    // New text in the box is not taken until the switch is toggled or the window confirmed.
    EXPECT_EQ(Form2().TempDir(), "\\");
    QTest::keyClick(Q(Form2().CheckBox2), Qt::Key_Space);
    EXPECT_EQ(Form2().TempDir(), "/tmp/");
    QTest::keyClick(Q(Form2().CheckBox2), Qt::Key_Space);
    // Switching off reads the box again; its text already ends in a backslash, so none is added.
    EXPECT_EQ(Form2().TempDir(), "D:\\tmp\\");

    // Changed after Start and still seen, because the system folder is asked for at each switching
    // on. An empty answer becomes a single backslash.
    fake.systemTemp = "";
    QTest::keyClick(Q(Form2().CheckBox2), Qt::Key_Space);
    EXPECT_EQ(Form2().TempDir(), "\\");
}

TEST_F(OptionsWindowTest, BrowseButtonsFillTheirBoxOnlyWhenConfirmed) {
    Start();
    // Switching the first on and the second off enables the two panels; clicks on a disabled
    // button would do nothing.
    QTest::mouseClick(Q(Form2().CheckBox1), Qt::LeftButton);
    QTest::mouseClick(Q(Form2().CheckBox2), Qt::LeftButton);
    Q(Form2().Edit1)->setText("old");
    // Used up in order, one for each click: the first stands for a cancelled dialog and must leave
    // "old" in the box.
    fake.folders.answers = {std::nullopt, QString("/media/cdrom"), QString("/home/me/tmp")};
    QTest::mouseClick(Q(Form2().Button1), Qt::LeftButton);
    EXPECT_EQ(Q(Form2().Edit1)->text(), "old");
    QTest::mouseClick(Q(Form2().Button1), Qt::LeftButton);
    EXPECT_EQ(Q(Form2().Edit1)->text(), "/media/cdrom");
    QTest::mouseClick(Q(Form2().Button3), Qt::LeftButton);
    EXPECT_EQ(Q(Form2().Edit2)->text(), "/home/me/tmp");
    EXPECT_EQ(Form2().TempDir(), "/home/me/tmp\\");  // a chosen folder counts at once
    // Three titles for three clicks: the cancelled dialog was shown too.
    EXPECT_EQ(fake.folders.titles,
              (std::vector<QString>{"TES CS CDROM Path", "TES CS CDROM Path", "Select temporary folder"}));
}

}  // namespace
}  // namespace velmora
