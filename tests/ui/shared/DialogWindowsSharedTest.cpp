// The options and readme windows as the user works them, the same on every toolkit.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "settings/Settings.h"
#include "ui/Application.h"
#include "ui/Readme.h"
#include "ui/shared/UiDriver.h"

namespace velmora::test {
namespace {

// Works the options and readme windows through the driver, then compares what the controls show
// with what the fake services hold. Options tests fill the fake registry before `Start`, because
// the stored values are expected in the controls as soon as the windows are built. What is done
// inside a modal window has to be queued before the click that opens it, as the checks after that
// click already expect the window closed. The readme test builds its own windows in an inner
// block, so that they are gone before the last `Settle`.
class OptionsWindowSharedTest : public ::testing::Test {
  protected:
    UiDriver& ui = Driver();
    SharedServices fake;
    std::unique_ptr<ApplicationWindows> windows;

    // The windows go while `fake` still exists, and `Settle` then runs the events their end leaves
    // behind, so that none reaches the next test.
    void TearDown() override {
        windows.reset();
        ui.Settle();
    }
    // Left to each test instead of `SetUp`, so that the registry can be filled first. A test that
    // starts again must reset `windows` before, or the new set would be built while the old one is
    // still alive.
    void Start() {
        windows = std::make_unique<ApplicationWindows>(fake.services);
        ui.Show(windows->Form1.Window());
    }
    TForm2& Form2() { return windows->Form2; }
    // Serves for storing before `Start` and for reading back after OK, so both sides use the same
    // root and key name.
    MemoryRegistry::Key& Key() { return fake.registry.AddKey(RegistryRoot::CurrentUser, SettingsKey); }

    // "Options", acting inside the window while it is modal; the act closes it (on
    // Windows the window goes once its modal loop runs again).
    void WithOptionsOpen(const std::function<void()>& act) {
        // The act is queued first: once the click has opened the window, the next statement here
        // waits until the window has closed.
        ui.WhileModal(act);
        ui.Click(windows->Form1.Button3);
    }
    // Whether the group's box, label and browse button take input.
    void ExpectGroup(TPanel* panel, TLabel* label, TEdit* box, TButton* browse, bool enabled) {
        for (TControl* control : std::initializer_list<TControl*>{panel, label, box, browse}) {
            EXPECT_EQ(ui.Enabled(control), enabled);
        }
    }
};

TEST_F(OptionsWindowSharedTest, StoredValuesFillTheControlsAndTheGroups) {
    struct Case {
        const char* what;
        std::function<void(MemoryRegistry&, MemoryRegistry::Key&)> store;
        bool cdSwitch;
        std::string cdPath;
        bool tempSwitch;
        std::string tempPath;
        // What `TempDir()` gives, not what the box shows: a path typed without a final backslash
        // gets one, so "D:\\tmp" in the box becomes "D:\\tmp\\" here.
        std::string tempDir;
    };
    const Case cases[] = {
        {"nothing stored", [](MemoryRegistry&, MemoryRegistry::Key&) {}, false, "", true, "", "C:\\Temp\\"},
        {"all four",
         [](MemoryRegistry& r, MemoryRegistry::Key& k) {
             r.SetDword(k, kUseCdromValue, 1);
             r.SetString(k, kCdromPathValue, "E:\\");
             r.SetDword(k, kUseWindowsTempValue, 0);
             r.SetString(k, kTempPathValue, "D:\\tmp");
         },
         true, "E:\\", false, "D:\\tmp", "D:\\tmp\\"},
        {"Use CDROM as text: nothing loads",
         [](MemoryRegistry& r, MemoryRegistry::Key& k) {
             // One value of the wrong type stops the whole load. The path and the zero stored
             // after it are well formed, yet the box stays empty and the second switch stays on,
             // just as with nothing stored.
             r.SetString(k, kUseCdromValue, "1");
             r.SetString(k, kCdromPathValue, "E:\\");
             r.SetDword(k, kUseWindowsTempValue, 0);
         },
         false, "", true, "", "C:\\Temp\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the values of the case before. `Key()` is called only after this, since clearing
        // ends the life of any key handed out earlier.
        fake.registry.keys.clear();
        c.store(fake.registry, Key());
        Start();
        EXPECT_EQ(ui.Checked(Form2().CheckBox1), c.cdSwitch);
        EXPECT_EQ(ui.Text(Form2().Edit1), c.cdPath);
        EXPECT_EQ(ui.Checked(Form2().CheckBox2), c.tempSwitch);
        EXPECT_EQ(ui.Text(Form2().Edit2), c.tempPath);
        // No case stores a value for this box, so it has to come up unchecked in all of them.
        EXPECT_FALSE(ui.Checked(Form2().CheckBox3));
        EXPECT_EQ(Form2().TempDir(), c.tempDir);
        ExpectGroup(Form2().Panel1, Form2().Label1, Form2().Edit1, Form2().Button1, c.cdSwitch);
        // This group works the other way round from the first: the checked box means the system's
        // temporary folder, so the controls for a folder of one's own take input only while it is
        // unchecked.
        ExpectGroup(Form2().Panel2, Form2().Label2, Form2().Edit2, Form2().Button3, !c.tempSwitch);
        windows.reset();
    }
}

TEST_F(OptionsWindowSharedTest, CheckBoxesSwitchTheirGroupsAndOkStoresWhatTheyShow) {
    Start();
    WithOptionsOpen([this] {
        ui.Click(Form2().CheckBox1);
        ExpectGroup(Form2().Panel1, Form2().Label1, Form2().Edit1, Form2().Button1, true);
        ui.Type(Form2().Edit1, "E:\\");
        ui.Click(Form2().CheckBox2);
        ExpectGroup(Form2().Panel2, Form2().Label2, Form2().Edit2, Form2().Button3, true);
        // The group is on but its box is still empty, so the result is nothing but the backslash
        // that is added to the path.
        EXPECT_EQ(Form2().TempDir(), "\\");
        ui.Type(Form2().Edit2, "C:\\work");
        ui.Click(Form2().CheckBox3);
        EXPECT_TRUE(Form2().AnyLength());
        ui.Click(Form2().Button2);
    });
    EXPECT_FALSE(ui.Shown(Form2().Window()));
    EXPECT_EQ(Form2().TempDir(), "C:\\work\\");
    const MemoryRegistry::Key& key = Key();
    // The size is asserted before the lookups with `at`, which throws for a name that is not
    // there. Five of the six values are compared below.
    ASSERT_EQ(key.size(), 6u);
    // A number is stored as four bytes, lowest first, so 1 is {1, 0, 0, 0}. Text is stored with
    // its closing zero, so the three characters of "E:\\" take four bytes.
    EXPECT_EQ(key.at(kUseCdromValue).data, (std::vector<std::uint8_t>{1, 0, 0, 0}));
    EXPECT_EQ(key.at(kCdromPathValue).data, (std::vector<std::uint8_t>{'E', ':', '\\', 0}));
    EXPECT_EQ(key.at(kUseWindowsTempValue).data, (std::vector<std::uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(key.at(kTempPathValue).data,
              (std::vector<std::uint8_t>{'C', ':', '\\', 'w', 'o', 'r', 'k', 0}));
    EXPECT_EQ(key.at(kAnyLengthValue).data, (std::vector<std::uint8_t>{1, 0, 0, 0}));
}

TEST_F(OptionsWindowSharedTest, CancelAndEscKeepTheControlsAsLeftAndStoreNothing) {
    Start();
    WithOptionsOpen([this] {
        ui.Click(Form2().CheckBox1);
        ui.Type(Form2().Edit1, "E:\\");
        ui.Click(Form2().Button4);
    });
    EXPECT_FALSE(ui.Shown(Form2().Window()));
    // Esc closes it once the modal loop takes the key.
    ui.WhileModal([this] {
        // The second opening starts from what Cancel left: CheckBox1 is already checked, and
        // clicking it again here would switch it off and fail the checks below.
        EXPECT_TRUE(ui.Shown(Form2().Window()));
        ui.Click(Form2().CheckBox3);
        ui.PressEscape(Form2().CheckBox3);
    });
    ui.Click(windows->Form1.Button3);
    EXPECT_FALSE(ui.Shown(Form2().Window()));
    EXPECT_TRUE(ui.Checked(Form2().CheckBox1));
    EXPECT_TRUE(ui.Checked(Form2().CheckBox3));
    EXPECT_EQ(ui.Text(Form2().Edit1), "E:\\");
    ExpectGroup(Form2().Panel1, Form2().Label1, Form2().Edit1, Form2().Button1, true);
    EXPECT_TRUE(Key().empty());
}

TEST_F(OptionsWindowSharedTest, BrowseButtonsFillTheirBoxOnlyWhenConfirmed) {
    Start();
    ui.Show(Form2().Window());
    // Both clicks are needed before browsing: the first switches the CD group on, the second takes
    // the system's folder away and so enables Button3.
    ui.Click(Form2().CheckBox1);
    ui.Click(Form2().CheckBox2);
    ui.Type(Form2().Edit1, "old");
    // One answer for each browse click, in order. The empty one stands for a cancelled dialog,
    // which must leave "old" in the box.
    fake.folders.answers = {std::nullopt, std::string("E:\\"), std::string("D:\\tmp")};
    ui.Click(Form2().Button1);
    EXPECT_EQ(ui.Text(Form2().Edit1), "old");
    ui.Click(Form2().Button1);
    EXPECT_EQ(ui.Text(Form2().Edit1), "E:\\");
    ui.Click(Form2().Button3);
    EXPECT_EQ(ui.Text(Form2().Edit2), "D:\\tmp");
    // Three titles for three clicks show that the cancelled one did open the dialog.
    EXPECT_EQ(fake.folders.titles, (std::vector<std::string>{"TES CS CDROM Path", "TES CS CDROM Path",
                                                             "Select temporary folder"}));
}

TEST_F(OptionsWindowSharedTest, TheCheckBoxForNamesOfAnotherLengthExplainsItself) {
    Start();
    EXPECT_EQ(ui.Hint(Form2().CheckBox3),
              "A texture name may change length where the mesh's structure proves it safe;\n"
              "the save says which names cannot.");
    EXPECT_EQ(ui.Hint(Form2().CheckBox1), "");
}

TEST(ReadmeWindowSharedTest, QuestionMarkShowsTheGuideWhichEscCloses) {
    UiDriver& ui = Driver();
    SharedServices fake;
    {
        ApplicationWindows windows(fake.services);
        ui.Show(windows.Form1.Window());
        EXPECT_FALSE(ui.Shown(windows.Form3.Window()));
        // Filled in while the window is open and checked after it closes. If the queued act never
        // ran, `shown` would still be false and the test would fail.
        bool shown = false;
        std::string text;
        ui.WhileModal([&] {
            shown = ui.Shown(windows.Form3.Window());
            text = ui.Text(windows.Form3.Memo1);
            ui.PressEscape(windows.Form3.Memo1);
        });
        ui.Click(windows.Form1.Button4);
        EXPECT_TRUE(shown);
        EXPECT_EQ(text, kReadmeText);
        EXPECT_FALSE(ui.Shown(windows.Form3.Window()));
        EXPECT_EQ(ui.Caption(windows.Form3.Window()), "Velmora: readme");
    }
    ui.Settle();
}

}  // namespace
}  // namespace velmora::test
