/*
 * Stamps and lists folders through the ANSI file calls, finds the OpenMW configuration path and
 * sets the current folder. Failures come back as default or empty results instead of exceptions,
 * so a missing folder looks like an empty one in the entries; the stamp tells the two apart.
 * VisitFolderWithStamp builds on ListFolderWithStamp, which takes the stamp before it reads the
 * entries.
 */
#include "platform/Folders.h"

#include <shlobj.h>
#include <windows.h>

#include "platform/NativePath.h"

namespace velmora {

namespace {

// The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
// High 1 and low 5 give 4294967301.
std::int64_t Combine(DWORD high, DWORD low) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32) | low);
}

}  // namespace

// An empty path or a failed query gives a default stamp. The write time is the raw FILETIME count
// of 100-nanosecond steps, good for comparing stamps but not a Unix time.
PathStamp StampOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (path.empty() || !::GetFileAttributesExA(ToNativePath(path).c_str(), GetFileExInfoStandard, &data))
        return {};
    PathStamp stamp;
    stamp.exists = true;
    stamp.isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    stamp.size = Combine(data.nFileSizeHigh, data.nFileSizeLow);
    stamp.writeTime = Combine(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime);
    return stamp;
}

std::vector<FolderEntry> ListFolder(const std::string& path) {
    std::vector<FolderEntry> entries;
    if (path.empty()) return entries;
    std::string pattern = ToNativePath(path);
    // The search needs a wildcard below the folder: "C:\data" and "C:\data\" both become
    // "C:\data\*".
    if (pattern.back() != '\\' && pattern.back() != '/') pattern += '\\';
    pattern += '*';
    WIN32_FIND_DATAA data{};
    const HANDLE find = ::FindFirstFileA(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return entries;
    do {
        const std::string name = data.cFileName;
        if (name == "." || name == "..") continue;
        // dwReserved0 holds the reparse tag: links and junctions lead elsewhere,
        // other reparse points (cloud or deduplicated files) hold their own content.
        const bool isLink =
            (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
            (data.dwReserved0 == IO_REPARSE_TAG_SYMLINK || data.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT);
        entries.push_back({name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0, isLink});
    } while (::FindNextFileA(find, &data));
    ::FindClose(find);
    return entries;
}

FolderListing ListFolderWithStamp(const std::string& path) {
    // The system answers a folder's attributes from its cache: no reason here to
    // take them from the listing's handle.
    return {StampOf(path), ListFolder(path)};
}

PathStamp VisitFolderWithStamp(
    const std::string& path,
    const std::function<void(std::string_view name, bool isFolder, bool isLink)>& visit) {
    // The listing is complete and its search handle closed before the first visit, so the callback
    // may change the folder without disturbing the walk.
    FolderListing listing = ListFolderWithStamp(path);
    for (const FolderEntry& entry : listing.entries) visit(entry.name, entry.isFolder, entry.isLink);
    return listing.stamp;
}

bool GameMayLackRegistryKey() {
    return false;
}

std::string OpenMwConfigFile() {
    char documents[MAX_PATH] = {};
    if (::SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents) != S_OK)
        return {};
    return std::string(documents) + "\\My Games\\OpenMW\\openmw.cfg";
}

}  // namespace velmora

namespace velmora {

void SetCurrentFolderOf(const std::string& path) {
    const std::size_t cut = path.find_last_of("\\/:");
    if (cut == std::string::npos) return;
    // "C:\x.nif" and "C:x.nif" keep the root or the drive's own folder.
    std::string folder = path.substr(0, cut + 1);
    // "C:\mods\x.nif" is cut to "C:\mods\" and loses its last separator here, while "C:\" keeps it
    // because a colon stands before it. A lone "\" is kept too, as the root of the current drive.
    if (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/') &&
        folder[folder.size() - 2] != ':' && folder.size() != 1) {
        folder.pop_back();
    }
    (void)::SetCurrentDirectoryA(folder.c_str());
}

}  // namespace velmora
