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

}  // namespace
}  // namespace velmora
