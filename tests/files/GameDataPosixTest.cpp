#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "files/GameData.h"
#include "support/AddressSpaceLimit.h"
#include "support/FakeWinePrefix.h"
#include "support/MemoryRegistry.h"
#include "support/TempDir.h"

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

// A settings file of the game that is no regular file, or larger than any real
// one, is left out with a message naming it; the game's other sources still serve.
// (Run in a child with little room: before, /dev/zero was read until memory ran out.)
TEST(GameDataPosixTest, SettingsFilesThatAreNoRegularFileOrTooLargeAreLeftOutWithAMessage) {
    const std::string archives = "[Archives]\nArchive 0=Tribunal.bsa\n";
    const struct {
        const char* what;
        void (*make)(const fs::path& file, const std::string& archives);
        const char* why;  // nullptr: read
    } cases[] = {
        {"a link to /dev/zero",
         [](const fs::path& f, const std::string&) { fs::create_symlink("/dev/zero", f); },
         "is no regular file"},
        {"a named pipe",
         [](const fs::path& f, const std::string&) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
         "is no regular file"},
        {"a folder", [](const fs::path& f, const std::string&) { fs::create_directory(f); },
         "is no regular file"},
        {"1 MiB and a byte",
         [](const fs::path& f, const std::string& a) {
             test::WriteText(f, a + std::string((1 << 20) + 1 - a.size(), ';'));
         },
         "is larger than 1 MiB"},
        {"1 MiB",
         [](const fs::path& f, const std::string& a) {
             test::WriteText(f, a + std::string((1 << 20) - a.size(), ';'));
         },
         nullptr},
        {"a link to a small file",
         [](const fs::path& f, const std::string& a) {
             const fs::path real = f.parent_path() / (f.filename().string() + ".real");
             test::WriteText(real, a);
             fs::create_symlink(real, f);
         },
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        fs::create_directories(dir.Path() / "Data Files");
        const fs::path ini = dir.Path() / "Morrowind.ini";
        const fs::path cfg = dir.Path() / "openmw.cfg";
        c.make(ini, archives);
        c.make(cfg, "data=\"" + (dir.Path() / "Data Files").string() + "\"\n");
        const auto told = [&](const fs::path& file) {
            return std::vector<std::string>{"The settings file " + file.string() + " " +
                                            (c.why ? c.why : "") + "; its settings are left out."};
        };
        const int result = test::RunWithinAddressSpace(std::size_t{64} << 20, [&] {
            const GameDataSources morrowind = MorrowindSources(dir.Path().string());
            OpenMwFolders install;
            install.userConfig = dir.Path().string();
            const GameDataSources openMw = OpenMwSources(install);
            if (c.why == nullptr) {
                if (!morrowind.problems.empty() || !openMw.problems.empty()) return 1;
                if (morrowind.archives.size() != 2 || openMw.dataFolders.size() != 1) return 2;
                return 0;
            }
            if (morrowind.problems != told(ini) || openMw.problems != told(cfg)) return 1;
            if (morrowind.archives !=
                std::vector<std::string>{dir.Path().string() + "\\Data Files\\Morrowind.bsa"})
                return 2;
            if (!openMw.dataFolders.empty()) return 2;
            GameDataView view(morrowind);
            if (view.Refresh() != told(ini) || !view.Refresh().empty()) return 1;
            return 0;
        });
        EXPECT_EQ(result, 0) << "1: messages, 2: sources, 3: out of memory";
    }
}

// Folder links below Textures are not followed (as OpenMW's walk of a data folder
// does not follow them): links back up cannot make the walk endless. The Textures
// folder itself may be a link.
TEST(GameDataPosixTest, FolderLinksBelowTexturesAreNotFollowed) {
    test::TempDir dir;
    const fs::path data = dir.Path() / "Data Files";
    const fs::path shared = dir.Path() / "Shared";
    fs::create_directories(data / "Textures" / "Sub");
    fs::create_directories(shared / "Deep");
    test::WriteText(data / "Textures" / "tx_top.dds", "top");
    test::WriteText(data / "Textures" / "Sub" / "tx_sub.dds", "sub");
    test::WriteText(shared / "Deep" / "tx_shared.dds", "shared");
    test::WriteText(data / "Textures" / "Sub" / "linked.dds", "");
    fs::create_directory_symlink(".", data / "Textures" / "Self");
    fs::create_directory_symlink(shared, data / "Textures" / "Shared");
    fs::create_symlink(data / "Textures" / "tx_top.dds", data / "Textures" / "Sub" / "tx_file_link.dds");

    GameDataView view(GameDataSources{{data.string()}, {}});
    view.Refresh();
    const struct {
        const char* name;
        bool found;
    } cases[] = {
        {"tx_top.tga", true},
        {"sub\\tx_sub.tga", true},
        {"sub\\tx_file_link.tga", true},
        {"self\\sub\\tx_sub.tga", false},
        {"self\\self\\sub\\tx_sub.tga", false},
        {"shared\\deep\\tx_shared.tga", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(view.Find(c.name).kind == TextureLocation::Kind::File, c.found);
    }

    // Four links to "." in every folder, and three more folders deep: the walk ends,
    // having listed each real folder once.
    for (const char* name : {"A", "B", "C", "D"}) {
        fs::create_directory_symlink(".", data / "Textures" / "Sub" / name);
        fs::create_directory_symlink("..", data / "Textures" / "Sub" / (std::string(name) + "up"));
    }
    fs::create_directories(data / "Textures" / "Sub" / "x" / "y" / "z");
    test::WriteText(data / "Textures" / "Sub" / "x" / "y" / "z" / "tx_deep.dds", "deep");
    GameDataView again(GameDataSources{{data.string()}, {}});
    again.Refresh();
    EXPECT_EQ(again.Find("sub\\x\\y\\z\\tx_deep.tga").kind, TextureLocation::Kind::File);
    EXPECT_EQ(again.Find("sub\\a\\b\\x\\y\\z\\tx_deep.tga").kind, TextureLocation::Kind::Nowhere);

    // A linked Textures folder is walked as the folder it leads to.
    const fs::path other = dir.Path() / "Other Data";
    fs::create_directories(other);
    fs::create_directory_symlink(data / "Textures", other / "Textures");
    GameDataView linked(GameDataSources{{other.string()}, {}});
    linked.Refresh();
    EXPECT_EQ(linked.Find("sub\\tx_sub.tga").kind, TextureLocation::Kind::File);
    EXPECT_EQ(linked.Find("self\\sub\\tx_sub.tga").kind, TextureLocation::Kind::Nowhere);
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
