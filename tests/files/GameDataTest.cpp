/*
 * Checks how a texture name is turned into candidate paths and then located among loose files and
 * BSA archives, for a Morrowind install and for an OpenMW configuration. The tests that touch the
 * disk build a small install in a temporary folder and gather its folders and archives with
 * MorrowindSources, OpenMwSources or OpenMwInstallSources. Those sources go to a GameDataView or
 * to GameFound and its companion texts. A view answers from what its last Refresh saw, so Refresh
 * comes before Find and again after the files change. An archive location returned by Find goes to
 * ReadEntry for the bytes.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "files/GameData.h"
#include "platform/NativePath.h"
#include "support/BsaFixture.h"
#include "support/TempDir.h"

namespace velmora {

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in velmora beside
// TextureLocation. Moved into the unnamed namespace below, it would no longer be found when a
// failed comparison is printed.
void PrintTo(const TextureLocation& location, std::ostream* out) {
    *out << static_cast<int>(location.kind) << " " << location.path << " | " << location.entry;
}

namespace {

using Names = std::vector<std::string>;
using Kind = TextureLocation::Kind;

// The lists are compared in order, because the order is the priority: the whole path as .dds, the
// whole path with its own extension, then the same two forms of the bare file name directly under
// textures. "Sub/Dir\\tx_b.bmp" shows all four. In "textures\\textures\\x.tga" the first
// "textures\\" is the prefix, so the second counts as a subfolder and the bare "x" is tried as
// well.
TEST(GameDataTest, CandidatesFollowTheGamesNameRules) {
    const struct {
        const char* name;
        Names candidates;
    } cases[] = {
        {"tx_a.tga", {"textures\\tx_a.dds", "textures\\tx_a.tga"}},
        {"Textures\\TX_A.tga", {"textures\\tx_a.dds", "textures\\tx_a.tga"}},
        {"\\textures/TX_A.tga", {"textures\\tx_a.dds", "textures\\tx_a.tga"}},
        {"tx_a.dds", {"textures\\tx_a.dds"}},
        {"Sub/Dir\\tx_b.bmp",
         {"textures\\sub\\dir\\tx_b.dds", "textures\\sub\\dir\\tx_b.bmp", "textures\\tx_b.dds",
          "textures\\tx_b.bmp"}},
        {"textures\\textures\\x.tga",
         {"textures\\textures\\x.dds", "textures\\textures\\x.tga", "textures\\x.dds", "textures\\x.tga"}},
        {"noextension", {"textures\\noextension"}},
        {"dir.v2\\name", {"textures\\dir.v2\\name", "textures\\name"}},
        {"sub\\", {"textures\\sub\\"}},
        {"", {}},
        {"\\/", {}},
    };
    // The later rows hold the edge cases. The dot in "dir.v2\\name" belongs to a folder, so no
    // .dds form is added. "sub\\" has no file name and so gets no bare-name candidate. A name that
    // is empty or made of separators alone gives no candidates at all.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextureCandidates(c.name), c.candidates);
    }
}

// A made-up Morrowind install: loose textures in Data Files, Morrowind.bsa, and
// Tribunal.bsa named by Morrowind.ini.
class MadeUpInstall : public ::testing::Test {
  protected:
    // GoogleTest runs this before each TEST_F body, so a test may rewrite the ini or add files
    // without disturbing the next one. Each texture name stands for one case of precedence, so
    // changing where a name is stored changes what the table in FindsWhatTheGameWouldLoad proves.
    void SetUp() override {
        data = dir.Path() / "Data Files";
        std::filesystem::create_directories(data / "Textures" / "Sub");
        test::WriteText(data / "Textures" / "tx_loose.dds", "loose dds");
        // The mixed case is deliberate: the lookup uses lower-case candidates, while the location
        // reported must carry the spelling on disk.
        test::WriteText(data / "Textures" / "Tx_TgaOnly.TGA", "loose tga");
        // Loose only as .tga, while Morrowind.bsa holds the .dds. The archive is expected to win,
        // which shows that a better candidate name counts for more than being a loose file.
        test::WriteText(data / "Textures" / "tx_both.tga", "loose tga");
        test::WriteText(data / "Textures" / "tx_override.dds", "loose override");
        test::WriteText(data / "Textures" / "Sub" / "tx_deep.tga", "loose deep");
        // tx_flat sits directly under textures so that a name with another folder can reach it
        // through the bare-name candidate. tx_over is also in Tribunal.bsa, and tx_override is
        // also a loose .dds.
        test::WriteBytes(data / "Morrowind.bsa",
                         test::MakeBsa({{"textures\\tx_both.dds", "mw both"},
                                        {"textures\\tx_over.dds", "mw over"},
                                        {"textures\\tx_mw.dds", "mw only"},
                                        {"textures\\tx_flat.dds", "mw flat"},
                                        {"textures\\tx_override.dds", "mw override"}}));
        test::WriteBytes(data / "Tribunal.bsa", test::MakeBsa({{"textures\\tx_over.dds", "tb over"}}));
        // Morrowind.bsa is not listed here, yet the sources are expected to hold it, ahead of the
        // archives the ini names. The line ends are CR LF; the test that rewrites this file uses
        // LF alone.
        test::WriteText(dir.Path() / "Morrowind.ini", "[Archives]\r\nArchive 0=Tribunal.bsa\r\n");
    }

    // Joins with backslashes on every platform, because that is the form in which the expected
    // locations are given. Joining with operator/ would use the host's separator instead and the
    // comparisons would fail on POSIX.
    std::string Data(const std::string& name) const { return dir.Path().string() + "\\Data Files\\" + name; }

    test::TempDir dir;
    std::filesystem::path data;
};

TEST_F(MadeUpInstall, FindsWhatTheGameWouldLoad) {
    const GameDataSources sources = MorrowindSources(dir.Path().string());
    // The order matters: both archives hold tx_over.dds, and the lookup below expects the later
    // one, Tribunal.bsa, to win.
    EXPECT_EQ(sources.archives, (Names{Data("Morrowind.bsa"), Data("Tribunal.bsa")}));
    GameDataView view(sources);
    // Refresh returns its messages to the user, so an empty list means that neither archive gave
    // cause for complaint.
    EXPECT_EQ(view.Refresh(), Names{});

    const struct {
        const char* name;
        TextureLocation found;
    } cases[] = {
        {"tx_loose.tga", {Kind::File, Data("Textures\\tx_loose.dds"), {}}},
        {"\\TEXTURES/tx_loose.TGA", {Kind::File, Data("Textures\\tx_loose.dds"), {}}},
        {"tx_tgaonly.tga", {Kind::File, Data("Textures\\Tx_TgaOnly.TGA"), {}}},
        {"tx_both.tga", {Kind::Archive, Data("Morrowind.bsa"), "textures\\tx_both.dds"}},
        {"tx_over.tga", {Kind::Archive, Data("Tribunal.bsa"), "textures\\tx_over.dds"}},
        {"textures\\tx_mw.tga", {Kind::Archive, Data("Morrowind.bsa"), "textures\\tx_mw.dds"}},
        {"elsewhere\\tx_flat.bmp", {Kind::Archive, Data("Morrowind.bsa"), "textures\\tx_flat.dds"}},
        {"tx_override.tga", {Kind::File, Data("Textures\\tx_override.dds"), {}}},
        {"sub\\tx_deep.tga", {Kind::File, Data("Textures\\Sub\\tx_deep.tga"), {}}},
        {"tx_deep.tga", {}},
        {"tx_missing.tga", {}},
    };
    // For "elsewhere\\tx_flat.bmp" the two candidates with the folder miss, and the third,
    // "textures\\tx_flat.dds", hits. "tx_deep.tga" finds nothing, though the file exists in Sub:
    // the fallback drops folders from a name but does not search subfolders.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(view.Find(c.name), c.found);
    }
    const TextureLocation over = view.Find("tx_over.tga");
    const auto bytes = view.ReadEntry(over);
    // The content tells the two entries of this name apart: "mw over" here would mean that the
    // wrong archive was read.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "tb over");
    EXPECT_EQ(LocationText(over), Data("Tribunal.bsa") + "\\textures\\tx_over.dds");
}

TEST_F(MadeUpInstall, SeesNewLooseFilesAndLeavesOutADamagedArchiveWithOneMessage) {
    // Replaces the fixture's ini, and must do so before MorrowindSources reads it below.
    test::WriteText(dir.Path() / "Morrowind.ini",
                    "[Archives]\nArchive 0=Tribunal.bsa\nArchive 1=Broken.bsa\n");
    // The explicit length 4 is needed because the literal starts with a zero byte and would
    // otherwise become an empty string. With the twenty 0xff bytes the file is 24 bytes long, far
    // too short for the counts it claims.
    test::WriteText(data / "Broken.bsa", std::string("\x00\x01\x00\x00", 4) + std::string(20, '\xff'));
    GameDataView view(MorrowindSources(dir.Path().string()));
    const Names messages = view.Refresh();
    // An ASSERT, since messages[0] must not be read from an empty list.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
              "The archive " + (data / "Broken.bsa").string() +
                  " is damaged (its file count does not fit its table); its textures are left out.");
    EXPECT_EQ(view.Refresh(), Names{}) << "said once while the archive stays as it is";
    // A damaged archive takes only its own textures away; Tribunal.bsa, listed before it, still
    // answers.
    EXPECT_EQ(view.Find("tx_over.tga").path, Data("Tribunal.bsa"));

    test::WriteText(data / "Textures" / "Sub" / "tx_over.dds", "new loose");
    // The loose file is on disk but not yet in the view, so "textures\\sub\\tx_over.dds" misses
    // and the bare name is found in Tribunal.bsa. After Refresh the first candidate hits and the
    // loose file is returned.
    EXPECT_EQ(view.Find("sub\\tx_over.tga").kind, Kind::Archive) << "until the next refresh";
    view.Refresh();
    EXPECT_EQ(view.Find("sub\\tx_over.tga"),
              (TextureLocation{Kind::File, Data("Textures\\Sub\\tx_over.dds"), {}}));
}

TEST(GameDataOpenMwTest, DataFoldersAndFallbackArchivesFromOpenMwCfg) {
    test::TempDir dir;
    const auto base = dir.Path() / "Morrowind" / "Data Files";
    const auto mod = dir.Path() / "Mod & One";
    std::filesystem::create_directories(base / "textures");
    std::filesystem::create_directories(mod / "Textures");
    // An empty file is enough, as MasterDataFolder is expected to pick the folder by the presence
    // of this file, even though the mod's folder comes later.
    test::WriteText(base / "Morrowind.esm", "");
    test::WriteBytes(base / "Morrowind.bsa",
                     test::MakeBsa({{"textures\\tx_a.dds", "a"}, {"textures\\tx_b.dds", "b"}}));
    // An archive without entries, under the same name as the base one, so that any texture found
    // in Morrowind.bsa would show that the wrong copy was opened.
    test::WriteBytes(mod / "Morrowind.bsa", test::MakeBsa({}));
    test::WriteBytes(base / "Tribunal.bsa", test::MakeBsa({{"textures\\tx_b.dds", "tb"}}));
    test::WriteText(base / "textures" / "tx_c.tga", "base");
    test::WriteText(mod / "Textures" / "tx_c.tga", "mod");
    // In a quoted openmw.cfg value "&" is the escape character, so the folder "Mod & One" has to
    // be written as "Mod && One".
    test::WriteText(dir.Path() / "openmw.cfg",
                    "data=\"" + base.string() + "\"\ndata=\"" + dir.File("Mod && One") +
                        "\"\nfallback-archive=Morrowind.bsa\nfallback-archive=Tribunal.bsa\n"
                        "fallback-archive=Missing.bsa\n");
    OpenMwFolders install;
    install.userConfig = dir.Path().string();

    const GameDataSources sources = OpenMwSources(install);
    EXPECT_EQ(sources.dataFolders, (Names{base.string(), mod.string()}));
    // Each fallback archive is looked for in the data folders with the later folder first:
    // Morrowind.bsa comes from the mod, Tribunal.bsa from the base. Missing.bsa is in neither and
    // drops out, and the others keep the order of the configuration.
    EXPECT_EQ(sources.archives, (Names{mod.string() + "\\Morrowind.bsa", base.string() + "\\Tribunal.bsa"}));
    EXPECT_EQ(MasterDataFolder(sources), base.string());

    GameDataView view(sources);
    view.Refresh();
    EXPECT_EQ(view.Find("tx_a.tga").kind, Kind::Nowhere) << "the mod's Morrowind.bsa hides the base one";
    EXPECT_EQ(view.Find("tx_b.tga").path, base.string() + "\\Tribunal.bsa");
    // Both folders hold this file; the later data line wins, and the path keeps the mod's own
    // spelling "Textures".
    EXPECT_EQ(view.Find("tx_c.tga").path, mod.string() + "\\Textures\\tx_c.tga");
}

// The game finds an archive's entry by the stored hash of its name, OpenMW by its
// name: an entry whose stored hash is off is there for OpenMW only.
TEST(GameDataLookupTest, AnEntryWithAWrongStoredHashIsFoundUnderOpenMwButNotUnderMorrowind) {
    test::TempDir dir;
    const auto data = dir.Path() / "Game" / "Data Files";
    std::filesystem::create_directories(data);
    std::vector<unsigned char> bytes = test::MakeBsa(
        {{"textures\\tx_a.dds", "a"}, {"textures\\tx_b.dds", "b"}, {"textures\\tx_c.dds", "c"}});
    // The last stored hash, the largest, made larger still: the table stays sorted.
    const std::size_t hashes = 12 + (std::size_t{bytes[4]} | std::size_t{bytes[5]} << 8 |
                                     std::size_t{bytes[6]} << 16 | std::size_t{bytes[7]} << 24);
    // The four bytes from offset 4, low byte first, count from the end of the 12-byte header to
    // the hash table. A hash takes 8 bytes, so the third of three fills bytes 16 to 23 of that
    // table.
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(hashes + 16),
              bytes.begin() + static_cast<std::ptrdiff_t>(hashes + 24), 0xff);
    test::WriteBytes(data / "Morrowind.bsa", bytes);
    std::string problem;
    // Parsing the altered bytes first proves that the archive is still accepted and still searched
    // by hash. Without that, a difference between the two views below would say nothing about the
    // wrong hash.
    const auto index = BsaIndex::Parse(bytes.data(), bytes.size(), bytes.size(), problem);
    // Which texture has the last hash depends on the hash values, so its name is read back from
    // the index. "textures\\" is 9 characters long, so substr(9, 4) of "textures\\tx_c.dds" gives
    // "tx_c".
    ASSERT_TRUE(index && index->FindsByArchiveHash());
    // "tx_?.tga" of the entry "textures\\tx_?.dds" whose hash is off.
    const std::string offName = index->Entries().back().name.substr(9, 4) + ".tga";

    test::WriteText(dir.Path() / "openmw.cfg",
                    "data=\"" + data.string() + "\"\nfallback-archive=Morrowind.bsa\n");
    OpenMwFolders install;
    install.userConfig = dir.Path().string();
    GameDataView openMw(OpenMwSources(install));
    EXPECT_EQ(openMw.Refresh(), Names{});
    for (const char* name : {"tx_a.tga", "tx_b.tga", "tx_c.tga"}) {
        SCOPED_TRACE(name);
        const TextureLocation found = openMw.Find(name);
        ASSERT_EQ(found.kind, Kind::Archive);
        const auto read = openMw.ReadEntry(found);
        // Each entry holds the one letter that its name has at index 3, such as "a" for
        // "tx_a.tga", so this also proves that the right entry was read.
        EXPECT_EQ(std::string(read.begin(), read.end()), std::string(1, name[3]));
    }

    GameDataView morrowind(MorrowindSources(dir.File("Game")));
    morrowind.Refresh();
    for (const char* name : {"tx_a.tga", "tx_b.tga", "tx_c.tga"}) {
        SCOPED_TRACE(name);
        // offName is a std::string, so this compares the characters and not the pointers. Only the
        // altered entry may be missing; the other two must still be found by their hashes.
        EXPECT_EQ(morrowind.Find(name).kind, name == offName ? Kind::Nowhere : Kind::Archive);
    }
}

TEST(GameDataOpenMwTest, TheFirstInstallWithMorrowindEsmIsTheGameAndEveryPlaceLookedAtIsNamed) {
    test::TempDir dir;
    // An empty config leaves the folder without an openmw.cfg, which is how the "none" install is
    // made. The lambda refers to dir, so it is usable only while dir lives.
    const auto Install = [&](const std::string& name, const std::string& config) {
        std::filesystem::create_directories(dir.Path() / name);
        if (!config.empty()) test::WriteText(dir.Path() / name / "openmw.cfg", config);
        OpenMwFolders install;
        install.userConfig = dir.File(name);
        return install;
    };
    const auto base = dir.Path() / "Data Files";
    std::filesystem::create_directories(base);
    const OpenMwFolders none = Install("none", "");
    const OpenMwFolders modsOnly = Install("mods", "data=\"" + dir.File("mod") + "\"\n");
    const OpenMwFolders game = Install("game", "data=\"" + base.string() + "\"\n");
    const std::string cfg = "\\openmw.cfg";
    // The expected list has every install in the order given, including the one whose openmw.cfg
    // does not exist.
    const Names looked{none.userConfig + cfg, modsOnly.userConfig + cfg, game.userConfig + cfg};

    GameDataSources sources = OpenMwInstallSources({none, modsOnly, game});
    EXPECT_EQ(sources.dataFolders, (Names{dir.File("mod")}))
        << "no Morrowind.esm anywhere: the first with data";
    EXPECT_EQ(sources.placesLooked, looked);
    EXPECT_FALSE(GameFound(sources));
    EXPECT_NE(NoGameFoundText(sources), "");
    EXPECT_NE(PlacesLookedText(sources).find(DisplayPath(game.userConfig + cfg)), std::string::npos);

    // The only change between the two calls, so it alone moves the choice from the mods-only
    // install to the later one that has the game.
    test::WriteText(base / "Morrowind.esm", "");
    sources = OpenMwInstallSources({none, modsOnly, game});
    EXPECT_EQ(sources.dataFolders, (Names{base.string()}));
    EXPECT_EQ(sources.placesLooked, looked);
    EXPECT_TRUE(GameFound(sources));
    EXPECT_EQ(NoGameFoundText(sources), "");

    sources = OpenMwInstallSources({none});
    EXPECT_TRUE(sources.dataFolders.empty());
    EXPECT_FALSE(GameFound(sources));
}

TEST(GameDataOpenMwTest, ADataFolderWithTexturesOrAnArchiveThatIsThereCountsAsAGame) {
    test::TempDir dir;
    test::WriteBytes(dir.Path() / "Morrowind.bsa", test::MakeBsa({}));
    std::filesystem::create_directories(dir.Path() / "empty");
    std::filesystem::create_directories(dir.Path() / "mod" / "textures");
    GameDataSources sources;
    // Neither a folder that does not exist, nor an empty one, nor an archive that is only named
    // may count as a game.
    sources.dataFolders = {dir.File("missing"), dir.File("empty")};
    sources.archives = {dir.File("Missing.bsa")};
    EXPECT_FALSE(GameFound(sources));
    sources.archives.push_back(dir.File("Morrowind.bsa"));
    EXPECT_TRUE(GameFound(sources));
    // Takes the real archive out again, so that the folder with textures has to decide the last
    // check alone.
    sources.archives.pop_back();
    sources.dataFolders.push_back(dir.File("mod"));
    EXPECT_TRUE(GameFound(sources)) << "a Textures folder in any letter case";
}

}  // namespace
}  // namespace velmora
