#include "platform/FileServices.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/Error.h"
#include "platform/NativePath.h"
#include "platform/posix/Environment.h"
#include "platform/posix/NativeStat.h"

namespace velmora {

namespace {

// Windows' read-only attribute holds for every user, root included.
bool IsReadOnly(const struct stat& status) {
    return (status.st_mode & 0222) == 0;
}

bool WriteWhole(int fd, const unsigned char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t put = ::write(fd, bytes, count);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        bytes += put;
        count -= static_cast<std::size_t>(put);
    }
    return true;
}

// Copies the whole of source into dest, which is new and empty.
bool CopyContent(int source, int dest) {
    unsigned char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(source, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        if (!WriteWhole(dest, buffer, static_cast<std::size_t>(got))) return false;
    }
}

class PosixFileServices final : public FileServices {
  public:
    bool FileExists(const std::string& path) override {
        struct stat status {};
        return StatWindowsPath(path, status) && S_ISREG(status.st_mode);
    }

    bool FolderExists(const std::string& path) override { return IsFolder(path); }

    bool DeleteFile(const std::string& path) override {
        if (path.empty()) return false;
        const std::string native = ToNativePath(path);
        struct stat status {};
        // Windows deletes neither folders nor read-only files.
        if (::lstat(native.c_str(), &status) != 0 || S_ISDIR(status.st_mode)) return false;
        if (S_ISREG(status.st_mode) && IsReadOnly(status)) return false;
        return ::unlink(native.c_str()) == 0;
    }

    bool CopyFileNoReplace(const std::string& source, const std::string& dest) override {
        std::string destNative;
        try {
            destNative = ToNativePathForCreate(dest);
        } catch (const IoError&) {
            return false;
        }
        const int in = ::open(ToNativePath(source).c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0) return false;
        struct stat status {};
        if (::fstat(in, &status) != 0 || !S_ISREG(status.st_mode)) {
            ::close(in);
            return false;
        }
        // O_EXCL: an existing file, or one that appears meanwhile, is never touched.
        const int out = ::open(destNative.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (out < 0) {
            ::close(in);
            return false;
        }
        bool copied = CopyContent(in, out);
        // Windows keeps the source's last-write time on a copy.
        const timespec times[2] = {{0, UTIME_OMIT}, status.st_mtim};
        if (copied) ::futimens(out, times);
        // CopyFile carries the read-only attribute over to the copy.
        if (copied && IsReadOnly(status)) ::fchmod(out, status.st_mode & 0555);
        ::close(in);
        if (::close(out) != 0) copied = false;
        if (!copied) ::unlink(destNative.c_str());
        return copied;
    }

    bool ForceDirectories(const std::string& path) override {
        if (path.empty()) throw Error("Unable to create directory");
        std::string folder = path;
        while (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
        if (IsFolder(folder)) return true;
        const std::size_t parentEnd = folder.find_last_of("/\\");
        // A drive root ("C:") or the file system's root has no parent to create.
        const bool atTop = parentEnd == std::string::npos
                               ? folder.size() == 2 && folder[1] == ':'
                               : parentEnd == 0 || (parentEnd == 2 && folder[1] == ':');
        if (parentEnd != std::string::npos && !atTop && !ForceDirectories(folder.substr(0, parentEnd)))
            return false;
        try {
            const std::string native = ToNativePathForCreate(folder);
            return ::mkdir(native.c_str(), 0777) == 0 || (errno == EEXIST && IsFolder(folder));
        } catch (const IoError&) {
            return false;
        }
    }

  private:
    static bool IsFolder(const std::string& path) {
        struct stat status {};
        return StatWindowsPath(path, status) && S_ISDIR(status.st_mode);
    }
};

}  // namespace

FileServices& SystemFileServices() {
    static PosixFileServices services;
    return services;
}

namespace {

// The folder when it is, or can be made, a folder of the user's that nobody else
// may enter: not a link, owned by the user, mode 0700. Empty text otherwise.
std::string PrivateFolder(const std::string& path) {
    ::mkdir(path.c_str(), 0700);
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat status {};
    const bool mine = ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() &&
                      ((status.st_mode & 077) == 0 || ::fchmod(fd, 0700) == 0);
    ::close(fd);
    return mine ? path : std::string();
}

}  // namespace

// Windows gives each user a temporary folder of their own; the shared /tmp is
// none, so the program keeps its files in a private folder: under the session's
// runtime folder, else a per-user one in $TMPDIR or /tmp. Where someone else has
// taken that name, a fresh folder with a name nobody could guess is made instead.
std::string SystemTempPath() {
    const std::string runtime = RuntimeDir();
    std::string folder;
    if (!runtime.empty()) folder = PrivateFolder(runtime + "/velmora");
    if (folder.empty()) {
        const std::string own = TempBaseDir() + "/velmora-" + std::to_string(::geteuid());
        folder = PrivateFolder(own);
        if (folder.empty()) {
            std::string fresh = own + "-XXXXXX";
            if (::mkdtemp(fresh.data()) != nullptr) folder = fresh;
        }
    }
    return folder.empty() ? std::string() : folder + "/";
}

}  // namespace velmora
