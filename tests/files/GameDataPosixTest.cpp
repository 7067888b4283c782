#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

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

// A file with its folders made first.
void Put(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    test::WriteText(path, text);
}

// The archives and Morrowind.esm are found from each data folder's one listing: it
// must answer as a look-up of the path itself does (a file, or a link to one; the
// name as written, else the smallest name equal to it without regard to case).
TEST(GameDataPosixTest, AFileIsFoundInAFolderListingAsByItsPath) {
    test::TempDir dir;
    const fs::path data = dir.Path() / "Data";
    fs::create_directories(data / "Textures");
    fs::create_directories(data / "folder.bsa");
    fs::create_directories(data / "b.BSA");
    fs::create_directories(dir.Path() / "Empty");
    for (const char* file : {"Morrowind.esm", "Mixed.BSA", "B.bsa", "Textures/x.bsa", "plain.txt"})
        Put(data / file, "");
    fs::create_symlink(data / "Mixed.BSA", data / "link.bsa");
    fs::create_symlink(data / "nowhere.bsa", data / "dangling.bsa");
    fs::create_directory_symlink(data / "Textures", data / "dirlink.bsa");
    const std::string folder = data.string();
    const std::string file = (data / "plain.txt").string();
    const std::string missing = (dir.Path() / "Missing").string();
    const std::string mixedCase = (dir.Path() / "DATA").string();
    const std::string empty = (dir.Path() / "Empty").string();
    const struct {
        const std::string& folder;
        const char* name;
        bool file;
    } cases[] = {
        {folder, "Morrowind.esm", true},
        {folder, "morrowind.ESM", true},
        {folder, "mixed.bsa", true},
        {folder, "Textures", false},  // a folder where a file should be
        {folder, "textures", false},
        {folder, "folder.bsa", false},
        {folder, "FOLDER.BSA", false},
        {folder, "link.bsa", true},  // a link to a file
        {folder, "LINK.BSA", true},
        {folder, "dangling.bsa", false},  // a link that leads nowhere
        {folder, "dirlink.bsa", false},   // a link to a folder
        {folder, "missing.bsa", false},
        {folder, "b.bsa", true},            // "B.bsa" (a file) before "b.BSA" (a folder)
        {folder, "b.BSA", false},           // as written: the folder
        {folder, "Textures\\x.bsa", true},  // a name that leads into a folder
        {folder, "textures\\X.BSA", true},
        {folder, "", false},
        {missing, "Morrowind.esm", false},
        {file, "Morrowind.esm", false},      // a file where a folder should be
        {mixedCase, "Morrowind.esm", true},  // the folder itself in another case
        {mixedCase, "mixed.bsa", true},
        {empty, "Morrowind.esm", false},
    };
    DataFolderFiles files;  // one for all cases: each folder listed once
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder + " | " + c.name);
        const std::string path = c.folder + "\\" + c.name;
        const PathStamp byPath = StampOf(path);
        EXPECT_EQ(byPath.exists && !byPath.isFolder, c.file) << "the look-up of the path itself";
        EXPECT_EQ(files.HoldsFile(c.folder, c.name), c.file);
    }
}

// Archives and the master file among many data folders, in mixed case, as OpenMW
// finds them: each archive from the last folder that holds a file of its name.
TEST(GameDataPosixTest, ArchivesAndTheMasterFileAreFoundInTheLastDataFolderThatHoldsThem) {
    test::FakeWinePrefix wine;
    std::string config;
    std::vector<fs::path> folders;
    for (int i = 0; i < 6; ++i) {
        folders.push_back(wine.Root() / ("mod" + std::to_string(i)));
        fs::create_directories(folders.back());
        config += "data=\"" + folders.back().string() + "\"\n";
    }
    config += "fallback-archive=Morrowind.bsa\nfallback-archive=Tribunal.bsa\nfallback-archive=Nowhere.bsa\n";
    Put(folders[0] / "Morrowind.esm", "");
    Put(folders[0] / "Morrowind.bsa", "");
    Put(folders[2] / "MORROWIND.BSA", "");
    fs::create_directories(folders[4] / "morrowind.bsa");  // a folder: passed over
    Put(folders[1] / "tribunal.bsa", "");
    Put(folders[3] / "morrowind.esm", "");
    fs::create_directories(folders[5] / "Morrowind.esm");  // a folder: passed over
    fs::create_directories(wine.ConfigHome() / "openmw");
    Put(wine.ConfigHome() / "openmw" / "openmw.cfg", config);

    OpenMwFolders install;
    install.userConfig = (wine.ConfigHome() / "openmw").string();
    const GameDataSources sources = OpenMwSources(install);
    // Named as the settings name them: the system matches the case when they are read.
    EXPECT_EQ(sources.archives, (std::vector<std::string>{folders[2].string() + "\\Morrowind.bsa",
                                                          folders[1].string() + "\\Tribunal.bsa"}));
    EXPECT_EQ(MasterDataFolder(sources), folders[3].string());
    const GameDataSources chosen = OpenMwInstallSources({install});
    EXPECT_EQ(chosen.archives, sources.archives);
    EXPECT_EQ(MasterDataFolder(chosen), folders[3].string());
}

// The loose files of all data folders in one table: a later folder overrides an
// earlier one whatever the names' case, names that differ only in case within a
// folder give the smallest, and a folder changed after the sources were found is
// read afresh at the first refresh.
TEST(GameDataPosixTest, LooseFilesOfManyFoldersAreFoundInTheLastFolderWhateverTheirCase) {
    test::FakeWinePrefix wine;
    const fs::path a = wine.Root() / "a";
    const fs::path b = wine.Root() / "b";
    const fs::path c = wine.Root() / "c";
    Put(a / "Textures" / "Tx_Wall.dds", "a");
    Put(a / "Textures" / "Sub" / "tx_sub.dds", "a");
    Put(b / "textures" / "TX_WALL.DDS", "b");
    Put(b / "textures" / "tx_wall.dds", "b");
    Put(b / "TEXTURES" / "SUB" / "TX_SUB.DDS", "b");
    fs::create_directories(c);
    fs::create_directories(wine.ConfigHome() / "openmw");
    Put(wine.ConfigHome() / "openmw" / "openmw.cfg",
        "data=\"" + a.string() + "\"\ndata=\"" + b.string() + "\"\ndata=\"" + c.string() + "\"\n");
    OpenMwFolders install;
    install.userConfig = (wine.ConfigHome() / "openmw").string();
    GameDataSources sources = OpenMwInstallSources({install});
    ASSERT_EQ(sources.dataFolders.size(), 3u);
    // Textures arrive in c after its listing was taken (its time moved on, as the
    // system's clock may not have yet).
    Put(c / "Textures" / "tx_late.dds", "c");
    fs::last_write_time(c, fs::last_write_time(c) + std::chrono::seconds(2));

    GameDataView view(std::move(sources));
    view.Refresh();
    const std::string bTextures = b.string() + "\\textures\\";
    EXPECT_EQ(view.Find("tx_wall.tga").path, bTextures + "TX_WALL.DDS");
    EXPECT_EQ(view.Find("Textures\\TX_Wall.dds").path, bTextures + "TX_WALL.DDS");
    EXPECT_EQ(view.Find("sub\\tx_sub.tga").path, b.string() + "\\TEXTURES\\SUB\\TX_SUB.DDS");
    EXPECT_EQ(view.Find("tx_late.tga").path, c.string() + "\\Textures\\tx_late.dds");
    EXPECT_EQ(view.Find("tx_none.tga").kind, TextureLocation::Kind::Nowhere);

    fs::remove(b / "textures" / "TX_WALL.DDS");
    view.Refresh();
    EXPECT_EQ(view.Find("tx_wall.tga").path, bTextures + "tx_wall.dds");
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
