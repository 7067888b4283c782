/*
 * Checks which OpenMW folders are derived from HOME, the XDG variables and PATH. The test builds a
 * small tree in a temporary folder, points the variables at it and asks for the installs again
 * after each change, so the steps build on one another.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/OpenMwFolders.h"
#include "platform/System.h"
#include "support/FakeWinePrefix.h"
#include "support/TempDir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

TEST(OpenMwFoldersPosixTest, TheNativeInstallAndTheFlatpakFromTheEnvironment) {
    test::TempDir dir;
    const fs::path home = dir.Path() / "home";
    const fs::path real = dir.Path() / "opt" / "openmw-0.49";
    const fs::path bin = dir.Path() / "bin";
    fs::create_directories(home);
    fs::create_directories(real);
    fs::create_directories(bin);
    fs::create_directories(dir.Path() / "notexec");
    // The program found on PATH is a link; its folder is where the link leads.
    test::WriteText(real / "openmw", "#!/bin/sh\n");
    fs::permissions(real / "openmw", fs::perms::owner_all);
    fs::create_symlink(real / "openmw", bin / "openmw");
    test::WriteText(dir.Path() / "notexec" / "openmw", "");
    // Readable but not executable, so this file must not pass for the program.
    fs::permissions(dir.Path() / "notexec" / "openmw", fs::perms::owner_read);
    const test::ScopedEnvironment homeVar("HOME", home.string());
    const test::ScopedEnvironment config("XDG_CONFIG_HOME", (dir.Path() / "config").string());
    const test::ScopedEnvironment data("XDG_DATA_HOME", (dir.Path() / "data").string());
    // The first two entries have to be passed over: one is relative, the other holds a file that
    // cannot be run. The third leads to the link.
    const test::ScopedEnvironment path("PATH",
                                       "relative:" + (dir.Path() / "notexec").string() + ":" + bin.string());

    std::vector<OpenMwFolders> installs = OpenMwInstallFolders();
    // The Flatpak entry is expected although the test has made no Flatpak folder yet.
    ASSERT_EQ(installs.size(), 2u);
    const OpenMwFolders& native = installs[0];
    // canonical, because the temporary folder's own path may contain links.
    EXPECT_EQ(native.local, fs::canonical(real).string());
    EXPECT_EQ(native.globalConfig, "/etc/openmw");
    EXPECT_EQ(native.userConfig, (dir.Path() / "config" / "openmw").string());
    EXPECT_EQ(native.userData, (dir.Path() / "data" / "openmw").string());
    EXPECT_EQ(native.globalData, "/usr/share/games/openmw");
    EXPECT_EQ(native.sandboxApp, "");
    const OpenMwFolders& flatpak = installs[1];
    // The sandbox folders hang from HOME, even though both XDG variables point elsewhere.
    const std::string sandbox = (home / ".var" / "app" / "org.openmw.OpenMW").string();
    EXPECT_EQ(flatpak.userConfig, sandbox + "/config/openmw");
    EXPECT_EQ(flatpak.userData, sandbox + "/data/openmw");
    const std::string systemFiles = "/var/lib/flatpak/app/org.openmw.OpenMW/current/active/files";
    EXPECT_EQ(flatpak.sandboxApp, systemFiles) << "no Flatpak of the user's own";
    EXPECT_EQ(flatpak.globalConfig, systemFiles + "/etc/openmw");

    // The user's own Flatpak installation comes first.
    const fs::path userFiles =
        dir.Path() / "data" / "flatpak" / "app" / "org.openmw.OpenMW" / "current" / "active" / "files";
    // Created only now, so that the first call had to fall back to the system-wide path.
    fs::create_directories(userFiles);
    installs = OpenMwInstallFolders();
    EXPECT_EQ(installs[1].sandboxApp, userFiles.string());
    EXPECT_EQ(installs[1].globalData, userFiles.string() + "/share/games/openmw");

    // Without the program on PATH there is no folder beside it.
    const test::ScopedEnvironment noPath("PATH", (dir.Path() / "notexec").string());
    // The native entry keeps its place at the front with an empty folder, rather than dropping out
    // of the list.
    EXPECT_EQ(OpenMwInstallFolders()[0].local, "");
}

TEST(OpenMwFoldersPosixTest, ThisIsTheLinuxProgram) {
    EXPECT_FALSE(IsWindowsProgram());
}

}  // namespace
}  // namespace velmora
