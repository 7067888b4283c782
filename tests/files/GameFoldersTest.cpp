#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "files/GameFolders.h"
#include "platform/Error.h"
#include "support/MemoryRegistry.h"
#include "support/TempDir.h"

namespace velmora {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Makes the raw bytes of a registry text value. The terminating NUL is part of the stored data,
// and passing false leaves it out to test a value stored without one.
Bytes Text(const std::string& text, bool nul = true) {
    Bytes bytes(text.begin(), text.end());
    if (nul) bytes.push_back(0);
    return bytes;
}

TEST(GameFoldersTest, ReadGameDataDirFollowsTheRegistryReadRules) {
    const struct {
        const char* what;
        bool hasKey;
        // No value at all is nullopt, which differs from a value that is there with no data,
        // {kRegSz, {}}.
        std::optional<test::MemoryRegistry::Value> value;
        std::string dataDir;  // empty: raises
    } cases[] = {
        {"no game key", false, std::nullopt, "\\Data Files"},
        {"no value", true, std::nullopt, "\\Data Files"},
        {"install path", true, {{kRegSz, Text("C:\\Games\\Morrowind")}}, "C:\\Games\\Morrowind\\Data Files"},
        {"trailing backslash kept",
         true,
         {{kRegSz, Text("C:\\Games\\Morrowind\\")}},
         "C:\\Games\\Morrowind\\\\Data Files"},
        {"no data", true, {{kRegSz, {}}}, "\\Data Files"},
        {"empty text", true, {{kRegSz, Text("")}}, "\\Data Files"},
        {"expandable, unexpanded",
         true,
         {{kRegExpandSz, Text("%ProgramFiles%\\Morrowind")}},
         "%ProgramFiles%\\Morrowind\\Data Files"},
        {"cut at the first NUL",
         true,
         {{kRegSz, Text(std::string("C:\\Games\0junk", 13))}},
         "C:\\Games\\Data Files"},
        {"no NUL at all", true, {{kRegSz, Text("C:\\Games", false)}}, "C:\\Games\\Data Files"},
        {"a number with no data", true, {{kRegDword, {}}}, "\\Data Files"},
        {"a number", true, {{kRegDword, {1, 0, 0, 0}}}, ""},
        {"raw bytes", true, {{kRegBinary, Text("C:\\Games")}}, ""},
    };
    // The length 13 in the row cut at the first NUL keeps the embedded NUL and what follows: 8
    // characters of "C:\\Games", the NUL and 4 of "junk". A wrong type raises only when it has
    // data, so the number without data still gives "\\Data Files".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::MemoryRegistry registry;
        if (c.hasKey) {
            auto& key = registry.AddKey(RegistryRoot::LocalMachine, kGameKey);
            if (c.value) key[kGameInstalledPathValue] = *c.value;
        }
        if (c.dataDir.empty()) {
            // A try block and not EXPECT_THROW, because the text of the error is checked too.
            // Going on after the catch also lets the checks below run for the rows that raise.
            try {
                ReadGameDataDir(registry);
                ADD_FAILURE() << "no error";
            } catch (const Error& error) {
                EXPECT_STREQ(error.what(), "Invalid data type for 'Installed Path'");
            }
        } else {
            EXPECT_EQ(ReadGameDataDir(registry), c.dataDir);
        }
        // One attempt to open the key is expected in every row, including the one where the key
        // does not exist.
        const std::vector<std::pair<RegistryRoot, std::string>> asked = {
            {RegistryRoot::LocalMachine, "\\SOFTWARE\\Bethesda Softworks\\Morrowind"}};
        EXPECT_EQ(registry.opened, asked);
        // The key must be closed on the error path as well as after a normal read.
        EXPECT_EQ(registry.openKeys, 0) << "key left open";
    }
}

TEST(GameFoldersTest, FoldersBelowTheDataFolder) {
    EXPECT_EQ(GameMeshesDir("C:\\Morrowind\\Data Files"), "C:\\Morrowind\\Data Files\\Meshes");
    // Unlike the Meshes folder, this one ends in a backslash, so a file name can be appended
    // directly and the result can stand as an entry of the search path.
    EXPECT_EQ(GameTexturesDir("C:\\Morrowind\\Data Files"), "C:\\Morrowind\\Data Files\\Textures\\");
    // After the data-type error the data folder stays empty.
    EXPECT_EQ(GameTexturesDir(""), "\\Textures\\");
}

const std::string kDataDir = "C:\\Morrowind\\Data Files";
const std::string kTextures = "C:\\Morrowind\\Data Files\\Textures\\";

// The CD path goes in as given, then again with "Data Files\\Textures\\" behind it, with a
// separator added only if it lacks one: "E:" gives "E:\\Data Files\\Textures\\", and so does
// "E:\\". Nothing is trimmed, quoted or left out, so an empty CD path gives an empty entry and a
// ";" inside it splits it.
TEST(GameFoldersTest, SearchPathAddsTheCdPathTwiceWhileTheSwitchIsOn) {
    const struct {
        bool on;
        std::string cd;
        std::string path;
    } cases[] = {
        {false, "E:\\", kTextures},
        {true, "E:\\", kTextures + ";E:\\;E:\\Data Files\\Textures\\"},
        {true, "E:", kTextures + ";E:;E:\\Data Files\\Textures\\"},
        {true, "D:\\TES CS", kTextures + ";D:\\TES CS;D:\\TES CS\\Data Files\\Textures\\"},
        {true, "", kTextures + ";;\\Data Files\\Textures\\"},
        {true, "E:\\a;F:\\b", kTextures + ";E:\\a;F:\\b;E:\\a;F:\\b\\Data Files\\Textures\\"},
        {true, " E:\\ ", kTextures + "; E:\\ ; E:\\ \\Data Files\\Textures\\"},
        // A "/" is a separator only where POSIX reads paths.
        {true, "/media/cd/", kTextures + ";/media/cd/;/media/cd/\\Data Files\\Textures\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cd);
        EXPECT_EQ(BuildTextureSearchPath(kDataDir, c.on, c.cd, WindowsPathStyle()), c.path);
    }
    EXPECT_EQ(BuildTextureSearchPath(kDataDir, true, "/media/cd/", PosixPathStyle()),
              kTextures + ";/media/cd/;/media/cd/Data Files\\Textures\\");
    // Only a whole character counts: 0x83 0x5C is no backslash.
    EXPECT_EQ(BuildTextureSearchPath("", true, "E:\\\x83\x5C", {false, IsLeadByteCodePage932}),
              "\\Textures\\;E:\\\x83\x5C;E:\\\x83\x5C\\Data Files\\Textures\\");
}

// Answers from a list of existing files and remembers every question.
class FakeFiles final : public FileServices {
  public:
    // Matched by exact text, so letter case and separators count here, unlike on a real Windows
    // drive.
    std::set<std::string> files;
    std::set<std::string> unreachable;  // asking raises
    std::vector<std::string> asked;

    // The question is recorded before the error is raised, so candidates that cannot be reached
    // still appear in asked.
    bool FileExists(const std::string& path) override {
        asked.push_back(path);
        if (unreachable.count(path) != 0) throw IoError(kErrorAccessDenied);
        return files.count(path) != 0;
    }
    // The remaining overrides only complete the interface; the search under test needs FileExists
    // alone.
    bool FolderExists(const std::string&) override { return false; }
    bool DeleteFile(const std::string&) override { return false; }
    bool CopyFileNoReplace(const std::string&, const std::string&) override { return false; }
    bool ForceDirectories(const std::string&) override { return false; }
};

TEST(GameFoldersTest, FindFileOnPathTriesEachCandidateInOrder) {
    const std::string t = kTextures;
    const struct {
        const char* what;
        std::string name;
        std::string cd;
        std::set<std::string> files;
        std::string found;
        std::vector<std::string> asked;
    } cases[] = {
        {"CD root, found nowhere",
         "tx.dds",
         "E:\\",
         {},
         "",
         {"tx.dds", t + "tx.dds", "E:\\tx.dds", "E:\\Data Files\\Textures\\tx.dds"}},
        {"CD root, found on the CD's textures",
         "tx.dds",
         "E:\\",
         {"E:\\Data Files\\Textures\\tx.dds"},
         "E:\\Data Files\\Textures\\tx.dds",
         {"tx.dds", t + "tx.dds", "E:\\tx.dds", "E:\\Data Files\\Textures\\tx.dds"}},
        {"drive letter only",
         "tx.dds",
         "E:",
         {},
         "",
         {"tx.dds", t + "tx.dds", "E:tx.dds", "E:\\Data Files\\Textures\\tx.dds"}},
        {"folder without trailing backslash",
         "tx.dds",
         "D:\\CD",
         {"D:\\CD\\tx.dds"},
         "D:\\CD\\tx.dds",
         {"tx.dds", t + "tx.dds", "D:\\CD\\tx.dds"}},
        {"empty CD path costs nothing",
         "tx.dds",
         "",
         {},
         "",
         {"tx.dds", t + "tx.dds", "\\Data Files\\Textures\\tx.dds"}},
        {"CD path with ;",
         "tx.dds",
         "E:\\a;F:\\b",
         {},
         "",
         {"tx.dds", t + "tx.dds", "E:\\a\\tx.dds", "F:\\b\\tx.dds", "E:\\a\\tx.dds",
          "F:\\b\\Data Files\\Textures\\tx.dds"}},
        {"name with a drive letter",
         "D:\\tx.dds",
         "E:\\",
         {t + "tx.dds", "E:\\tx.dds"},
         "",
         {"D:\\tx.dds", t + "D:\\tx.dds", "E:\\D:\\tx.dds", "E:\\Data Files\\Textures\\D:\\tx.dds"}},
        {"bare name found first", "tx.dds", "E:\\", {"tx.dds", t + "tx.dds"}, "tx.dds", {"tx.dds"}},
        {"game textures before the CD",
         "tx.dds",
         "E:\\",
         {t + "tx.dds", "E:\\tx.dds"},
         t + "tx.dds",
         {"tx.dds", t + "tx.dds"}},
        {"empty name", "", "E:\\", {}, "", {"", t, "E:\\", "E:\\Data Files\\Textures\\"}},
    };
    // "E:" is joined without a backslash, as "E:tx.dds", while "D:\\CD" gets one. The CD path
    // "E:\\a;F:\\b" splits at its semicolon in both places, so "E:\\a\\tx.dds" is asked for twice:
    // repeated entries are not removed. A name with a drive letter is appended whole and not cut
    // to its file name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeFiles files;
        files.files = c.files;
        // The path comes from the real function and not from a literal, so these rows also cover
        // how the two functions fit together.
        const std::string path = BuildTextureSearchPath(kDataDir, true, c.cd, WindowsPathStyle());
        EXPECT_EQ(FindFileOnPath(c.name, path, files, WindowsPathStyle()), c.found);
        // The list ends at the first hit, which proves that the search stops there. The bare name
        // is the first question in every row.
        EXPECT_EQ(files.asked, c.asked);
    }
}

TEST(GameFoldersTest, FindFileOnPathSkipsEmptyEntriesAndUnreachableCandidates) {
    FakeFiles files;
    files.unreachable = {"A\\tx.dds"};
    files.files = {"B\\tx.dds"};
    // Of ";;A;;B;" only A and B are asked about. The access error on A counts as a miss and must
    // not end the search or reach the caller.
    EXPECT_EQ(FindFileOnPath("tx.dds", ";;A;;B;", files, WindowsPathStyle()), "B\\tx.dds");
    EXPECT_EQ(files.asked, (std::vector<std::string>{"tx.dds", "A\\tx.dds", "B\\tx.dds"}));
    // The fake keeps adding to asked, so it is cleared before the second search. With an empty
    // path the bare name is still tried.
    files.asked.clear();
    EXPECT_EQ(FindFileOnPath("tx.dds", "", files, WindowsPathStyle()), "");
    EXPECT_EQ(files.asked, std::vector<std::string>{"tx.dds"});
}

TEST(GameFoldersTest, FindFileOnPathReadsDoubleByteEntriesWhole) {
    const PathStyle doubleByte{false, IsLeadByteCodePage932};
    FakeFiles files;
    // A second byte ";" does not end the entry; a second byte "\" does not end the folder.
    FindFileOnPath("tx.dds", "A\x81;B;C\x83\x5C", files, doubleByte);
    EXPECT_EQ(files.asked, (std::vector<std::string>{"tx.dds", "A\x81;B\\tx.dds", "C\x83\x5C\\tx.dds"}));
    files.asked.clear();
    // The same bytes under a style without lead bytes: now the ";" does split the entry, and the
    // final 0x5C is a backslash, so none is added before the name. A hex escape takes in all the
    // hex digits that follow it, so a name starting with a to f could not stand directly after
    // \x5C.
    FindFileOnPath("tx.dds", "A\x81;B;C\x83\x5C", files, WindowsPathStyle());
    EXPECT_EQ(files.asked,
              (std::vector<std::string>{"tx.dds", "A\x81\\tx.dds", "B\\tx.dds", "C\x83\x5Ctx.dds"}));
}

TEST(GameFoldersTest, FindFileOnPathOnTheRealFileSystem) {
    namespace fs = std::filesystem;
    test::TempDir dir;
    const std::string root = dir.Path().string();
    // A folder named like the texture is no match; the search goes on to the CD.
    fs::create_directories(dir.Path() / "Data Files" / "Textures" / "tx_a.dds");
    fs::create_directories(dir.Path() / "CD");
    test::WriteText(dir.Path() / "CD" / "tx_a.dds", "dds");
    const std::string path =
        BuildTextureSearchPath(root + "\\Data Files", true, root + "\\CD", NativePathStyle());
    // The result is the entry and the name joined with a backslash, on POSIX too, where such a
    // path is not a native one.
    EXPECT_EQ(FindFileOnPath("tx_a.dds", path, SystemFileServices()), root + "\\CD\\tx_a.dds");
    // A file of that name in the current folder wins, as the bare name.
    const fs::path saved = fs::current_path();
    // The current folder belongs to the whole process, so it is put back right after the search
    // and before the result is checked.
    fs::current_path(dir.Path() / "CD");
    const std::string found = FindFileOnPath("tx_a.dds", path, SystemFileServices());
    fs::current_path(saved);
    EXPECT_EQ(found, "tx_a.dds");
    EXPECT_EQ(FindFileOnPath("tx_b.dds", path, SystemFileServices()), "");
}

}  // namespace
}  // namespace velmora
