#include "platform/Folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/NativePath.h"
#include "platform/posix/Environment.h"
#include "platform/posix/NativeStat.h"

namespace velmora {

namespace {

PathStamp StampFrom(const struct stat& status) {
    PathStamp stamp;
    stamp.exists = true;
    stamp.isFolder = S_ISDIR(status.st_mode);
    stamp.size = static_cast<std::int64_t>(status.st_size);
    stamp.writeTime = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    return stamp;
}

}  // namespace

PathStamp StampOf(const std::string& path) {
    struct stat status {};
    if (path.empty() || !StatWindowsPath(path, status)) return {};
    return StampFrom(status);
}

namespace {

// Hands every entry of an opened folder to visit, as name, whether it is a folder
// (or a link to one) and whether it is a link; closes the folder.
template <typename Visit>
void VisitEntries(int fd, const Visit& visit) {
    const auto take = [fd, &visit](const char* name, unsigned char type) {
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return;
        bool isFolder = type == DT_DIR;
        bool isLink = type == DT_LNK;
        if (type == DT_UNKNOWN) {
            struct stat status {};
            isLink = ::fstatat(fd, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode);
            isFolder = !isLink && S_ISDIR(status.st_mode);
        }
        if (isLink) {
            // A link counts as what it leads to, as Windows sees a Wine drive's links.
            struct stat status {};
            isFolder = ::fstatat(fd, name, &status, 0) == 0 && S_ISDIR(status.st_mode);
        }
        visit(name, isFolder, isLink);
    };
#if defined(__linux__)
    // The entries straight from the system into a buffer of our own: no stream
    // to set up, which would ask the folder's status once more.
    alignas(struct dirent64) char buffer[32 * 1024];
    for (;;) {
        const ssize_t got = ::getdents64(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
            take(entry->d_name, entry->d_type);
            at += entry->d_reclen;
        }
    }
    ::close(fd);
#else
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) take(entry->d_name, entry->d_type);
    ::closedir(dir);
#endif
}

std::vector<FolderEntry> ReadEntries(int fd) {
    std::vector<FolderEntry> entries;
    VisitEntries(fd, [&entries](const char* name, bool isFolder, bool isLink) {
        entries.push_back({name, isFolder, isLink});
    });
    return entries;
}

// The folder opened as ToNativePath reads its path: one that exists as written
// costs the open alone. -1 where it cannot be opened.
int OpenFolder(const std::string& path) {
    if (path.empty()) return -1;
    std::string native;
    return OpenWindowsPath(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC, native);
}

// The folder opened, with its stamp; -1, with the stamp as StampOf gives it, where
// it cannot be opened (missing, no folder, not to be read).
int OpenWithStamp(const std::string& path, PathStamp& stamp) {
    const int fd = OpenFolder(path);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) {
        if (fd >= 0) ::close(fd);
        stamp = StampOf(path);
        return -1;
    }
    stamp = StampFrom(status);
    return fd;
}

}  // namespace

std::vector<FolderEntry> ListFolder(const std::string& path) {
    const int fd = OpenFolder(path);
    if (fd < 0) return {};
    return ReadEntries(fd);
}

FolderListing ListFolderWithStamp(const std::string& path) {
    FolderListing listing;
    if (const int fd = OpenWithStamp(path, listing.stamp); fd >= 0) listing.entries = ReadEntries(fd);
    return listing;
}

PathStamp VisitFolderWithStamp(
    const std::string& path,
    const std::function<void(std::string_view name, bool isFolder, bool isLink)>& visit) {
    PathStamp stamp;
    if (const int fd = OpenWithStamp(path, stamp); fd >= 0)
        VisitEntries(
            fd, [&visit](const char* name, bool isFolder, bool isLink) { visit(name, isFolder, isLink); });
    return stamp;
}

bool GameMayLackRegistryKey() {
    return true;
}

std::string OpenMwConfigFile() {
    return ConfigHomeDir() + "/openmw/openmw.cfg";
}

}  // namespace velmora

namespace velmora {

void SetCurrentFolderOf(const std::string& path) {
    const std::size_t cut = path.rfind('/');
    if (cut == std::string::npos) return;
    const std::string folder = cut == 0 ? std::string("/") : path.substr(0, cut);
    (void)::chdir(folder.c_str());
}

}  // namespace velmora
