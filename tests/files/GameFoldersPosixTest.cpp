// The game installed under Wine: its key in the prefix's system.reg, its folders
// behind the prefix's drive links.
#include <gtest/gtest.h>

#include "files/GameFolders.h"
#include "platform/Error.h"
#include "support/FakeWinePrefix.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::FakeWinePrefix;

// Follows the whole way from the registry key to a found file. The paths keep their Windows form
// with drive letters throughout, and the file services have to map them to the prefix's folders.
TEST(GameFoldersPosixTest, AGameInstalledUnderWineIsFound) {
    FakeWinePrefix wine("cd");
    wine.WriteGameKey("C:\\Program Files (x86)\\Bethesda Softworks\\Morrowind");
    const fs::path textures = wine.Drive('c') / "Program Files (x86)" / "Bethesda Softworks" / "Morrowind" /
                              "Data Files" / "Textures";
    fs::create_directories(textures);
    test::WriteText(textures / "Tx_Oak_Lid.dds", "dds");
    fs::create_directories(wine.Drive('d') / "Data Files" / "Textures");
    // This texture is on drive D alone, so the search has to get past the game's own folder. It is
    // found through the last entry of the path, the CD's "Data Files\\Textures\\".
    test::WriteText(wine.Drive('d') / "Data Files" / "Textures" / "tx_cd_only.tga", "tga");

    const std::string dataDir = ReadGameDataDir(*OpenSystemRegistry());
    EXPECT_EQ(dataDir, "C:\\Program Files (x86)\\Bethesda Softworks\\Morrowind\\Data Files");
    const std::string path = BuildTextureSearchPath(dataDir, true, "D:\\");
    // Found whatever the letter case, and returned as composed.
    EXPECT_EQ(FindFileOnPath("tx_oak_lid.dds", path, SystemFileServices()),
              GameTexturesDir(dataDir) + "tx_oak_lid.dds");
    EXPECT_EQ(FindFileOnPath("TX_CD_ONLY.TGA", path, SystemFileServices()),
              "D:\\Data Files\\Textures\\TX_CD_ONLY.TGA");
    EXPECT_EQ(FindFileOnPath("tx_missing.dds", path, SystemFileServices()), "");
}

TEST(GameFoldersPosixTest, AGameOutsideWineIsNamedInThePerUserFile) {
    FakeWinePrefix wine;
    // A competing install path in the prefix. The test expects the per-user file to win over it.
    wine.WriteGameKey("C:\\Wine\\Morrowind");
    const fs::path game = wine.Root() / "Games" / "Morrowind";
    fs::create_directories(game / "Data Files" / "Textures");
    test::WriteText(game / "Data Files" / "Textures" / "tx_a.dds", "dds");
    // The path stands inside quotes in the .reg text, where backslashes and quotes must be
    // escaped, hence RegEscape.
    wine.WriteRegistryFile(
        "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Bethesda "
        "Softworks\\Morrowind]\n"
        "\"Installed Path\"=\"" +
        test::RegEscape(game.string()) + "\"\n");
    const std::string dataDir = ReadGameDataDir(*OpenSystemRegistry());
    // "\\Data Files" is appended with a backslash even to a POSIX path, and the lookup below has
    // to cope with the mixed separators.
    EXPECT_EQ(dataDir, game.string() + "\\Data Files");
    EXPECT_EQ(FindFileOnPath("tx_a.dds", BuildTextureSearchPath(dataDir, false, ""), SystemFileServices()),
              game.string() + "\\Data Files\\Textures\\tx_a.dds");
}

TEST(GameFoldersPosixTest, RegistryFileValuesFollowTheReadRules) {
    const struct {
        const char* what;
        std::string section;  // lines below the game's key in the per-user file
        std::string dataDir;  // empty: raises
    } cases[] = {
        {"no game key", "", "\\Data Files"},
        {"no value", "\"Language\"=\"English\"\n", "\\Data Files"},
        {"empty text", "\"Installed Path\"=\"\"\n", "\\Data Files"},
        {"no data", "\"Installed Path\"=hex(1):\n", "\\Data Files"},
        {"expandable, unexpanded", "\"Installed Path\"=hex(2):25,00,47,00,25,00,00,00\n", "%G%\\Data Files"},
        {"cut at the first NUL", "\"Installed Path\"=hex(1):43,00,3a,00,00,00,78,00,00,00\n",
         "C:\\Data Files"},
        {"a number", "\"Installed Path\"=dword:00000001\n", ""},
        {"raw bytes", "\"Installed Path\"=hex:43,3a\n", ""},
    };
    // The hex(1) and hex(2) rows store text as two-byte units, low byte first, so a 00,00 pair
    // ends it. In the row cut at the first NUL, the unit 78,00 after that pair must not reach the
    // result.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeWinePrefix wine;
        std::string text = "Windows Registry Editor Version 5.00\n\n";
        // With an empty section not even the key's header is written, which sets a missing key
        // apart from a key without the value.
        if (!c.section.empty()) {
            text += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Bethesda Softworks\\Morrowind]\n" + c.section;
        }
        wine.WriteRegistryFile(text);
        const auto registry = OpenSystemRegistry();
        // Only a value of the wrong type raises. A missing key, a missing value and empty text all
        // count as an empty install path and give "\\Data Files".
        if (c.dataDir.empty()) {
            EXPECT_THROW(ReadGameDataDir(*registry), Error);
        } else {
            EXPECT_EQ(ReadGameDataDir(*registry), c.dataDir);
        }
    }
}

}  // namespace
}  // namespace velmora
