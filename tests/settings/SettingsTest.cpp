/*
 * Tests loading and saving of the options against a registry held in memory and a fake options
 * window. Most tests put values into the registry, let the logic load them and look at the
 * controls, or set the controls, save and look at the stored bytes. The four older values are read
 * in a fixed order and the first unusable one ends their load, while the two newer switches are
 * read regardless. TempDir is worked out by the temporary-folder click handler, not by loading or
 * saving as such, so several tests depend on when that handler runs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/FakeControls.h"
#include "settings/Settings.h"
#include "support/MemoryRegistry.h"

namespace velmora {
namespace {

using test::FakeControls;
using test::MemoryRegistry;

// The members are built in the order they are declared, and logic takes the registry and the
// controls, so it has to stay last.
class SettingsTest : public ::testing::Test {
  protected:
    MemoryRegistry registry;
    // Refers to the key inside the registry. Once a test has called registry.keys.clear() it must
    // not be used; such tests look the key up again with Find.
    MemoryRegistry::Key& key = registry.AddKey(RegistryRoot::CurrentUser, SettingsKey);
    FakeControls controls;
    std::string systemTemp = "C:\\Users\\me\\AppData\\Local\\Temp\\";
    // The lambda reads systemTemp when it is called, not when it is built. The Windows path style
    // is given explicitly so that the results do not depend on the system running the tests.
    OptionsLogic logic{controls, registry, [this] { return systemTemp; }, WindowsPathStyle()};

    // Writes only the four older values. The any-length and rename-together values stay missing,
    // as in a key saved before they existed.
    void StoreAll(bool useCdrom, const std::string& cdPath, bool useTemp, const std::string& tempPath) {
        registry.SetDword(key, kUseCdromValue, useCdrom ? 1 : 0);
        registry.SetString(key, kCdromPathValue, cdPath);
        registry.SetDword(key, kUseWindowsTempValue, useTemp ? 1 : 0);
        registry.SetString(key, kTempPathValue, tempPath);
    }
    void ExpectDesignValues() const {
        EXPECT_FALSE(controls.cdSwitch);
        EXPECT_EQ(controls.cdPath, "");
        EXPECT_TRUE(controls.tempSwitch);
        EXPECT_EQ(controls.tempPath, "");
    }
};

// The two groups follow their switches in opposite senses: the CD group is usable when its switch
// is on, the temporary-folder group when its switch is off. With the design values, off and on,
// both end up disabled.
TEST_F(SettingsTest, FirstStartWithoutKeyKeepsDesignValuesAndWritesNothing) {
    registry.keys.clear();
    logic.FormCreate();
    ExpectDesignValues();
    EXPECT_FALSE(controls.cdGroupEnabled);
    EXPECT_FALSE(controls.tempGroupEnabled);
    EXPECT_EQ(logic.TempDir(), systemTemp);
    EXPECT_TRUE(registry.keys.empty());
    // Counts keys opened and not yet closed, so 0 shows that nothing was left open.
    EXPECT_EQ(registry.openKeys, 0);
}

TEST_F(SettingsTest, LoadsAllFourValues) {
    StoreAll(true, "E:\\", false, "D:\\tmp");
    logic.FormCreate();
    EXPECT_TRUE(controls.cdSwitch);
    EXPECT_EQ(controls.cdPath, "E:\\");
    EXPECT_FALSE(controls.tempSwitch);
    EXPECT_EQ(controls.tempPath, "D:\\tmp");
    EXPECT_TRUE(controls.cdGroupEnabled);
    EXPECT_TRUE(controls.tempGroupEnabled);
    EXPECT_EQ(logic.TempDir(), "D:\\tmp\\");
    EXPECT_EQ(registry.openKeys, 0);
}

// The order of the events is the point here: a switch is set, its handler runs, and only then is
// the path box filled.
TEST_F(SettingsTest, ChangedSwitchRunsItsClickHandlerAtOnce) {
    StoreAll(true, "E:\\", false, "D:\\tmp");
    logic.LoadSettings();
    // The temporary-folder handler runs before its path box is loaded, so TempDir
    // is "\" in between; the handlers of FormCreate then set it right.
    EXPECT_EQ(controls.events,
              (std::vector<std::string>{"cd on", "cd group enabled", "cd path E:\\", "temp off",
                                        "temp group enabled", "temp path D:\\tmp"}));
    // FormCreate is not called in this test, so the value from the early handler run is still
    // there: an empty path box plus a separator.
    EXPECT_EQ(logic.TempDir(), "\\");
}

// The stored switches equal the design values, so they are not set and no handler runs. The path
// boxes are filled all the same, here with empty text.
TEST_F(SettingsTest, UnchangedSwitchRunsNoHandlerDuringLoad) {
    StoreAll(false, "", true, "");
    logic.LoadSettings();
    EXPECT_EQ(controls.events, (std::vector<std::string>{"cd path ", "temp path "}));
}

TEST_F(SettingsTest, ReadingTellsHowFarTheLoadGot) {
    StoreAll(true, "E:\\", false, "D:\\tmp");
    const StoredSettings all = ReadStoredSettings(registry);
    EXPECT_TRUE(all.useCdrom);
    EXPECT_EQ(all.cdromPath, "E:\\");
    EXPECT_FALSE(all.useWindowsTemp);
    EXPECT_EQ(all.tempPath, "D:\\tmp");
    // Counts the values read before the load ended, in the order CD switch, CD path, temporary
    // switch, temporary path.
    EXPECT_EQ(all.valuesRead, 4);

    // A text where a number belongs ends the load there; the rest keep their design values.
    registry.SetString(key, kUseWindowsTempValue, "0");
    const StoredSettings part = ReadStoredSettings(registry);
    EXPECT_TRUE(part.useCdrom);
    EXPECT_EQ(part.cdromPath, "E:\\");
    EXPECT_TRUE(part.useWindowsTemp);
    EXPECT_EQ(part.tempPath, "");
    // The two CD values came before the damaged one and are kept. The temporary path was not
    // reached, although a good value is stored for it.
    EXPECT_EQ(part.valuesRead, 2);
    EXPECT_EQ(registry.openKeys, 0);
}

// Each case starts from four good values, on, E:\, off and D:\tmp, damages one of them and lists
// what the controls then show. Where a control differs from its design value, the load got that
// far.
TEST_F(SettingsTest, FirstFailingReadEndsTheLoad) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*damage)(MemoryRegistry&, MemoryRegistry::Key&);
        bool cdSwitch;
        std::string cdPath;
        bool tempSwitch;
        std::string tempPath;
    };
    const Case cases[] = {
        {"Use CDROM as text holding 1: nothing loads",
         [](MemoryRegistry& r, MemoryRegistry::Key& k) { r.SetString(k, kUseCdromValue, "1"); }, false, "",
         true, ""},
        {"Use CDROM as raw bytes",
         [](MemoryRegistry&, MemoryRegistry::Key& k) {
             // The bytes are those of the number 1, so only the type can make the read fail.
             k[kUseCdromValue] = {kRegBinary, {1, 0, 0, 0}};
         },
         false, "", true, ""},
        {"Use CDROM larger than 4 bytes",
         [](MemoryRegistry&, MemoryRegistry::Key& k) {
             // The type is right but the data is 8 bytes long, and a number has to fit into 4.
             k[kUseCdromValue] = {kRegDword, {1, 0, 0, 0, 0, 0, 0, 0}};
         },
         false, "", true, ""},
        {"Use CDROM missing: nothing loads",
         [](MemoryRegistry&, MemoryRegistry::Key& k) { k.erase(kUseCdromValue); }, false, "", true, ""},
        {"CDROM Path as a number ends the load after the switch",
         [](MemoryRegistry& r, MemoryRegistry::Key& k) { r.SetDword(k, kCdromPathValue, 5); }, true, "", true,
         ""},
        {"CDROM Path missing only empties its box",
         [](MemoryRegistry&, MemoryRegistry::Key& k) { k.erase(kCdromPathValue); }, true, "", false,
         "D:\\tmp"},
        {"CDROM Path with empty data reads as empty text",
         [](MemoryRegistry&, MemoryRegistry::Key& k) {
             // With no data at all even the raw-bytes type is accepted, whereas the single byte in
             // the Temp Path case further down is refused.
             k[kCdromPathValue] = {kRegBinary, {}};
         },
         true, "", false, "D:\\tmp"},
        {"Use Windows Temp missing keeps the temporary-folder design values",
         [](MemoryRegistry&, MemoryRegistry::Key& k) { k.erase(kUseWindowsTempValue); }, true, "E:\\", true,
         ""},
        {"Temp Path as raw bytes",
         [](MemoryRegistry&, MemoryRegistry::Key& k) {
             k[kTempPathValue] = {kRegBinary, {65}};
         },
         true, "E:\\", false, ""},
        {"expandable text is taken unexpanded",
         [](MemoryRegistry& r, MemoryRegistry::Key& k) {
             r.SetString(k, kTempPathValue, "%TEMP%\\x", kRegExpandSz);
         },
         true, "E:\\", false, "%TEMP%\\x"},
        {"text is cut at its first NUL",
         [](MemoryRegistry&, MemoryRegistry::Key& k) {
             // Of the five bytes only E: comes before the first NUL, so the x is dropped.
             k[kCdromPathValue] = {kRegSz, {'E', ':', 0, 'x', 0}};
         },
         true, "E:", false, "D:\\tmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // These locals hide the fixture's members of the same names, so each case has its own
        // registry and controls and no damage carries over to the next.
        MemoryRegistry registry;
        MemoryRegistry::Key& key = registry.AddKey(RegistryRoot::CurrentUser, SettingsKey);
        registry.SetDword(key, kUseCdromValue, 1);
        registry.SetString(key, kCdromPathValue, "E:\\");
        registry.SetDword(key, kUseWindowsTempValue, 0);
        registry.SetString(key, kTempPathValue, "D:\\tmp");
        c.damage(registry, key);
        FakeControls controls;
        OptionsLogic logic(
            controls, registry, [] { return std::string("C:\\Temp\\"); }, WindowsPathStyle());
        logic.FormCreate();
        EXPECT_EQ(controls.cdSwitch, c.cdSwitch);
        EXPECT_EQ(controls.cdPath, c.cdPath);
        EXPECT_EQ(controls.tempSwitch, c.tempSwitch);
        EXPECT_EQ(controls.tempPath, c.tempPath);
        EXPECT_EQ(registry.openKeys, 0);
    }
}

// The control can show only on or off, so the 7 is lost on loading and the save writes a plain 1.
TEST_F(SettingsTest, AnyNonZeroNumberReadsAsOnAndIsSavedAsOne) {
    StoreAll(false, "E:\\", true, "");
    registry.SetDword(key, kUseCdromValue, 7);
    logic.FormCreate();
    EXPECT_TRUE(controls.cdSwitch);
    logic.SaveSettings();
    EXPECT_EQ(key[kUseCdromValue].type, kRegDword);
    // Numbers are stored with the lowest byte first, so 1 becomes 1, 0, 0, 0.
    EXPECT_EQ(key[kUseCdromValue].data, (std::vector<std::uint8_t>{1, 0, 0, 0}));
}

// The key is removed first, so the save has to create it, and the size check shows that nothing
// beyond the six values is written.
TEST_F(SettingsTest, SaveWritesTheValuesAsTheControlsShow) {
    registry.keys.clear();
    controls.cdSwitch = true;
    controls.cdPath = "";
    controls.tempSwitch = false;
    controls.tempPath = "C:\\work";
    logic.SaveSettings();
    const MemoryRegistry::Key* saved = registry.Find(RegistryRoot::CurrentUser, SettingsKey);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->size(), 6u);
    EXPECT_EQ(saved->at(kUseCdromValue).type, kRegDword);
    EXPECT_EQ(saved->at(kUseCdromValue).data, (std::vector<std::uint8_t>{1, 0, 0, 0}));
    EXPECT_EQ(saved->at(kCdromPathValue).type, kRegSz);
    // Text is stored with its closing NUL, so an empty path is one zero byte and not empty data.
    EXPECT_EQ(saved->at(kCdromPathValue).data, (std::vector<std::uint8_t>{0}));
    EXPECT_EQ(saved->at(kUseWindowsTempValue).data, (std::vector<std::uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(saved->at(kTempPathValue).type, kRegSz);
    EXPECT_EQ(saved->at(kTempPathValue).data,
              (std::vector<std::uint8_t>{'C', ':', '\\', 'w', 'o', 'r', 'k', 0}));
    EXPECT_EQ(saved->at(kAnyLengthValue).type, kRegDword);
    // The test did not touch the last two switches, so these are the design values: any length
    // off, rename together on.
    EXPECT_EQ(saved->at(kAnyLengthValue).data, (std::vector<std::uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(saved->at(kRenameTogetherValue).type, kRegDword);
    EXPECT_EQ(saved->at(kRenameTogetherValue).data, (std::vector<std::uint8_t>{1, 0, 0, 0}));
    EXPECT_EQ(registry.openKeys, 0);
}

// This switch is the reverse of the any-length one: a missing value means on, and only a stored 0
// turns it off.
TEST_F(SettingsTest, RenameTogetherIsOnUntilStoredOffAndReadWhateverBecameOfTheOthers) {
    // A key from before the value existed: on.
    StoreAll(true, "E:\\", false, "D:\\tmp");
    logic.LoadSettings();
    EXPECT_TRUE(controls.renameTogether);
    EXPECT_TRUE(ReadStoredSettings(registry).renameTogether);

    // The fake still shows on from the first load, so this one has to change it.
    registry.SetDword(key, kRenameTogetherValue, 0);
    logic.LoadSettings();
    EXPECT_FALSE(controls.renameTogether);
    // Only 0 is off, as for the other switches.
    registry.SetDword(key, kRenameTogetherValue, 7);
    EXPECT_TRUE(ReadStoredSettings(registry).renameTogether);
}

TEST_F(SettingsTest, AnyLengthIsOffUntilStoredAndReadWhateverBecameOfTheOthers) {
    // A key from before the value existed: off, and the four load as ever.
    StoreAll(true, "E:\\", false, "D:\\tmp");
    logic.LoadSettings();
    EXPECT_FALSE(controls.anyLength);
    EXPECT_EQ(ReadStoredSettings(registry).valuesRead, 4);

    registry.SetDword(key, kAnyLengthValue, 1);
    registry.SetString(key, kUseCdromValue, "1");  // ends the load of the four at once
    const StoredSettings stored = ReadStoredSettings(registry);
    // None of the four older values was read, yet the newer switch below still arrives, because it
    // does not depend on their count.
    EXPECT_EQ(stored.valuesRead, 0);
    EXPECT_TRUE(stored.anyLength);
    logic.LoadSettings();
    EXPECT_TRUE(controls.anyLength);

    registry.SetString(key, kAnyLengthValue, "1");  // a text where a number belongs reads as off
    EXPECT_FALSE(ReadStoredSettings(registry).anyLength);

    // Saving replaces the text stored above with a proper number, so a value of the wrong type
    // does not survive the next save.
    controls.anyLength = true;
    logic.SaveSettings();
    EXPECT_EQ(key[kAnyLengthValue].type, kRegDword);
    EXPECT_EQ(key[kAnyLengthValue].data, (std::vector<std::uint8_t>{1, 0, 0, 0}));
    EXPECT_EQ(registry.openKeys, 0);
}

// Two writes succeed and the third fails. The CD switch and the CD path stay stored, nothing is
// rolled back, and the key is still closed.
TEST_F(SettingsTest, FirstFailingWriteEndsTheSaveAndKeepsEarlierWrites) {
    registry.keys.clear();
    registry.writesBeforeFailure = 2;
    controls.cdSwitch = true;
    controls.cdPath = "E:\\";
    logic.SaveSettings();
    const MemoryRegistry::Key* saved = registry.Find(RegistryRoot::CurrentUser, SettingsKey);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->size(), 2u);
    EXPECT_TRUE(saved->count(kUseCdromValue) && saved->count(kCdromPathValue));
    EXPECT_EQ(registry.openKeys, 0);

    registry.keys.clear();
    // The write limit is lifted, so this time only the failure to create the key can stop the
    // save.
    registry.writesBeforeFailure.reset();
    registry.createFails = true;
    logic.SaveSettings();
    EXPECT_TRUE(registry.keys.empty());
}

// TempDir follows the switch handler alone. Typing a path and saving it leaves the old folder in
// use until the handler runs again.
TEST_F(SettingsTest, SaveLeavesTempDirUntilTheSwitchIsToggled) {
    registry.keys.clear();
    logic.FormCreate();
    controls.tempSwitch = false;  // the user unticks the switch with an empty path box
    logic.CheckBox2Click();
    // With the system folder off and the path box empty, only the separator is left.
    EXPECT_EQ(logic.TempDir(), "\\");
    controls.tempPath = "C:\\work";
    logic.SaveSettings();
    EXPECT_EQ(logic.TempDir(), "\\");
    logic.CheckBox2Click();
    EXPECT_EQ(logic.TempDir(), "C:\\work\\");
}

// Covers both sources of the folder, each with and without a separator at its end. The typed text
// is ignored when the system folder is used.
TEST(DeriveTempDirTest, EndsInExactlyOneSeparator) {
    struct Case {
        bool useSystem;
        std::string typed;
        std::string system;
        PathStyle style;
        std::string expected;
    };
    // Spaces are kept, so " D:\my tmp " only gains a backslash after its last space. The POSIX
    // style accepts the slash that /tmp/ already ends in, but what gets added is a backslash there
    // too, as in /home/me/tmp\.
    const Case cases[] = {
        {false, "D:\\tmp", "C:\\Temp\\", WindowsPathStyle(), "D:\\tmp\\"},
        {false, "D:\\tmp\\", "C:\\Temp\\", WindowsPathStyle(), "D:\\tmp\\"},
        {false, "", "C:\\Temp\\", WindowsPathStyle(), "\\"},
        {false, " D:\\my tmp ", "", WindowsPathStyle(), " D:\\my tmp \\"},
        {true, "D:\\tmp", "C:\\Temp\\", WindowsPathStyle(), "C:\\Temp\\"},
        {true, "D:\\tmp", "C:\\Temp", WindowsPathStyle(), "C:\\Temp\\"},
        {true, "D:\\tmp", "", WindowsPathStyle(), "\\"},
        {true, "", "/tmp/", PosixPathStyle(), "/tmp/"},
        {false, "/home/me/tmp", "/tmp/", PosixPathStyle(), "/home/me/tmp\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed + " | " + c.system);
        EXPECT_EQ(DeriveTempDir(c.useSystem, c.typed, c.system, c.style), c.expected);
    }
}

}  // namespace
}  // namespace velmora
