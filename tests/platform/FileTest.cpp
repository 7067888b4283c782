/*
 * Checks file handles and two whole-file writers against real files, each test in its own
 * temporary folder. A call expected to fail runs inside a lambda handed to IoErrorCodeOf, and the
 * code it yields is compared with a named error or with 0, which stands for no error. The file
 * content and the folder listing are then read back, so a call that reports the right error but
 * still changes something on disk is caught too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <vector>

#include "platform/Error.h"
#include "platform/File.h"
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
    // The handle stays open until Close below, and the three checks in between depend on that.
    ASSERT_EQ(writer.Write("abc", 3), 3u);
    // Creating empties a file, so a refusal that came too late would lose "abc". The three bytes
    // read further down show it is still there.
    EXPECT_EQ(IoErrorCodeOf([&] { File::CreateForWriting(path); }), kErrorSharingViolation);
    // The refusal is expected from the constructor, before there is any content to write.
    EXPECT_EQ(IoErrorCodeOf([&] { ReplacingFileWriter replace(path); }), kErrorSharingViolation);
    File reader = File::OpenForReading(path);
    char buffer[8] = {};
    // Asking for 8 bytes of a 3-byte file yields 3 and no error. The writer is still open, so its
    // bytes must be readable without waiting for Close.
    EXPECT_EQ(reader.Read(buffer, sizeof buffer), 3u);
    writer.Close();
    EXPECT_NO_THROW(File::CreateForWriting(path));
}

TEST(FileTest, CreatingEmptiesAnExistingFile) {
    TempDir dir;
    test::WriteText(dir.Path() / "a.txt", "old content");
    File file = File::CreateForWriting(dir.File("a.txt"));
    // The file is empty as soon as it is opened. Were it not, writing "new" over "old content"
    // would leave "new content".
    EXPECT_EQ(file.Size(), 0);
    EXPECT_EQ(file.Write("new", 3), 3u);
    file.Close();
    EXPECT_EQ(test::ReadText(dir.Path() / "a.txt"), "new");
}

TEST(FileTest, ReplacingWriterWithoutCommitLeavesTargetAndNoTemporaryFile) {
    TempDir dir;
    test::WriteText(dir.Path() / "t.nif", "old");
    {
        // The writer goes out of scope without Commit, so its destructor has to drop what was
        // written.
        ReplacingFileWriter writer(dir.File("t.nif"));
        writer.WriteAll("new content", 11);
    }
    EXPECT_EQ(test::ReadText(dir.Path() / "t.nif"), "old");
    // Comparing the whole listing, not just the target, is what reveals a temporary file left
    // behind.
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

TEST(FileTest, NewFileRefusesWhateverStandsAtThePathAndLeavesItUntouched) {
    TempDir dir;
    const auto at = [&](const char* name) { return dir.Path() / name; };
    test::WriteText(at("existing.dds"), "old");
    test::WriteText(at("writeonly.dds"), "old");
    // With write permission alone the file cannot be opened for reading, so the refusal must not
    // rest on a trial read.
    std::filesystem::permissions(at("writeonly.dds"), std::filesystem::perms::owner_write);
    std::filesystem::create_directory(at("folder.dds"));
    std::vector<const char*> names = {"existing.dds", "writeonly.dds", "folder.dds"};
    // Creating links can fail for lack of rights or support. The two names are added after both
    // links exist, so otherwise the loop runs with the three plain entries.
    try {
        // The link's target does not exist, so a check that follows links would find the path
        // free.
        std::filesystem::create_symlink(at("nowhere.dds"), at("dangling.dds"));
        std::filesystem::create_symlink(at("existing.dds"), at("link.dds"));
        names.insert(names.end(), {"dangling.dds", "link.dds"});
    } catch (const std::filesystem::filesystem_error&) {
        // no symbolic links here
    }
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // The code may differ between a file, a folder and a link, so any error will do here. The
        // exact code is checked for the plain file at the end.
        EXPECT_NE(IoErrorCodeOf([&] { File::CreateNew(dir.File(name)); }), 0u);
        EXPECT_NE(IoErrorCodeOf([&] { WriteNewFile(dir.File(name), "new", 3); }), 0u);
    }
    // Creating through the dangling link would have made this file.
    EXPECT_FALSE(std::filesystem::exists(at("nowhere.dds")));
    // Read permission has to come back before the content can be compared.
    std::filesystem::permissions(at("writeonly.dds"), std::filesystem::perms::owner_all);
    EXPECT_EQ(test::ReadText(at("existing.dds")), "old");
    EXPECT_EQ(test::ReadText(at("writeonly.dds")), "old");
    EXPECT_EQ(IoErrorCodeOf([&] { File::CreateNew(dir.File("existing.dds")); }), kErrorFileExists);
}

TEST(FileTest, NewFileIsWrittenWholeAndHeldAgainstOtherWriters) {
    TempDir dir;
    const std::string path = dir.File("new.bmp");
    File file = File::CreateNew(path);
    EXPECT_EQ(IoErrorCodeOf([&] { File::CreateForWriting(path); }), kErrorSharingViolation);
    file.Close();
    // WriteNewFile refuses an existing path, so the name must be free again.
    std::filesystem::remove(path);
    // The length is passed separately because the content holds a zero byte, at which a C string
    // would end.
    WriteNewFile(path, "BM\0\1", 4);
    EXPECT_EQ(test::ReadBytes(path), (std::vector<unsigned char>{'B', 'M', 0, 1}));
    EXPECT_EQ(IoErrorCodeOf([&] { WriteNewFile(dir.File("missing\\new.bmp"), "x", 1); }), kErrorPathNotFound);
    // The failed write must leave neither the file nor the folder "missing".
    EXPECT_EQ(test::ListFiles(dir.Path()), std::vector<std::string>{"new.bmp"});
}

// More parts than one scattered read of the system takes (1024 on Linux), some of
// them empty, laid out in memory in the reverse order of the file.
TEST(FileTest, ReadAtFillsThePartsInTurnUpToTheEndOfTheFile) {
    TempDir dir;
    std::vector<unsigned char> content(5000);
    // 7 and 251 share no factor, so the values repeat only every 251 bytes and a part filled from
    // a slightly wrong position shows up.
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<unsigned char>(i * 7 % 251);
    test::WriteBytes(dir.Path() / "rows.tga", content);
    File file = File::OpenForReading(dir.File("rows.tga"));

    constexpr std::size_t kParts = 3000;
    std::vector<unsigned char> memory;
    // Sizes run 0, 1, 2 over and over: 1000 parts of each, 3000 bytes in all.
    for (std::size_t i = 0; i < kParts; ++i) memory.resize(memory.size() + i % 3);
    struct Case {
        std::int64_t offset;
        std::size_t read;
    };
    const std::size_t total = memory.size();
    // From 100 all 3000 bytes fit. From 4000 only 1000 are left of the 5000. At the end and beyond
    // it the count is 0, not an error.
    for (const Case c : {Case{100, total}, Case{4000, 1000}, Case{5000, 0}, Case{7000, 0}}) {
        SCOPED_TRACE(c.offset);
        std::fill(memory.begin(), memory.end(), 0xEE);
        std::vector<std::span<unsigned char>> parts;
        std::size_t end = memory.size();
        for (std::size_t i = 0; i < kParts; ++i) {
            // Parts are handed out from the back: part 1 is the last byte of the memory, part 2
            // the two bytes before it. Filling the memory straight through would therefore fail.
            end -= i % 3;
            parts.emplace_back(memory.data() + end, i % 3);
        }
        ASSERT_EQ(file.ReadAt(c.offset, parts), c.read);
        std::size_t at = static_cast<std::size_t>(c.offset), done = 0;
        for (const std::span<unsigned char> part : parts) {
            for (const unsigned char byte : part) {
                // Bytes past the count must still hold the filler. content[at] is looked up only
                // below the count, so at may run past the end of content.
                ASSERT_EQ(byte, done < c.read ? content[at] : 0xEE) << "byte " << done;
                ++at, ++done;
            }
        }
    }
    // Read goes on from wherever it is put.
    file.Seek(10);
    unsigned char two[2] = {};
    ASSERT_EQ(file.Read(two, 2), 2u);
    EXPECT_EQ(two[1], content[11]);
}

}  // namespace
}  // namespace velmora
