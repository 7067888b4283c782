/*
 * Exercises the file services and path helpers with paths joined by "\", while the tests prepare
 * and inspect the same folder through std::filesystem and the test helpers. A typical test builds
 * a small tree in the fixture's temporary folder, calls a service and then looks at the disk, so
 * that a return value is not taken on its word. The services answer an expected failure with
 * false; an empty path given to ForceDirectories throws instead. The test for the current folder
 * changes state of the whole process and has to put it back at its end.
 */
#include <gtest/gtest.h>

#include "platform/Error.h"
#include "platform/FileServices.h"
#include "platform/Folders.h"
#include "platform/NativePath.h"
#include "platform/PathRules.h"
#include "support/TempDir.h"

namespace velmora {
namespace {

using test::ReadText;
using test::TempDir;
using test::WriteText;

class FileServicesTest : public testing::Test {
  protected:
    // Paths composed the way the program composes them, with "\".
    std::string Path(const std::string& relative) const { return dir_.Path().string() + "\\" + relative; }

    TempDir dir_;
    FileServices& files_ = SystemFileServices();
};

// A drive or network path is complete as given; a relative one is joined to the
// current folder, where the file it names is then found.
TEST_F(FileServicesTest, FullPathKeepsFullPathsAndCompletesRelativeOnes) {
    for (const std::string full : {"C:\\Games\\Morrowind\\a.nif", "\\\\server\\share\\a.nif"})
        EXPECT_EQ(FullPath(full), full);
    EXPECT_EQ(FullPath(""), "");
    const std::string relative = "velmora-full-path-test.nif";
    const std::string completed = FullPath(relative);
    EXPECT_TRUE(IsFullPath(completed, NativePathStyle())) << completed;
    // Guards the subtractions below: sizes are unsigned, so a result shorter than the name would
    // wrap around. The 1 is for the separator, and being greater still leaves at least one
    // character of folder.
    ASSERT_GT(completed.size(), relative.size() + 1);
    EXPECT_EQ(completed.substr(completed.size() - relative.size()), relative);
    EXPECT_TRUE(EndsWithSeparator(completed.substr(0, completed.size() - relative.size()), NativePathStyle()))
        << "joined to the current folder with a separator: " << completed;
}

// The folder of a file chosen in a dialog becomes the current one, where bare
// texture names are looked up first.
TEST_F(FileServicesTest, TheFolderOfAChosenFileBecomesCurrent) {
    namespace fs = std::filesystem;
    // Kept to be restored in the last line, since the current folder is shared by all tests in the
    // process.
    const fs::path start = fs::current_path();
    fs::create_directory(dir_.Path() / "Meshes");
    const fs::path meshes = dir_.Path() / "Meshes";
    SetCurrentFolderOf((meshes / "a.nif").string());
    // Compares the folders themselves and not their spelling, because current_path may come back
    // with links resolved. Neither a.nif nor d.nif further down is ever created: only the folder
    // part of the name counts.
    EXPECT_TRUE(fs::equivalent(fs::current_path(), meshes));
    // A bare name and a folder that cannot be entered leave it as it is.
    SetCurrentFolderOf("b.nif");
    EXPECT_TRUE(fs::equivalent(fs::current_path(), meshes));
    SetCurrentFolderOf((dir_.Path() / "missing" / "c.nif").string());
    EXPECT_TRUE(fs::equivalent(fs::current_path(), meshes));
    SetCurrentFolderOf((dir_.Path() / "d.nif").string());
    EXPECT_TRUE(fs::equivalent(fs::current_path(), dir_.Path()));
    fs::current_path(start);
}

TEST_F(FileServicesTest, FileExistsCountsRegularFilesOnly) {
    WriteText(dir_.Path() / "tx_a.dds", "dds");
    // Named like a texture, so that the name alone cannot decide the answer.
    std::filesystem::create_directory(dir_.Path() / "tx_b.dds");
    EXPECT_TRUE(files_.FileExists(Path("tx_a.dds")));
    EXPECT_FALSE(files_.FileExists(Path("tx_b.dds")));
    EXPECT_FALSE(files_.FileExists(Path("tx_c.dds")));
    EXPECT_FALSE(files_.FileExists(Path("missing\\tx_a.dds")));
    EXPECT_FALSE(files_.FileExists(""));
}

TEST_F(FileServicesTest, FolderExistsCountsFoldersOnly) {
    WriteText(dir_.Path() / "tx_a.dds", "dds");
    std::filesystem::create_directories(dir_.Path() / "Data Files" / "Textures");
    EXPECT_TRUE(files_.FolderExists(Path("Data Files")));
    EXPECT_TRUE(files_.FolderExists(Path("Data Files\\Textures\\")));
    EXPECT_FALSE(files_.FolderExists(Path("tx_a.dds")));
    EXPECT_FALSE(files_.FolderExists(Path("Data Files\\Meshes")));
    EXPECT_FALSE(files_.FolderExists(""));
}

TEST_F(FileServicesTest, DeleteFileRemovesAFileButNoFolder) {
    WriteText(dir_.Path() / "temp.bmp", "BM");
    std::filesystem::create_directory(dir_.Path() / "folder");
    EXPECT_TRUE(files_.DeleteFile(Path("temp.bmp")));
    EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "temp.bmp"));
    EXPECT_FALSE(files_.DeleteFile(Path("temp.bmp")));
    // The folder is empty, so a general remove such as std::filesystem::remove would delete it;
    // the service has to refuse it for being a folder.
    EXPECT_FALSE(files_.DeleteFile(Path("folder")));
    EXPECT_TRUE(std::filesystem::is_directory(dir_.Path() / "folder"));
}

TEST_F(FileServicesTest, CopyFileNoReplaceCopiesEveryByte) {
    // Larger than one copy block, with every byte value.
    std::vector<unsigned char> bytes(200000);
    // As 7 is odd, each full run of 256 bytes holds every value once, and i / 256 moves the
    // pattern on by one per run: byte 0 is 0, byte 256 is 1792 + 1, which is 1 modulo 256.
    // Neighbouring runs therefore differ, and one that is dropped or repeated shows.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7 + i / 256);
    test::WriteBytes(dir_.Path() / "source.tga", bytes);
    EXPECT_TRUE(files_.CopyFileNoReplace(Path("source.tga"), Path("dest.tga")));
    EXPECT_EQ(test::ReadBytes(dir_.Path() / "dest.tga"), bytes);
}

TEST_F(FileServicesTest, CopyFileNoReplaceNeverTouchesAnExistingDestination) {
    WriteText(dir_.Path() / "source.tga", "new");
    WriteText(dir_.Path() / "dest.tga", "old content");
    EXPECT_FALSE(files_.CopyFileNoReplace(Path("source.tga"), Path("dest.tga")));
    EXPECT_EQ(ReadText(dir_.Path() / "dest.tga"), "old content");
    std::filesystem::create_directory(dir_.Path() / "folder.tga");
    EXPECT_FALSE(files_.CopyFileNoReplace(Path("source.tga"), Path("folder.tga")));
    EXPECT_EQ(test::ListFiles(dir_.Path()), (std::vector<std::string>{"dest.tga", "source.tga"}));
}

TEST_F(FileServicesTest, FailedCopyLeavesNothingBehind) {
    std::filesystem::create_directory(dir_.Path() / "folder");
    EXPECT_FALSE(files_.CopyFileNoReplace(Path("missing.tga"), Path("dest.tga")));
    // POSIX lets a folder be opened for reading and fails only at the read, so this failure may
    // come late; even then no dest.tga may remain.
    EXPECT_FALSE(files_.CopyFileNoReplace(Path("folder"), Path("dest.tga")));
    WriteText(dir_.Path() / "source.tga", "abc");
    // The copy does not create the destination's folder; that is left to ForceDirectories.
    EXPECT_FALSE(files_.CopyFileNoReplace(Path("source.tga"), Path("missing\\dest.tga")));
    EXPECT_EQ(test::ListFiles(dir_.Path()), std::vector<std::string>{"source.tga"});
}

TEST_F(FileServicesTest, ForceDirectoriesCreatesEveryMissingFolder) {
    EXPECT_TRUE(files_.ForceDirectories(Path("Data Files\\Textures\\")));
    EXPECT_TRUE(std::filesystem::is_directory(dir_.Path() / "Data Files" / "Textures"));
    // A folder that is already there counts as success, with or without the separator at the end.
    EXPECT_TRUE(files_.ForceDirectories(Path("Data Files\\Textures")));
    EXPECT_TRUE(files_.ForceDirectories(Path("Data Files\\Textures\\oak")));
    EXPECT_TRUE(std::filesystem::is_directory(dir_.Path() / "Data Files" / "Textures" / "oak"));
}

TEST_F(FileServicesTest, ForceDirectoriesFailsWhereAFileStandsInTheWay) {
    WriteText(dir_.Path() / "Data Files", "a file");
    // First the file stands where a parent folder is needed, then it has the very name asked for.
    // In the second case something exists at the path, but not a folder, so the answer is still
    // false.
    EXPECT_FALSE(files_.ForceDirectories(Path("Data Files\\Textures\\")));
    EXPECT_FALSE(files_.ForceDirectories(Path("Data Files")));
    EXPECT_THROW((void)files_.ForceDirectories(""), Error);
}

TEST(SystemTempPathTest, EndsInASeparator) {
    const std::string path = SystemTempPath();
    // Stops here on an empty path, because back() on an empty string is undefined.
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(path.back() == '\\' || path.back() == '/') << path;
}

}  // namespace
}  // namespace velmora
