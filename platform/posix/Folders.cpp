#include "platform/Folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Hands every entry of an opened folder to visit; closes it.
template <typename Visit>
void VisitEntries(DIR* dir, const Visit& visit) {
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        bool isFolder = entry->d_type == DT_DIR;
        bool isLink = entry->d_type == DT_LNK;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat status {};
            isLink = ::fstatat(::dirfd(dir), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                     S_ISLNK(status.st_mode);
            isFolder = !isLink && S_ISDIR(status.st_mode);
        }
        if (isLink) {
            // A link counts as what it leads to, as Windows sees a Wine drive's links.
            struct stat status {};
            isFolder = ::fstatat(::dirfd(dir), entry->d_name, &status, 0) == 0 && S_ISDIR(status.st_mode);
        }
        visit(entry->d_name, isFolder, isLink);
    }
    ::closedir(dir);
}

std::vector<FolderEntry> ReadEntries(DIR* dir) {
    std::vector<FolderEntry> entries;
    VisitEntries(dir, [&entries](const char* name, bool isFolder, bool isLink) {
        entries.push_back({name, isFolder, isLink});
    });
    return entries;
}

// The folder opened, with its stamp; nullptr, with the stamp as StampOf gives it,
// where it cannot be opened (missing, no folder, not to be read).
DIR* OpenWithStamp(const std::string& path, PathStamp& stamp) {
    DIR* dir = path.empty() ? nullptr : OpenWindowsFolder(path);
    struct stat status {};
    if (dir == nullptr || ::fstat(::dirfd(dir), &status) != 0) {
        if (dir != nullptr) ::closedir(dir);
        stamp = StampOf(path);
        return nullptr;
    }
    stamp = StampFrom(status);
    return dir;
}

}  // namespace

std::vector<FolderEntry> ListFolder(const std::string& path) {
    if (path.empty()) return {};
    DIR* dir = OpenWindowsFolder(path);
    if (dir == nullptr) return {};
    return ReadEntries(dir);
}

FolderListing ListFolderWithStamp(const std::string& path) {
    FolderListing listing;
    if (DIR* dir = OpenWithStamp(path, listing.stamp)) listing.entries = ReadEntries(dir);
    return listing;
}

PathStamp VisitFolderWithStamp(const std::string& path,
                               const std::function<void(std::string_view name, bool isFolder, bool isLink)>& visit) {
    PathStamp stamp;
    if (DIR* dir = OpenWithStamp(path, stamp))
        VisitEntries(dir, [&visit](const char* name, bool isFolder, bool isLink) { visit(name, isFolder, isLink); });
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
