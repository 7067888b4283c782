// What the POSIX files add to Windows' behaviour: a pipe or device where a file
// is expected is refused without waiting on it, a replaced file keeps what the
// user set on it, and the preview's folder is private to the user.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "platform/Error.h"
#include "platform/File.h"
#include "platform/FileServices.h"
#include "support/FakeWinePrefix.h"
#include "support/IoErrorCode.h"
#include "support/TempDir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::IoErrorCodeOf;
using test::ScopedEnvironment;
using test::TempDir;

// The error code of action, which must not wait: a call still blocked after a few
// seconds fails the test and is let go by opening the pipe's other end.
std::uint32_t CodeWithoutWaiting(const std::function<void()>& action, const fs::path& fifo) {
    // The action runs on a thread of its own, so that the wait below can give up on it. The
    // future's destructor would still join that thread, so a blocked call has to be let go before
    // returning.
    auto done = std::async(std::launch::async, [&] { return IoErrorCodeOf(action); });
    if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return done.get();
    ADD_FAILURE() << "still waiting on " << fifo;
    // The order matters: a non-blocking open for reading succeeds at once and frees a blocked
    // writer. The non-blocking open for writing would fail with ENXIO if no reader had the pipe
    // open.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    done.wait();
    if (reader >= 0) ::close(reader);
    if (writer >= 0) ::close(writer);
    return done.get();
}

TEST(FilePosixTest, APipeOrDeviceIsNoFileToWriteOrRead) {
    TempDir dir;
    const fs::path fifo = dir.Path() / "out.nif";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::pair<const char*, std::function<void()>> writers[] = {
        {"script", [&] { File::CreateForWriting(fifo.string()); }},
        {"mesh", [&] { ReplacingFileWriter writer(fifo.string()); }},
        {"preview", [&] { File::OpenRegularForReading(fifo.string()); }},
    };
    // The second check catches a call that reports the error but has already put a regular file in
    // the pipe's place.
    for (const auto& [what, action] : writers) {
        EXPECT_EQ(CodeWithoutWaiting(action, fifo), kErrorAccessDenied) << what;
        EXPECT_TRUE(fs::is_fifo(fifo)) << what;
    }
    // Opening these devices does not block, so the calls need no thread and no time limit.
    EXPECT_EQ(IoErrorCodeOf([] { File::CreateForWriting("/dev/null"); }), kErrorAccessDenied);
    EXPECT_EQ(IoErrorCodeOf([] { ReplacingFileWriter writer("/dev/null"); }), kErrorAccessDenied);
    EXPECT_EQ(IoErrorCodeOf([] { File::OpenRegularForReading("/dev/zero"); }), kErrorAccessDenied);
}

TEST(FilePosixTest, RegularFileReadingTakesNoLinkAndReadsAFile) {
    TempDir dir;
    test::WriteText(dir.Path() / "temp.bmp", "BM");
    fs::create_symlink(dir.Path() / "temp.bmp", dir.Path() / "link.bmp");
    fs::create_directory(dir.Path() / "folder.bmp");
    // The link names a readable regular file, so this refusal is for the link itself and not for
    // what it leads to.
    EXPECT_EQ(IoErrorCodeOf([&] { File::OpenRegularForReading(dir.File("link.bmp")); }), kErrorAccessDenied);
    EXPECT_EQ(IoErrorCodeOf([&] { File::OpenRegularForReading(dir.File("folder.bmp")); }),
              kErrorAccessDenied);
    EXPECT_EQ(IoErrorCodeOf([&] { File::OpenRegularForReading(dir.File("none.bmp")); }), kErrorFileNotFound);
    File file = File::OpenRegularForReading(dir.File("temp.bmp"));
    char bytes[4] = {};
    // The buffer has room for 4 bytes and the file holds 2: a read at the end returns the shorter
    // count and is no error.
    EXPECT_EQ(file.Read(bytes, sizeof bytes), 2u);
    EXPECT_EQ(std::string(bytes, 2), "BM");
}

// A whole replacement, with the commit last. The pipe test above only constructs the writer, so
// there the refusal has to come before any content is written.
void Replace(const fs::path& target, const std::string& content) {
    ReplacingFileWriter writer(target.string());
    writer.WriteAll(content.data(), content.size());
    writer.Commit();
}

TEST(FilePosixTest, ReplacingThroughALinkWritesTheFileItNamesAndKeepsTheLink) {
    TempDir dir;
    fs::create_directories(dir.Path() / "real" / "meshes");
    fs::create_directory(dir.Path() / "mod");
    test::WriteText(dir.Path() / "real" / "meshes" / "chest.nif", "old");
    struct Case {
        const char* link;
        fs::path to;
    };
    // Relative targets resolve from the link's own folder, "mod", and not from the current one.
    // The chained link takes two steps to reach chest.nif, and the dangling one names a file that
    // the replacement has to create.
    const Case cases[] = {
        {"absolute.nif", dir.Path() / "real" / "meshes" / "chest.nif"},
        {"relative.nif", fs::path("..") / "real" / "meshes" / "chest.nif"},
        {"chained.nif", "absolute.nif"},
        {"dangling.nif", fs::path("..") / "real" / "meshes" / "new.nif"},
    };
    for (const Case& c : cases) fs::create_symlink(c.to, dir.Path() / "mod" / c.link);
    for (const Case& c : cases) {
        // Each round writes the link's own name as content, so chest.nif holds "absolute.nif",
        // then "relative.nif", then "chained.nif", which the last check expects. The fourth round
        // goes to new.nif.
        Replace(dir.Path() / "mod" / c.link, c.link);
        EXPECT_TRUE(fs::is_symlink(dir.Path() / "mod" / c.link)) << c.link;
        EXPECT_EQ(test::ReadText(dir.Path() / "mod" / c.link), c.link);
    }
    // The exact list also shows that no working file stays behind beside the real files.
    EXPECT_EQ(test::ListFiles(dir.Path() / "real"),
              (std::vector<std::string>{"meshes/chest.nif", "meshes/new.nif"}));
    EXPECT_EQ(test::ReadText(dir.Path() / "real" / "meshes" / "chest.nif"), "chained.nif");
}

TEST(FilePosixTest, ReplacingKeepsPermissionBitsAndWhereAllowedTheOwner) {
    TempDir dir;
    const fs::path target = dir.Path() / "chest.nif";
    test::WriteText(target, "old");
    // Set explicitly, because the mode of a newly created file depends on the umask. The
    // replacement must show 0640 whatever the umask is.
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    const bool mayChangeOwner = ::geteuid() == 0;
    if (mayChangeOwner) {
        // Giving a file to another user takes privilege, so this part runs only as root. User and
        // group differ so that mixing them up would show.
        ASSERT_EQ(::chown(target.c_str(), 4321, 4322), 0);
    }
    Replace(target, "new");
    struct stat status {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    // The mask drops the file type but keeps the set-user-ID, set-group-ID and sticky bits, so one
    // of those turning up would fail too.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    if (mayChangeOwner) {
        EXPECT_EQ(status.st_uid, 4321u);
        EXPECT_EQ(status.st_gid, 4322u);
    }
    EXPECT_EQ(test::ReadText(target), "new");
}

TEST(FilePosixTest, ATargetWithTheLongestNameCanBeReplaced) {
    TempDir dir;
    // 255 bytes is the usual limit for one name on Linux: 251 letters and the 4 of ".nif". A
    // working name made by adding to the target's would not fit there.
    for (const std::size_t length : {244u, 255u}) {
        const fs::path target = dir.Path() / (std::string(length - 4, 'm') + ".nif");
        test::WriteText(target, "old");
        EXPECT_NO_THROW(Replace(target, "new")) << length;
        EXPECT_EQ(test::ReadText(target), "new");
        fs::remove(target);
    }
    EXPECT_TRUE(test::ListFiles(dir.Path()).empty());
}

// The preview's folder: private to the user, created when missing.
struct TempFolder {
    std::string path;
    struct stat status {};
};

TempFolder SystemTempFolder() {
    TempFolder folder{SystemTempPath()};
    EXPECT_FALSE(folder.path.empty());
    EXPECT_EQ(folder.path.back(), '/');
    // The final slash is cut off because lstat would otherwise follow a link to a folder and
    // report the folder. Without it, a link fails the directory check below.
    EXPECT_EQ(::lstat(folder.path.substr(0, folder.path.size() - 1).c_str(), &folder.status), 0)
        << folder.path;
    EXPECT_TRUE(S_ISDIR(folder.status.st_mode)) << folder.path;
    EXPECT_EQ(folder.status.st_mode & 0777, 0700u) << folder.path;
    EXPECT_EQ(folder.status.st_uid, ::geteuid()) << folder.path;
    return folder;
}

TEST(FilePosixTest, SystemTempPathIsAPrivateFolderOfTheUser) {
    TempDir dir;
    fs::create_directories(dir.Path() / "runtime");
    fs::create_directories(dir.Path() / "tmp");
    // Stays set while the runtime folder is tried, so the first result also shows that
    // XDG_RUNTIME_DIR goes before TMPDIR. Only under TMPDIR and /tmp does the folder's name carry
    // the user's number.
    ScopedEnvironment tmpdir("TMPDIR", dir.File("tmp"));
    const std::string own = dir.File("tmp") + "/velmora-" + std::to_string(::geteuid());
    {
        ScopedEnvironment runtime("XDG_RUNTIME_DIR", dir.File("runtime"));
        EXPECT_EQ(SystemTempFolder().path, dir.File("runtime") + "/velmora/");
    }
    // A variable set to an empty string must count as a missing one; taken literally, it would
    // give "/velmora/" at the root.
    for (const auto& unset : {std::optional<std::string>(), std::optional<std::string>("")}) {
        ScopedEnvironment runtime("XDG_RUNTIME_DIR", unset);
        EXPECT_EQ(SystemTempFolder().path, own + "/");
        // Opens the user's existing folder to everyone. The next call has to return the same path,
        // and SystemTempFolder checks that its mode is back to 0700.
        ASSERT_EQ(::chmod(own.c_str(), 0777), 0);
        EXPECT_EQ(SystemTempFolder().path, own + "/");  // made private again
    }
    {
        // With neither variable set, the folder is the one in the real /tmp, outside this test's
        // own directory.
        ScopedEnvironment runtime("XDG_RUNTIME_DIR", std::nullopt);
        ScopedEnvironment noTmpdir("TMPDIR", std::nullopt);
        const std::string path = SystemTempFolder().path;
        EXPECT_EQ(path, "/tmp/velmora-" + std::to_string(::geteuid()) + "/");
    }
}

TEST(FilePosixTest, SystemTempPathTakesNoFolderThatSomeoneElseCouldHaveMade) {
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", std::nullopt);
    TempDir dir;
    ScopedEnvironment tmpdir("TMPDIR", dir.File("tmp"));
    const fs::path own = dir.Path() / "tmp" / ("velmora-" + std::to_string(::geteuid()));
    fs::create_directories(dir.Path() / "elsewhere");
    fs::create_directories(dir.Path() / "tmp");
    // Each trap occupies the exact path that would be chosen first. They are stored as functions
    // because only one can stand there at a time.
    std::vector<std::pair<const char*, std::function<void()>>> traps = {
        {"link to a folder", [&] { fs::create_directory_symlink(dir.Path() / "elsewhere", own); }},
        {"file", [&] { test::WriteText(own, "x"); }},
    };
    if (::geteuid() == 0) {
        traps.emplace_back("folder of another user", [&] {
            fs::create_directory(own);
            // A failed assertion here leaves only the lambda; the loop below still goes on with
            // its checks.
            ASSERT_EQ(::chown(own.c_str(), 4321, 4321), 0);
        });
    }
    for (const auto& [what, make] : traps) {
        make();
        // Besides avoiding the trap, the substitute has to pass the same checks for owner and
        // mode, and the prefix test below keeps it under TMPDIR.
        const TempFolder folder = SystemTempFolder();
        EXPECT_NE(folder.path, own.string() + "/") << what;
        EXPECT_EQ(folder.path.rfind(dir.File("tmp") + "/", 0), 0u) << what << ": " << folder.path;
        // Looks behind the link: nothing may have been created in the folder it leads to.
        EXPECT_TRUE(fs::is_empty(dir.Path() / "elsewhere")) << what;
        // Clears both the trap and the substitute folder, so that the next trap finds its path
        // free. remove_all deletes a link without following it, so "elsewhere" stays.
        fs::remove_all(dir.Path() / "tmp");
        fs::create_directories(dir.Path() / "tmp");
    }
}

}  // namespace
}  // namespace velmora
