// The settings through the per-user registry file that stands in for the
// Windows registry on POSIX.
#include <gtest/gtest.h>

#include "platform/Registry.h"
#include "settings/FakeControls.h"
#include "settings/Settings.h"
#include "support/FakeWinePrefix.h"
#include "support/TempDir.h"

namespace velmora {
namespace {

using test::FakeControls;

// Saves with one set of objects and loads with another, so the values can reach the second set
// only through the file.
TEST(SettingsFileTest, OkStoresTheFourValuesThatTheNextStartLoads) {
    test::FakeWinePrefix prefix;
    {
        // The inner scope ends before the file is read, so the first registry and logic are gone
        // by then.
        FakeControls controls;
        const auto registry = OpenSystemRegistry();
        OptionsLogic logic(controls, *registry, [] { return std::string("/tmp/"); });
        logic.FormCreate();
        // Both switches and the temporary path differ from their design values, so a load that did
        // nothing would be noticed.
        controls.cdSwitch = true;
        controls.cdPath = "";
        controls.tempSwitch = false;
        controls.tempPath = "D:\\tmp";
        logic.SaveSettings();
    }
    const std::string file = test::ReadText(prefix.RegistryFile());
    EXPECT_NE(file.find("[HKEY_CURRENT_USER\\Software\\Brisvel Software\\Velmora\\1.0]"), std::string::npos)
        << file;

    FakeControls controls;
    const auto registry = OpenSystemRegistry();
    OptionsLogic logic(controls, *registry, [] { return std::string("/tmp/"); });
    logic.FormCreate();
    EXPECT_TRUE(controls.cdSwitch);
    EXPECT_EQ(controls.cdPath, "");
    EXPECT_FALSE(controls.tempSwitch);
    EXPECT_EQ(controls.tempPath, "D:\\tmp");
    // The added separator is a backslash on POSIX too.
    EXPECT_EQ(logic.TempDir(), "D:\\tmp\\");
}

// The first switch is text where a number belongs. That ends the load at once, so the three
// well-formed values after it are ignored and the controls keep their design values.
TEST(SettingsFileTest, AHandEditedTextSwitchLoadsNothing) {
    test::FakeWinePrefix prefix;
    // Backslashes are doubled once for C++ and once for the file format: the file says "E:\\",
    // which stands for E:\.
    prefix.WriteRegistryFile(
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Brisvel Software\\Velmora\\1.0]\r\n"
        "\"Use CDROM\"=\"1\"\r\n"
        "\"CDROM Path\"=\"E:\\\\\"\r\n"
        "\"Use Windows Temp\"=dword:00000000\r\n"
        "\"Temp Path\"=\"D:\\\\tmp\"\r\n");
    FakeControls controls;
    const auto registry = OpenSystemRegistry();
    OptionsLogic logic(controls, *registry, [] { return std::string("/tmp/"); });
    logic.FormCreate();
    EXPECT_FALSE(controls.cdSwitch);
    EXPECT_EQ(controls.cdPath, "");
    EXPECT_TRUE(controls.tempSwitch);
    EXPECT_EQ(controls.tempPath, "");
    // The temporary switch is still on, so the system folder is used, and its own slash at the end
    // is enough.
    EXPECT_EQ(logic.TempDir(), "/tmp/");
}

}  // namespace
}  // namespace velmora
