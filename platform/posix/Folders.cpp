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

// Every entry of an opened folder; closes it.
std::vector<FolderEntry> ReadEntries(DIR* dir) {
    std::vector<FolderEntry> entries;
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
        entries.push_back({entry->d_name, isFolder, isLink});
    }
    ::closedir(dir);
    return entries;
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
    DIR* dir = path.empty() ? nullptr : OpenWindowsFolder(path);
    struct stat status {};
    if (dir == nullptr || ::fstat(::dirfd(dir), &status) != 0) {
        // Missing, no folder, or not to be read: stamped as StampOf does, with no entries.
        if (dir != nullptr) ::closedir(dir);
        listing.stamp = StampOf(path);
        return listing;
    }
    listing.stamp = StampFrom(status);
    listing.entries = ReadEntries(dir);
    return listing;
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
