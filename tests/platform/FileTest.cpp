#include "platform/File.h"

#include <gtest/gtest.h>

#include "platform/Error.h"
#include "support/IoErrorCode.h"
#include "support/TempDir.h"

namespace velmora {
namespace {

using test::IoErrorCodeOf;
using test::TempDir;

TEST(FileTest, FileOpenForWritingDeniesOtherWritersButNotReaders) {
    TempDir dir;
    const std::string path = dir.File("held.log");
    File writer = File::CreateForWriting(path);
    ASSERT_EQ(writer.Write("abc", 3), 3u);
    EXPECT_EQ(IoErrorCodeOf([&] { File::CreateForWriting(path); }), kErrorSharingViolation);
    EXPECT_EQ(IoErrorCodeOf([&] { ReplacingFileWriter replace(path); }), kErrorSharingViolation);
    File reader = File::OpenForReading(path);
    char buffer[8] = {};
    EXPECT_EQ(reader.Read(buffer, sizeof buffer), 3u);
    writer.Close();
    EXPECT_NO_THROW(File::CreateForWriting(path));
}

TEST(FileTest, CreatingEmptiesAnExistingFile) {
    TempDir dir;
    test::WriteText(dir.Path() / "a.txt", "old content");
    File file = File::CreateForWriting(dir.File("a.txt"));
    EXPECT_EQ(file.Size(), 0);
    file.Write("new", 3);
    file.Close();
    EXPECT_EQ(test::ReadText(dir.Path() / "a.txt"), "new");
}

TEST(FileTest, ReplacingWriterWithoutCommitLeavesTargetAndNoTemporaryFile) {
    TempDir dir;
    test::WriteText(dir.Path() / "t.nif", "old");
    {
        ReplacingFileWriter writer(dir.File("t.nif"));
        writer.WriteAll("new content", 11);
    }
    EXPECT_EQ(test::ReadText(dir.Path() / "t.nif"), "old");
    EXPECT_EQ(test::ListFiles(dir.Path()), std::vector<std::string>{"t.nif"});
    {
        ReplacingFileWriter writer(dir.File("t.nif"));
        writer.WriteAll("new content", 11);
        writer.Commit();
    }
    EXPECT_EQ(test::ReadText(dir.Path() / "t.nif"), "new content");
    EXPECT_EQ(test::ListFiles(dir.Path()), std::vector<std::string>{"t.nif"});
}

TEST(FileTest, FolderIsNoFileToReadOrWrite) {
    TempDir dir;
    std::filesystem::create_directory(dir.Path() / "sub");
    EXPECT_EQ(IoErrorCodeOf([&] { File::OpenForReading(dir.File("sub")); }), kErrorAccessDenied);
    EXPECT_EQ(IoErrorCodeOf([&] { File::CreateForWriting(dir.File("sub")); }), kErrorAccessDenied);
    EXPECT_EQ(IoErrorCodeOf([&] { ReplacingFileWriter writer(dir.File("sub")); }), kErrorAccessDenied);
}

}  // namespace
}  // namespace velmora
