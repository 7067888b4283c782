#include <gtest/gtest.h>

#include <filesystem>

#include "files/GameData.h"
#include "support/FakeWinePrefix.h"
#include "support/MemoryRegistry.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

TEST(GameDataPosixTest, WithoutAGameKeyTheDataFolderIsOpenMwsThatHoldsMorrowindEsm) {
    test::FakeWinePrefix wine;  // XDG_CONFIG_HOME in a temporary folder
    const fs::path base = wine.Root() / "Morrowind" / "Data Files";
    const fs::path mod = wine.Root() / "mod";
    fs::create_directories(base);
    fs::create_directories(mod);
    fs::create_directories(wine.ConfigHome() / "openmw");
    test::WriteText(wine.ConfigHome() / "openmw" / "openmw.cfg",
                    "data=\"" + base.string() + "\"\ndata=\"" + mod.string() + "\"\n");
    test::MemoryRegistry registry;

    EXPECT_EQ(ReadGameDataDirOrOpenMw(registry), "\\Data Files") << "no folder holds Morrowind.esm";
    test::WriteText(base / "Morrowind.esm", "");
    EXPECT_EQ(ReadGameDataDirOrOpenMw(registry), base.string());

    auto& key = registry.AddKey(RegistryRoot::LocalMachine, kGameKey);
    registry.SetString(key, kGameInstalledPathValue, "C:\\Games\\Morrowind");
    EXPECT_EQ(ReadGameDataDirOrOpenMw(registry), "C:\\Games\\Morrowind\\Data Files")
        << "the game's key comes first";
}

TEST(GameDataPosixTest, TheUsersOpenMwCfgIsFollowedThroughItsConfigLinesAndTokens) {
    test::FakeWinePrefix wine;  // XDG_CONFIG_HOME and XDG_DATA_HOME in a temporary folder
    const fs::path base = wine.Root() / "Morrowind" / "Data Files";
    const fs::path local = wine.DataHome() / "openmw" / "data";
    fs::create_directories(base);
    fs::create_directories(local);
    test::WriteText(base / "Morrowind.esm", "");
    fs::create_directories(wine.ConfigHome() / "openmw");
    fs::create_directories(wine.DataHome() / "openmw" / "more");
    // The user's file names a further one; that one names the game and the user's local data folder.
    test::WriteText(wine.ConfigHome() / "openmw" / "openmw.cfg", "config=\"?userdata?more\"\n");
    test::WriteText(wine.DataHome() / "openmw" / "more" / "openmw.cfg",
                    "data=\"" + base.string() + "\"\ndata-local=\"?userdata?data\"\n");
    test::MemoryRegistry registry;

    EXPECT_EQ(ReadGameDataDirOrOpenMw(registry), base.string());
    const GameDataSources sources = ReadInstalledGameSources(registry);
    ASSERT_GE(sources.dataFolders.size(), 2u);
    EXPECT_EQ(sources.dataFolders.back(), (wine.DataHome() / "openmw").string() + "\\data");
    EXPECT_TRUE(GameFound(sources));
}

TEST(GameDataPosixTest, WithoutAGameThePlacesLookedAtAreNamed) {
    test::FakeWinePrefix wine;
    test::MemoryRegistry registry;
    const GameDataSources sources = ReadInstalledGameSources(registry);
    if (GameFound(sources)) GTEST_SKIP() << "this machine has a game installed system-wide";
    EXPECT_NE(NoGameFoundText(sources), "");
    const std::string places = PlacesLookedText(sources);
    for (const std::string& expected :
         {std::string("HKEY_LOCAL_MACHINE\\SOFTWARE\\Bethesda Softworks\\Morrowind"),
          (wine.Prefix() / "system.reg").string(), std::string("/etc/openmw/openmw.cfg"),
          (wine.ConfigHome() / "openmw" / "openmw.cfg").string(),
          std::string("/.var/app/org.openmw.OpenMW/config/openmw/openmw.cfg")}) {
        EXPECT_NE(places.find(expected), std::string::npos) << expected << " in " << places;
    }
}

}  // namespace
}  // namespace velmora
