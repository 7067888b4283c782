#include "platform/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <random>

#include "platform/Error.h"
#include "platform/NativePath.h"
#include "platform/posix/Errno.h"
#include "platform/posix/NativeStat.h"

namespace velmora {

namespace {

int Fd(std::intptr_t handle) {
    return static_cast<int>(handle);
}

[[noreturn]] void ThrowErrno(int error) {
    throw IoError(WindowsCodeFromErrno(error));
}

// Windows reports a missing folder on the way as "Path not found" and a missing
// last part as "File not found"; errno says ENOENT for both.
[[noreturn]] void ThrowOpenError(int error, const std::string& native) {
    if (error == ENOENT) {
        const auto slash = native.find_last_of('/');
        if (slash != std::string::npos && slash > 0) {
            struct stat folder {};
            if (::stat(native.substr(0, slash).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) {
                throw IoError(kErrorPathNotFound);
            }
        }
    }
    ThrowErrno(error);
}

// An open-file-description lock stands in for Windows' deny-write sharing: it
// belongs to this open file, so a second open for writing, in this process or
// another, fails while it is held.
bool LockForWriting(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Windows' read-only attribute holds for every user, root included.
bool IsReadOnly(const struct stat& status) {
    return (status.st_mode & 0222) == 0;
}

// What an open without waiting gave, when a regular file is all that may be
// opened: anything else is refused as Windows refuses a folder. status is the
// file's.
int KeepRegular(int fd, int flags, const std::string& native, struct stat& status) {
    // ENXIO: a pipe without a reader; ELOOP: a link where O_NOFOLLOW asked for none.
    if (fd < 0 && (errno == ENXIO || ((flags & O_NOFOLLOW) != 0 && errno == ELOOP))) {
        throw IoError(kErrorAccessDenied);
    }
    if (fd < 0) ThrowOpenError(errno, native);
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        throw IoError(kErrorAccessDenied);
    }
    return fd;
}

// Opens without waiting: a named pipe would block the open until a reader or
// writer came.
int OpenRegular(const std::string& native, int flags, struct stat& status) {
    int fd;
    do {
        fd = ::open(native.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    fd = KeepRegular(fd, flags, native, status);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int OpenWritable(const std::string& native, int flags) {
    struct stat status {};
    const int fd = OpenRegular(native, flags | O_WRONLY, status);
    if (IsReadOnly(status)) {
        ::close(fd);
        throw IoError(kErrorAccessDenied);
    }
    if (!LockForWriting(fd)) {
        ::close(fd);
        throw IoError(kErrorSharingViolation);
    }
    return fd;
}

}  // namespace

void File::CloseQuietly() noexcept {
    if (handle_ >= 0) {
        ::close(Fd(handle_));
        handle_ = -1;
    }
}

// O_NONBLOCK stays set on what these open for reading. Without it a named pipe
// would make the open wait for a writer; after it, a pipe or device is read as
// far as it already holds. A regular file's reads do not heed it (open(2): it
// "has no effect for regular files and block devices"), so they wait for the
// disk as usual. Should a file system heed it all the same, a read that would
// wait fails with EAGAIN, which File::Read raises: no byte is left out silently.
File File::OpenForReading(const std::string& path, std::int64_t& size) {
    std::string native;
    const int fd = OpenWindowsPath(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK, native);
    if (fd < 0) ThrowOpenError(errno, native);
    struct stat status {};
    if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
        ::close(fd);
        throw IoError(kErrorAccessDenied);
    }
    size = static_cast<std::int64_t>(status.st_size);
    return File(fd);
}

File File::OpenForReading(const std::string& path) {
    std::int64_t size = 0;
    return OpenForReading(path, size);
}

File File::OpenRegularForReading(const std::string& path) {
    std::string native;
    const int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    struct stat status {};
    return File(KeepRegular(OpenWindowsPath(path, flags, native), flags, native, status));
}

File File::CreateForWriting(const std::string& path) {
    const int fd = OpenWritable(ToNativePathForCreate(path), O_CREAT);
    // Emptied only once the lock is ours, so a file held by another writer keeps its content.
    if (::ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        ThrowErrno(error);
    }
    return File(fd);
}

File File::CreateNew(const std::string& path) {
    // O_EXCL refuses every existing name, symbolic links included, without following them.
    return File(OpenWritable(ToNativePathForCreate(path), O_CREAT | O_EXCL));
}

bool File::IsOpen() const noexcept {
    return handle_ >= 0;
}

bool File::IsRegular() const {
    struct stat status {};
    if (::fstat(Fd(handle_), &status) != 0) ThrowLastIoError();
    return S_ISREG(status.st_mode);
}

std::int64_t File::Size() const {
    struct stat status {};
    if (::fstat(Fd(handle_), &status) != 0) ThrowLastIoError();
    return static_cast<std::int64_t>(status.st_size);
}

void File::Seek(std::int64_t offset) {
    if (::lseek(Fd(handle_), static_cast<off_t>(offset), SEEK_SET) < 0) ThrowLastIoError();
}

std::size_t File::Read(void* buffer, std::size_t count) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::read(Fd(handle_), bytes + done, count - done);
        if (got < 0) {
            if (errno == EINTR) continue;
            ThrowLastIoError();
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

// One scattered read (preadv) for up to IOV_MAX parts at a time.
std::size_t File::ReadAt(std::int64_t offset, std::span<const std::span<unsigned char>> parts) {
    constexpr std::size_t kMaxParts = IOV_MAX;
    iovec vectors[kMaxParts];
    std::size_t done = 0;
    std::size_t part = 0;    // the first part not yet full
    std::size_t within = 0;  // the bytes of it already read
    while (part < parts.size()) {
        int count = 0;
        std::size_t wanted = 0, next = part;
        for (; next < parts.size() && static_cast<std::size_t>(count) < kMaxParts; ++next) {
            const std::size_t skip = next == part ? within : 0;
            if (parts[next].size() == skip) continue;
            vectors[count].iov_base = parts[next].data() + skip;
            vectors[count].iov_len = parts[next].size() - skip;
            wanted += parts[next].size() - skip;
            ++count;
        }
        if (count == 0) break;
        const ssize_t got =
            ::preadv(Fd(handle_), vectors, count, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (got < 0) {
            if (errno == EINTR) continue;
            ThrowLastIoError();
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
        if (static_cast<std::size_t>(got) == wanted) {
            part = next, within = 0;
            continue;
        }
        // A short read: the end of the file, or a signal on the way.
        for (auto left = static_cast<std::size_t>(got); left > 0;) {
            const std::size_t step = std::min(left, parts[part].size() - within);
            left -= step;
            within += step;
            if (within == parts[part].size()) ++part, within = 0;
        }
    }
    return done;
}

std::size_t File::Write(const void* buffer, std::size_t count) {
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t put = ::write(Fd(handle_), bytes + done, count - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            // The device took no more: report the short count, as Windows does.
            if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) break;
            ThrowLastIoError();
        }
        if (put == 0) break;
        done += static_cast<std::size_t>(put);
    }
    return done;
}

void File::Flush() {
    if (::fsync(Fd(handle_)) != 0 && errno != EINVAL && errno != EROFS) ThrowLastIoError();
}

void File::Close() {
    if (handle_ < 0) return;
    const int fd = Fd(handle_);
    handle_ = -1;
    if (::close(fd) != 0 && errno != EINTR) ThrowLastIoError();
}

namespace {

// The file that a chain of symbolic links ends at, which need not exist yet.
std::string FollowLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0) ThrowLastIoError();
        target.resize(static_cast<std::size_t>(length));
        if (!target.empty() && target.front() == '/') {
            path = target;
        } else {
            const auto slash = path.find_last_of('/');
            path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + target;
        }
    }
    throw IoError(WindowsCodeFromErrno(ELOOP));
}

// The new file takes the old one's owner where the system lets us, then its
// permission bits (a change of owner clears the set-id bits).
void KeepOwnerAndMode(int fd, const struct stat& old) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
        // Not ours to give away: the file stays the user's, as any new file would.
    }
    ::fchmod(fd, old.st_mode & 07777);
}

}  // namespace

ReplacingFileWriter::ReplacingFileWriter(const std::string& target) {
    // Through a link the file it names is replaced; the link stays as it is.
    target_ = FollowLinks(ToNativePathForCreate(target));
    struct stat status {};
    if (::lstat(target_.c_str(), &status) == 0) {
        // Hold the old file the way a writer would: refused when it is read-only,
        // a folder, or open for writing elsewhere; kept until the new one replaces it.
        const int held = OpenWritable(target_, 0);
        ::fstat(held, &status);
        file_ = File(held);
    }
    const auto slash = target_.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
    // A short name, so that a target whose name is as long as names may be still
    // has room for its temporary file beside it.
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0;; ++attempt) {
        char name[16];
        std::snprintf(name, sizeof name, ".vlm%06x.tmp", static_cast<unsigned>(random() & 0xFFFFFFu));
        temporary_ = folder + name;
        const int fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            if (file_.IsOpen()) KeepOwnerAndMode(fd, status);
            temporaryFile_ = File(fd);
            return;
        }
        if (errno != EEXIST || attempt > 100) {
            const int error = errno;
            temporary_.clear();
            ThrowOpenError(error, target_);
        }
    }
}

ReplacingFileWriter::~ReplacingFileWriter() {
    if (!committed_ && !temporary_.empty()) {
        temporaryFile_ = File();
        ::unlink(temporary_.c_str());
    }
}

void ReplacingFileWriter::Commit() {
    temporaryFile_.Flush();
    temporaryFile_.Close();
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) ThrowLastIoError();
    committed_ = true;
    file_ = File();
}

}  // namespace velmora
