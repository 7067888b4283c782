// The file services and file access against Windows' own file system.
#include <windows.h>
// The interface's DeleteFile, not the Windows macro for DeleteFileA.
#undef DeleteFile

#include <gtest/gtest.h>

#include <functional>

#include "platform/Error.h"
#include "platform/File.h"
#include "platform/FileServices.h"
#include "support/IoErrorCode.h"
#include "support/TempDir.h"

namespace velmora {
namespace {

using test::IoErrorCodeOf;
using test::ReadText;
using test::TempDir;
using test::WriteText;

class FileServicesWin32Test : public ::testing::Test {
  protected:
    TempDir dir_;
    FileServices& services_ = SystemFileServices();
};

TEST_F(FileServicesWin32Test, OnlyRegularFilesExist) {
    WriteText(dir_.Path() / "a.dds", "x");
    std::filesystem::create_directory(dir_.Path() / "folder.dds");
    EXPECT_TRUE(services_.FileExists(dir_.File("a.dds")));
    EXPECT_TRUE(services_.FileExists(dir_.File("A.DDS")));  // Windows ignores letter case
    EXPECT_FALSE(services_.FileExists(dir_.File("folder.dds")));
    EXPECT_FALSE(services_.FileExists(dir_.File("missing.dds")));
    EXPECT_FALSE(services_.FileExists(""));
}

TEST_F(FileServicesWin32Test, CopyNeverReplacesAndLeavesNothingOnFailure) {
    WriteText(dir_.Path() / "source.tga", "texture bytes");
    WriteText(dir_.Path() / "taken.tga", "old");
    const std::string source = dir_.File("source.tga");

    EXPECT_TRUE(services_.CopyFileNoReplace(source, dir_.File("copy.tga")));
    EXPECT_EQ(ReadText(dir_.Path() / "copy.tga"), "texture bytes");

    EXPECT_FALSE(services_.CopyFileNoReplace(source, dir_.File("taken.tga")));
    // The service leaves the reason in the thread's last error, which the next Windows call may
    // overwrite, so it is read straight after the copy. Any tidying the service does has to
    // preserve it as well.
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_EQ(ReadText(dir_.Path() / "taken.tga"), "old");

    EXPECT_FALSE(services_.CopyFileNoReplace(dir_.File("missing.tga"), dir_.File("none.tga")));
    // A colon would make Windows write an alternate stream of a file "tx".
    EXPECT_FALSE(services_.CopyFileNoReplace(source, dir_.Path().string() + "\\tx:b.tga"));
    EXPECT_FALSE(services_.CopyFileNoReplace(source, dir_.File("no-folder\\c.tga")));
    // The list also shows that the name with a colon left no file "tx" behind: opening a stream
    // for creation makes its host file too, and that would appear here under its own name.
    EXPECT_EQ(test::ListFiles(dir_.Path()),
              (std::vector<std::string>{"copy.tga", "source.tga", "taken.tga"}));
}

TEST_F(FileServicesWin32Test, CopyOfAReadOnlySourceIsReadOnlyToo) {
    // Textures copied from a CD are read-only, and so are their copies.
    WriteText(dir_.Path() / "cd.tga", "texture bytes");
    ASSERT_TRUE(::SetFileAttributesA(dir_.File("cd.tga").c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(services_.CopyFileNoReplace(dir_.File("cd.tga"), dir_.File("copy.tga")));
    // For a missing file GetFileAttributesA returns a value with every bit set, which would pass
    // this check. The ASSERT on the copy and the content read below rule that out.
    EXPECT_NE(::GetFileAttributesA(dir_.File("copy.tga").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(ReadText(dir_.Path() / "copy.tga"), "texture bytes");
}

TEST_F(FileServicesWin32Test, DeleteRemovesFilesOnly) {
    WriteText(dir_.Path() / "temp.bmp", "x");
    WriteText(dir_.Path() / "kept.bmp", "x");
    std::filesystem::create_directory(dir_.Path() / "folder");
    // The attribute alone makes Windows refuse the delete. It is taken off again before the test
    // ends, so that it does not hinder the removal of the temporary folder.
    ASSERT_TRUE(::SetFileAttributesA(dir_.File("kept.bmp").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(services_.DeleteFile(dir_.File("temp.bmp")));
    EXPECT_FALSE(services_.DeleteFile(dir_.File("temp.bmp")));
    EXPECT_FALSE(services_.DeleteFile(dir_.File("kept.bmp")));
    EXPECT_FALSE(services_.DeleteFile(dir_.File("folder")));
    ::SetFileAttributesA(dir_.File("kept.bmp").c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(test::ListFiles(dir_.Path()), std::vector<std::string>{"kept.bmp"});
}

TEST_F(FileServicesWin32Test, ForceDirectoriesCreatesEveryMissingFolder) {
    WriteText(dir_.Path() / "file", "x");
    const std::string base = dir_.Path().string();
    struct Case {
        std::string path;
        // What ForceDirectories has to return. True means that the folder exists afterwards,
        // whether or not this call made it.
        bool created;
    };
    // The cases share one folder and run in order: the second finds what the first made, and "a"
    // is already there when the doubled separator is tried. For a base such as C:\Temp\x,
    // substr(0, 3) gives "C:\", which exists and has nothing above it to create.
    const Case cases[] = {
        {base + "\\Data Files\\Textures\\", true},
        {base + "\\Data Files\\Textures", true},  // already there
        {base + "\\a\\b\\c", true},
        {base + "\\a\\\\d", true},  // a doubled separator, as an install path ending in "\" gives
        {base + "\\file\\sub", false},
        {base + "\\bad?\\sub", false},
        {base + "\\e:f", false},
        {base.substr(0, 3), true},  // the drive root
    };
    for (const Case& c : cases) {
        EXPECT_EQ(services_.ForceDirectories(c.path), c.created) << c.path;
        if (c.created) {
            EXPECT_TRUE(std::filesystem::is_directory(c.path)) << c.path;
        }
    }
    // Windows reads "e:f" as the stream f of a file e, so an attempt could report failure and
    // still leave an entry "e" behind.
    EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "e"));
    EXPECT_THROW(services_.ForceDirectories(""), Error);
}

TEST_F(FileServicesWin32Test, TempPathIsTheSystemsEndingInABackslash) {
    char expected[MAX_PATH + 1] = {};
    // The buffer size is asked for in characters, which sizeof gives here because a char is one
    // byte.
    ASSERT_GT(::GetTempPathA(sizeof expected, expected), 0u);
    EXPECT_EQ(SystemTempPath(), expected);

    // GetTempPathA takes the folder from TMP; one longer than the 255 characters
    // asked for first is fetched whole.
    char saved[32768] = {};
    // An environment variable holds at most 32767 characters, so the buffer takes any value with
    // its closing null. A length of 0 means there was nothing to save; the last line then passes
    // nullptr, which removes TMP.
    const DWORD savedLength = ::GetEnvironmentVariableA("TMP", saved, sizeof saved);
    // 3 + 250 + 4 makes 257 characters, 258 with the separator: more than the 255 of the first
    // request, yet below MAX_PATH, which is 260. None of these folders has to exist, as
    // GetTempPathA does not check.
    const std::string longFolder = "C:\\" + std::string(250, 'a') + "\\bbb";
    for (const std::string& folder : {std::string("C:\\work"), std::string("C:\\work\\"), longFolder}) {
        ASSERT_TRUE(::SetEnvironmentVariableA("TMP", folder.c_str()));
        const std::string withSeparator = folder.back() == '\\' ? folder : folder + "\\";
        EXPECT_EQ(SystemTempPath(), withSeparator) << folder;
    }
    ::SetEnvironmentVariableA("TMP", savedLength > 0 ? saved : nullptr);
}

// Another program's handle on the file, with the sharing it chose.
class ForeignHandle {
  public:
    // OPEN_EXISTING neither creates nor empties the file, so trying an open leaves its content
    // alone. A refused open does not throw; it shows in IsOpen.
    ForeignHandle(const std::string& path, DWORD access, DWORD share)
        : handle_(::CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                nullptr)) {}
    ~ForeignHandle() {
        // A refused open has no handle to close. Making no call also leaves CreateFileA's last
        // error in place for a test that reads it after the temporary object is gone.
        if (IsOpen()) ::CloseHandle(handle_);
    }
    // A copy would close the same handle a second time.
    ForeignHandle(const ForeignHandle&) = delete;
    ForeignHandle& operator=(const ForeignHandle&) = delete;
    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }

  private:
    HANDLE handle_;
};

TEST_F(FileServicesWin32Test, SharingFollowsWhatEachOpenAllows) {
    WriteText(dir_.Path() / "mesh.nif", "content");
    const std::string path = dir_.File("mesh.nif");
    {
        // A program reading with deny-write keeps every writer out and the file whole.
        ForeignHandle reader(path, GENERIC_READ, FILE_SHARE_READ);
        ASSERT_TRUE(reader.IsOpen());
        EXPECT_EQ(IoErrorCodeOf([&] { File::CreateForWriting(path); }), kErrorSharingViolation);
        // The replacing writer is refused as it is constructed, before any content is handed to
        // it, so a user's work does not fail only at the end.
        EXPECT_EQ(IoErrorCodeOf([&] { ReplacingFileWriter writer(path); }), kErrorSharingViolation);
        EXPECT_NO_THROW(File::OpenForReading(path));
    }
    {
        // A program writing that lets others write too is still refused: our
        // writers share reading only.
        ForeignHandle writer(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
        ASSERT_TRUE(writer.IsOpen());
        EXPECT_EQ(IoErrorCodeOf([&] { File::CreateForWriting(path); }), kErrorSharingViolation);
    }
    // Opening for writing normally empties a file; the refused opens above must not have got that
    // far.
    EXPECT_EQ(ReadText(dir_.Path() / "mesh.nif"), "content");

    // While we write: readers that allow writing get in, everyone else not.
    File ours = File::CreateForWriting(path);
    // Windows checks sharing both ways: the newcomer has to allow the writing we already do, and
    // we have to allow what it asks for. The first open passes both checks, the second does not
    // allow our writing, and the third asks for write access, which we do not share. Each
    // temporary is closed at the end of its statement, so none affects the next.
    EXPECT_TRUE(ForeignHandle(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE).IsOpen());
    EXPECT_FALSE(ForeignHandle(path, GENERIC_READ, FILE_SHARE_READ).IsOpen());
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(ForeignHandle(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE).IsOpen());
}

TEST_F(FileServicesWin32Test, FailuresCarryWindowsCodesAndTexts) {
    WriteText(dir_.Path() / "held.nif", "x");
    WriteText(dir_.Path() / "readonly.nif", "x");
    ASSERT_TRUE(::SetFileAttributesA(dir_.File("readonly.nif").c_str(), FILE_ATTRIBUTE_READONLY));
    // Stays open through the whole table, as the case for a file held by a writer needs our own
    // handle to collide with. It is closed before the folder is listed.
    File held = File::CreateForWriting(dir_.File("held.nif"));
    struct Case {
        const char* what;
        std::function<void()> action;
        std::uint32_t code;
        // The message the user sees. A missing file, a missing folder and denied access have words
        // of their own; the sharing violation and the invalid name show the bare Windows code, as
        // in "I/O error 32" and "I/O error 123".
        const char* text;
    };
    const Case cases[] = {
        {"read a missing file", [&] { File::OpenForReading(dir_.File("missing.nif")); }, kErrorFileNotFound,
         "File not found"},
        {"read in a missing folder", [&] { File::OpenForReading(dir_.File("none\\m.nif")); },
         kErrorPathNotFound, "Path not found"},
        {"write in a missing folder", [&] { File::CreateForWriting(dir_.File("none\\m.nif")); },
         kErrorPathNotFound, "Path not found"},
        {"write a read-only file", [&] { File::CreateForWriting(dir_.File("readonly.nif")); },
         kErrorAccessDenied, "File access denied"},
        {"replace a read-only file", [&] { ReplacingFileWriter writer(dir_.File("readonly.nif")); },
         kErrorAccessDenied, "File access denied"},
        {"write a file held by a writer", [&] { File::CreateForWriting(dir_.File("held.nif")); },
         kErrorSharingViolation, "I/O error 32"},
        {"write a forbidden name", [&] { File::CreateForWriting(dir_.File("a|b.nif")); }, kErrorInvalidName,
         "I/O error 123"},
        {"write an alternate stream", [&] { File::CreateForWriting(dir_.Path().string() + "\\tx:b.nif"); },
         kErrorInvalidName, "I/O error 123"},
    };
    for (const Case& c : cases) {
        try {
            c.action();
            // Reached only if the action returned normally. An exception of another type is not
            // caught here and fails the test through the framework.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const IoError& error) {
            EXPECT_EQ(error.Code(), c.code) << c.what;
            EXPECT_STREQ(error.what(), c.text) << c.what;
        }
    }
    ::SetFileAttributesA(dir_.File("readonly.nif").c_str(), FILE_ATTRIBUTE_NORMAL);
    held.Close();
    // The refused writes left nothing: no "tx" from the stream name and no helper file from the
    // replacing writer.
    EXPECT_EQ(test::ListFiles(dir_.Path()), (std::vector<std::string>{"held.nif", "readonly.nif"}));
}

TEST_F(FileServicesWin32Test, ReplacedFileKeepsItsHiddenAttribute) {
    WriteText(dir_.Path() / "mesh.nif", "old");
    const std::string path = dir_.File("mesh.nif");
    ASSERT_TRUE(::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN));
    // The new content takes the old file's place at Commit. A freshly made file would not be
    // hidden, so the attribute has to be carried over from the file being replaced.
    ReplacingFileWriter writer(path);
    writer.WriteAll("new", 3);
    writer.Commit();
    EXPECT_EQ(ReadText(dir_.Path() / "mesh.nif"), "new");
    EXPECT_NE(::GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

// A viewer that keeps the mesh open without delete sharing blocks the replace:
// the user is told which file, the old one stays, and nothing is left beside it.
TEST_F(FileServicesWin32Test, AFileHeldWithoutDeleteSharingIsNotReplacedAndTheErrorNamesIt) {
    WriteText(dir_.Path() / "mesh.nif", "old");
    const std::string path = dir_.File("mesh.nif");
    // Unlike the deny-write reader in the sharing test, this handle allows writing, so the missing
    // delete sharing is what stands in the way: Windows needs it to move or replace a file that is
    // open.
    ForeignHandle viewer(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(viewer.IsOpen());
    std::string message;
    try {
        // The writer lives inside the try block, so when Commit throws it is destroyed before the
        // handler runs, and whatever it put beside the mesh must be gone by the time the folder is
        // listed.
        ReplacingFileWriter writer(path);
        writer.WriteAll("new", 3);
        writer.Commit();
    } catch (const Error& error) {
        message = error.what();
    }
    // Also fails when nothing was thrown, because message is then empty and cannot contain the
    // path.
    EXPECT_NE(message.find(path), std::string::npos) << message;
    EXPECT_EQ(ReadText(dir_.Path() / "mesh.nif"), "old");
    EXPECT_EQ(test::ListFiles(dir_.Path()), std::vector<std::string>{"mesh.nif"});
}

}  // namespace
}  // namespace velmora
