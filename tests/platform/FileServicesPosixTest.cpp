// What the POSIX file services add to make Windows paths work: drive letters
// through the Wine prefix, parts matched without regard to case, names Windows
// forbids refused, and a copy that leaves nothing on a full file system.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/Error.h"
#include "platform/File.h"
#include "platform/FileServices.h"
#include "platform/NativePath.h"
#include "support/FakeWinePrefix.h"
#include "support/FileSizeLimit.h"
#include "support/IoErrorCode.h"
#include "support/TempDir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::FakeWinePrefix;
using test::IoErrorCodeOf;
using test::TempDir;
using test::WriteText;

class CaseInsensitiveTest : public testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(dir_.Path() / "Data Files" / "Textures" / "Oak");
        WriteText(dir_.Path() / "Data Files" / "Textures" / "Tx_Oak_Lid.dds", "dds");
        WriteText(dir_.Path() / "Data Files" / "Textures" / "Oak" / "bark.TGA", "tga");
    }
    // Leads both the written and the expected path in the tests, so its own spelling has to come
    // through unchanged. It has no separator at the end; each case brings its own, as "\" or as
    // "/".
    std::string Root() const { return dir_.Path().string(); }

    TempDir dir_;
};

TEST_F(CaseInsensitiveTest, EachPartMatchesWithoutRegardToAsciiCase) {
    // The last two cases pin what is kept rather than tidied. A separator at the end stays, turned
    // into "/". "." and ".." stay as parts, so after "Textures/.." the second TEXTURES is matched
    // once more, in the parent folder.
    const struct {
        std::string written;
        std::string native;
    } cases[] = {
        {"\\Data Files\\Textures\\Tx_Oak_Lid.dds", "/Data Files/Textures/Tx_Oak_Lid.dds"},
        {"\\DATA FILES\\textures\\TX_OAK_LID.DDS", "/Data Files/Textures/Tx_Oak_Lid.dds"},
        {"/data files/TEXTURES/oak/BARK.tga", "/Data Files/Textures/Oak/bark.TGA"},
        // From the first part that matches nothing, the rest stays as written.
        {"\\data files\\TEXTURES\\new\\X.dds", "/Data Files/Textures/new/X.dds"},
        {"\\data files\\textures\\", "/Data Files/Textures/"},
        {"\\data files\\.\\textures\\..\\TEXTURES\\oak", "/Data Files/./Textures/../Textures/Oak"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(ToNativePath(Root() + c.written), Root() + c.native);
    }
    // The service gets the unconverted path and has to match it itself. OAK does match a name, but
    // that of a folder, so this false comes from the kind of entry and not from a failed match.
    EXPECT_TRUE(SystemFileServices().FileExists(Root() + "\\data files\\textures\\tx_oak_lid.DDS"));
    EXPECT_FALSE(SystemFileServices().FileExists(Root() + "\\data files\\textures\\OAK"));
}

// Needs a file system that tells case apart: only there can tx_oak_lid.dds stand beside the
// Tx_Oak_Lid.dds from SetUp, so that a search without regard to case has two candidates.
TEST_F(CaseInsensitiveTest, AnExactNameWinsOverOneThatDiffersInCase) {
    WriteText(dir_.Path() / "Data Files" / "Textures" / "tx_oak_lid.dds", "exact");
    EXPECT_EQ(ToNativePath(Root() + "\\Data Files\\Textures\\tx_oak_lid.dds"),
              Root() + "/Data Files/Textures/tx_oak_lid.dds");
}

// Opening for reading tries the path as written first and matches it part by
// part only when that finds nothing: the same file, or the same error, as
// opening what ToNativePath gives.
TEST_F(CaseInsensitiveTest, ReadingOpensWhatThePathNamesWithoutRegardToCase) {
    // Two files now differ only in case, with the contents "dds" and "exact", so the bytes read
    // show which one was opened. TX_OAK_LID.dds is the exact name of neither; its case expects
    // Tx_Oak_Lid.dds, which also comes first in byte order.
    WriteText(dir_.Path() / "Data Files" / "Textures" / "tx_oak_lid.dds", "exact");
    WriteText(dir_.Path() / "Data Files" / "Textures" / "Gone.dds", "not through a broken link");
    // The link's name is exact for the last case and its target is missing, while Gone.dds beside
    // it is a real file. The exact name has to win even so: going on to Gone.dds would return its
    // text instead of an error.
    fs::create_symlink(dir_.Path() / "nowhere.dds", dir_.Path() / "Data Files" / "Textures" / "gone.dds");
    const struct {
        std::string written;
        std::string content;  // empty: the open fails with code
        std::uint32_t code;
        // Differs from code only for the broken link: OpenForReading reports that nothing is
        // found, OpenRegularForReading that access is denied.
        std::uint32_t regularCode;  // where a regular file is asked for
    } cases[] = {
        {"\\Data Files\\Textures\\Tx_Oak_Lid.dds", "dds", 0, 0},
        {"\\Data Files\\Textures\\tx_oak_lid.dds", "exact", 0, 0},
        {"\\DATA FILES\\textures\\TX_OAK_LID.dds", "dds", 0, 0},
        {"/data files/TEXTURES/oak/BARK.tga", "tga", 0, 0},
        {"\\data files\\textures\\none.dds", "", kErrorFileNotFound, kErrorFileNotFound},
        {"\\data files\\none\\bark.tga", "", kErrorPathNotFound, kErrorPathNotFound},
        {"\\data files\\textures\\gone.dds", "", kErrorFileNotFound, kErrorAccessDenied},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        const std::string path = Root() + c.written;
        // Takes the File by value, so it is gone when the lambda returns. The 64 bytes hold more
        // than the longest text written here, and resize cuts the string to the count that Read
        // gave.
        const auto read = [](File file) {
            std::string bytes(64, '\0');
            bytes.resize(file.Read(bytes.data(), bytes.size()));
            return bytes;
        };
        // No file has the size -1, so the check at the end of the loop shows that OpenForReading
        // set it.
        std::int64_t size = -1;
        std::string content, regular;
        // When the open throws, the assignment is never reached and content stays empty, which is
        // what a failing case expects. IoErrorCodeOf gives 0 when nothing was thrown, so one table
        // serves both outcomes.
        EXPECT_EQ(IoErrorCodeOf([&] { content = read(File::OpenForReading(path, size)); }), c.code);
        EXPECT_EQ(IoErrorCodeOf([&] { regular = read(File::OpenRegularForReading(path)); }), c.regularCode);
        EXPECT_EQ(content, c.content);
        EXPECT_EQ(regular, c.regularCode == 0 ? c.content : "");
        if (c.code == 0) {
            EXPECT_EQ(size, static_cast<std::int64_t>(c.content.size()));
        }
    }
}

// The result stays relative: the current folder is searched for the matching names but not put in
// front of them.
TEST_F(CaseInsensitiveTest, RelativePathsMatchInTheCurrentFolder) {
    // The current folder belongs to the whole process, so it is put back before the check, and
    // later tests start where they would have without this one.
    const fs::path saved = fs::current_path();
    fs::current_path(dir_.Path());
    const std::string native = ToNativePath("data files\\textures\\tx_oak_lid.dds");
    fs::current_path(saved);
    EXPECT_EQ(native, "Data Files/Textures/Tx_Oak_Lid.dds");
}

TEST_F(CaseInsensitiveTest, CopyTreatsANameOfAnotherCaseAsTheSameFile) {
    // As on Windows: the new name differs only in case, so the file is present.
    EXPECT_FALSE(SystemFileServices().CopyFileNoReplace(Root() + "\\Data Files\\Textures\\Oak\\bark.TGA",
                                                        Root() + "\\Data Files\\Textures\\TX_OAK_LID.dds"));
    // The source holds "tga", so a destination that still reads "dds" was not written to.
    EXPECT_EQ(test::ReadText(dir_.Path() / "Data Files" / "Textures" / "Tx_Oak_Lid.dds"), "dds");
    // Here only the folders have a match. The copy has to land in the existing Oak, not in a
    // second folder "oak", while the new name Bark2.tga keeps the spelling asked for.
    EXPECT_TRUE(SystemFileServices().CopyFileNoReplace(Root() + "\\Data Files\\Textures\\Oak\\bark.TGA",
                                                       Root() + "\\data files\\textures\\oak\\Bark2.tga"));
    EXPECT_EQ(test::ReadText(dir_.Path() / "Data Files" / "Textures" / "Oak" / "Bark2.tga"), "tga");
}

TEST(NativePathTest, DriveLettersMapThroughTheWinePrefix) {
    FakeWinePrefix wine("cd");
    const std::string prefix = wine.Prefix().string();
    fs::create_directories(wine.Drive('c') / "Program Files" / "Morrowind");
    const struct {
        std::string written;
        std::string native;
    } cases[] = {
        {"C:\\Program Files\\Morrowind", prefix + "/dosdevices/c:/Program Files/Morrowind"},
        {"c:\\PROGRAM FILES\\morrowind\\Data Files",
         prefix + "/dosdevices/c:/Program Files/Morrowind/Data Files"},
        {"D:\\", prefix + "/dosdevices/d:/"},
        // A drive without a folder is taken from the drive's root.
        {"D:tx_a.dds", prefix + "/dosdevices/d:/tx_a.dds"},
        {"E:\\Data Files", prefix + "/dosdevices/e:/Data Files"},
    };
    // The mapping does not need the target to exist. Data Files is not there yet and keeps its
    // written form, and E:, where the test puts nothing, still gets its dosdevices path; only the
    // FileExists call on it further down returns false.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(ToNativePath(c.written), c.native);
    }
    WriteText(wine.Drive('d') / "tx_a.dds", "on the CD");
    EXPECT_TRUE(SystemFileServices().FileExists("d:\\TX_A.DDS"));
    EXPECT_TRUE(SystemFileServices().FileExists("D:tx_a.dds"));
    EXPECT_FALSE(SystemFileServices().FileExists("E:\\tx_a.dds"));
    // Creates the two missing folders below Morrowind through the drive link; the check looks for
    // them from the other side, in the folder that wine.Drive('c') names.
    EXPECT_TRUE(
        SystemFileServices().ForceDirectories("C:\\Program Files\\Morrowind\\Data Files\\Textures\\"));
    EXPECT_TRUE(
        fs::is_directory(wine.Drive('c') / "Program Files" / "Morrowind" / "Data Files" / "Textures"));
}

// What Wine's programs call a POSIX path: the drive whose link is the longest
// leading part of it, else Z:.
TEST(NativePathTest, PosixPathsGetTheWineDriveThatLeadsToThem) {
    FakeWinePrefix wine("cd");
    fs::create_directories(wine.Drive('c') / "Games" / "Morrowind");
    // G: lies inside C:, so a path under Games can be reached by G:, C: and Z:, and the longest
    // link has to win. Y: leads to a folder that does not exist and must not upset the search.
    fs::create_directory_symlink(wine.Drive('c') / "Games", wine.Prefix() / "dosdevices" / "g:");
    fs::create_directory_symlink("/", wine.Prefix() / "dosdevices" / "z:");
    fs::create_directory_symlink("/nowhere", wine.Prefix() / "dosdevices" / "y:");
    const std::string c = wine.Drive('c').string();
    // A link leads to a path only by whole names: Games2 begins with the letters of Games, yet it
    // gets C: and not G:. The linked folder itself becomes the drive's root, "G:\". A path that
    // already has a drive letter, a bare name and the empty string come back unchanged.
    const struct {
        std::string path;
        std::string windows;
    } cases[] = {
        {c + "/Games/Morrowind/Data Files\\Textures\\tx.dds", "G:\\Morrowind\\Data Files\\Textures\\tx.dds"},
        {c + "/Games", "G:\\"},
        {c + "/Games2/x.nif", "C:\\Games2\\x.nif"},
        {wine.Drive('d').string() + "/cd.nif", "D:\\cd.nif"},
        {"/home/me/100% mods/x.nif", "Z:\\home\\me\\100% mods\\x.nif"},
        {"/", "Z:\\"},
        {"D:\\Games\\x.nif", "D:\\Games\\x.nif"},
        {"tx_iron_band.dds", "tx_iron_band.dds"},
        {"", ""},
    };
    for (const auto& entry : cases) EXPECT_EQ(ToWindowsPath(entry.path), entry.windows) << entry.path;
    // The test creates no folder "none", so there are no links to compare with and even a path in
    // the C: folder falls back to Z:. A path /tmp/w/Games/x.nif would become Z:\tmp\w\Games\x.nif.
    test::ScopedEnvironment nowhere("WINEPREFIX", wine.Root().string() + "/none");
    std::string expected = "Z:" + c + "/Games/x.nif";
    std::replace(expected.begin(), expected.end(), '/', '\\');
    EXPECT_EQ(ToWindowsPath(c + "/Games/x.nif"), expected);
}

TEST(NativePathTest, WinePrefixDefaultsToDotWineInHome) {
    TempDir home;
    test::ScopedEnvironment homeVariable("HOME", home.Path().string());
    // A WINEPREFIX set on the machine that runs the test would decide the result instead of HOME,
    // so it is taken out of the environment for the length of the test.
    test::ScopedEnvironment prefix("WINEPREFIX", std::nullopt);
    EXPECT_EQ(ToNativePath("C:\\windows"), home.Path().string() + "/.wine/dosdevices/c:/windows");
}

TEST(NativePathTest, NamesWindowsForbidsCannotBeCreated) {
    TempDir dir;
    const std::string folder = dir.Path().string() + "\\";
    WriteText(dir.Path() / "src.dds", "dds");
    // Besides the seven marks < > : " | ? * the last two names hold control characters, a tab and
    // 0x1F. POSIX file systems commonly accept all of these, so the refusal has to come from our
    // own check, before a file is created. The folder in front keeps the colon of "a:b.dds" from
    // being read as a drive's.
    const std::vector<std::string> names = {"a<b.dds", "a>b.dds", "a:b.dds",  "a\"b.dds", "a|b.dds",
                                            "a?b.dds", "a*b.dds", "a\tb.dds", "a\x1f.dds"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(IoErrorCodeOf([&] { ToNativePathForCreate(folder + name); }), kErrorInvalidName);
        // The same names reach the copy, which reports the refusal as false rather than as an
        // exception.
        EXPECT_FALSE(SystemFileServices().CopyFileNoReplace(folder + "src.dds", folder + name));
    }
    EXPECT_EQ(test::ListFiles(dir.Path()), std::vector<std::string>{"src.dds"});
    // Only the name is tested: a drive's colon and the folders above are no part of it.
    FakeWinePrefix wine;
    EXPECT_EQ(IoErrorCodeOf([] { ToNativePathForCreate("C:tx_a.dds"); }), 0u);
    EXPECT_EQ(IoErrorCodeOf([] { ToNativePathForCreate("C:\\Data Files\\tx_a.dds"); }), 0u);
    // Bytes from 0x80 up are allowed. Where char is signed they are negative, so a test for
    // control characters below 0x20 has to compare them as unsigned.
    EXPECT_EQ(IoErrorCodeOf([&] { ToNativePathForCreate(folder + "a\xE9\xFF.dds"); }), 0u);
    // Only "C:" is taken off before the name is tested, so the "?" behind it is still found.
    EXPECT_EQ(IoErrorCodeOf([] { ToNativePathForCreate("C:a?.dds"); }), kErrorInvalidName);
}

TEST(FileServicesPosixTest, DeleteFileRefusesAReadOnlyFileAsWindowsDoes) {
    TempDir dir;
    WriteText(dir.Path() / "temp.bmp", "BM");
    // On POSIX the right to delete comes from the folder, not from the file, so a plain unlink
    // would remove this file although nobody may write to it. The service has to look at the
    // file's own permissions first.
    fs::permissions(dir.Path() / "temp.bmp",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_FALSE(SystemFileServices().DeleteFile(dir.File("temp.bmp")));
    EXPECT_TRUE(fs::exists(dir.Path() / "temp.bmp"));
}

TEST(FileServicesPosixTest, CopyKeepsTheSourcesLastWriteTime) {
    TempDir dir;
    WriteText(dir.Path() / "a.tga", "tga");
    // 400 days back, so the time a copy would get by being written now cannot pass for it. The
    // comparison below is exact, with no rounding to whole seconds allowed.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    fs::last_write_time(dir.Path() / "a.tga", old);
    ASSERT_TRUE(SystemFileServices().CopyFileNoReplace(dir.File("a.tga"), dir.File("b.tga")));
    EXPECT_EQ(fs::last_write_time(dir.Path() / "b.tga"), old);
}

TEST(FileServicesPosixTest, CopyLeavesNothingBehindOnAFullFileSystem) {
    TempDir dir;
    // 300000 bytes against a limit of 100000: the write fails part way, when the destination
    // already exists and holds data, so the copy has to remove it again.
    test::WriteBytes(dir.Path() / "big.tga", std::vector<unsigned char>(300000, 0x5A));

    // Starts as true, so the false expected below can only come from the copy itself.
    bool copied = true;
    {
        // The limit stands in for a full disk and ends with this block, before the folder is
        // listed and results are reported. Where it cannot be set the test stops, since the copy
        // would then simply succeed.
        test::ScopedFileSizeLimit limit(100000);
        ASSERT_TRUE(limit.Active());
        copied = SystemFileServices().CopyFileNoReplace(dir.File("big.tga"), dir.File("copy.tga"));
    }

    EXPECT_FALSE(copied);
    EXPECT_EQ(test::ListFiles(dir.Path()), std::vector<std::string>{"big.tga"});
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// Windows' CopyFile carries the read-only attribute over, so a texture copied from
// a CD stays read-only here too.
TEST(ReadOnlyCopyTest, CopyOfAReadOnlySourceIsReadOnlyToo) {
    test::TempDir dir;
    test::WriteText(dir.Path() / "cd.tga", "texture bytes");
    std::filesystem::permissions(dir.Path() / "cd.tga",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    ASSERT_TRUE(SystemFileServices().CopyFileNoReplace(dir.File("cd.tga"), dir.File("copy.tga")));
    const auto perms = std::filesystem::status(dir.Path() / "copy.tga").permissions();
    // Takes the three read bits away and expects nothing to be left. A copy with mode 0440 gives
    // 0; one with 0640 leaves 0200, the owner's write bit, and fails.
    EXPECT_EQ(perms & std::filesystem::perms::all & ~std::filesystem::perms::others_read &
                  ~std::filesystem::perms::owner_read & ~std::filesystem::perms::group_read,
              std::filesystem::perms::none);
    EXPECT_EQ(test::ReadText(dir.Path() / "copy.tga"), "texture bytes");

    // The counterpart: a writable source must give a writable copy, so making every copy read-only
    // would not pass.
    test::WriteText(dir.Path() / "plain.tga", "x");
    ASSERT_TRUE(SystemFileServices().CopyFileNoReplace(dir.File("plain.tga"), dir.File("plain-copy.tga")));
    EXPECT_NE(std::filesystem::status(dir.Path() / "plain-copy.tga").permissions() &
                  std::filesystem::perms::owner_write,
              std::filesystem::perms::none);
}

}  // namespace
}  // namespace velmora
