#include "platform/NativePath.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/Error.h"
#include "platform/PathRules.h"
#include "platform/posix/Environment.h"
#include "platform/posix/NativeStat.h"

namespace velmora {

namespace {

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringAsciiCase(const char* a, const std::string& b) {
    std::size_t i = 0;
    for (; a[i] != '\0' && i < b.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return a[i] == '\0' && i == b.size();
}

bool Exists(const std::string& path) {
    struct stat status {};
    return ::lstat(path.empty() ? "." : path.c_str(), &status) == 0;
}

bool HasDrive(const std::string& path) {
    return path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':';
}

// A path as written, split into the part that is taken as it stands (the root,
// or the Wine prefix's link for a drive) and the parts below it.
struct SplitPath {
    std::string root;  // "", "/", or ".../dosdevices/c:/"
    std::string rest;
};

SplitPath Split(const std::string& path) {
    std::string slashed = path;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    if (HasDrive(slashed)) {
        // Wine names its drive links in lower case; "C:name" is taken from the
        // drive's root, which is where Wine starts every drive but the current one.
        std::string root = WinePrefixDir() + "/dosdevices/" + AsciiLower(slashed[0]) + ":/";
        const std::size_t start = slashed.find_first_not_of('/', 2);
        return {std::move(root), start == std::string::npos ? std::string() : slashed.substr(start)};
    }
    if (!slashed.empty() && slashed.front() == '/') return {"/", slashed.substr(1)};
    return {"", slashed};
}

// The entry of folder whose name equals name without regard to ASCII case; the
// smallest such name when a POSIX folder holds several, so the choice is stable.
bool FindIgnoringCase(const std::string& folder, const std::string& name, std::string& found) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return false;
    bool any = false;
    while (const dirent* entry = ::readdir(dir)) {
        if (EqualIgnoringAsciiCase(entry->d_name, name) &&
            (!any || std::strcmp(entry->d_name, found.c_str()) < 0)) {
            found = entry->d_name;
            any = true;
        }
    }
    ::closedir(dir);
    return any;
}

// Walks the parts below the root; each part that does not exist as written takes
// the name of an entry that differs only in ASCII case. From the first part that
// matches nothing, the rest stays as written.
std::string MatchIgnoringCase(const SplitPath& split) {
    std::string result = split.root;
    std::size_t position = 0;
    bool matching = true;
    while (position <= split.rest.size()) {
        std::size_t end = split.rest.find('/', position);
        if (end == std::string::npos) end = split.rest.size();
        const std::string part = split.rest.substr(position, end - position);
        const std::string folder = result;
        if (matching && !part.empty() && part != "." && part != ".." && !Exists(folder + part)) {
            std::string found;
            if (FindIgnoringCase(folder, part, found)) {
                result += found;
            } else {
                result += part;
                matching = false;
            }
        } else {
            result += part;
        }
        if (end == split.rest.size()) break;
        result += '/';
        position = end + 1;
    }
    return result;
}

std::string Translate(const std::string& path) {
    const SplitPath split = Split(path);
    const std::string direct = split.root + split.rest;
    // Most paths exist as written: one query and no folder reading.
    if (direct.empty() || Exists(direct)) return direct;
    return MatchIgnoringCase(split);
}

// Windows refuses these in a file name; a drive's colon is not part of the name.
bool IsForbiddenInName(unsigned char c) {
    return c < 0x20 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|' || c == '?' || c == '*';
}

}  // namespace

std::string ToNativePath(const std::string& path) {
    return Translate(path);
}

bool StatWindowsPath(const std::string& path, struct stat& status) {
    const SplitPath split = Split(path);
    const std::string direct = split.root + split.rest;
    if (direct.empty()) return false;
    if (::stat(direct.c_str(), &status) == 0) return true;
    // A link that leads nowhere exists as written; only a missing name is looked for.
    if (Exists(direct)) return false;
    return ::stat(MatchIgnoringCase(split).c_str(), &status) == 0;
}

int OpenWindowsPath(const std::string& path, int flags, std::string& native) {
    const auto openNative = [flags](const std::string& at) {
        int fd;
        do {
            fd = ::open(at.c_str(), flags);
        } while (fd < 0 && errno == EINTR);
        return fd;
    };
    const SplitPath split = Split(path);
    native = split.root + split.rest;
    const int fd = openNative(native);
    if (fd >= 0 || native.empty()) return fd;
    const int error = errno;
    // A name that exists as written (a link that leads nowhere, a file we may not
    // read) answers as it is; only a missing name is looked for.
    std::string matched;
    if (!Exists(native)) matched = MatchIgnoringCase(split);
    if (matched.empty() || matched == native) {
        errno = error;
        return -1;
    }
    native = std::move(matched);
    return openNative(native);
}

std::string ToNativePathForCreate(const std::string& path) {
    const std::size_t nameStart = path.find_last_of("/\\");
    std::size_t start = nameStart == std::string::npos ? 0 : nameStart + 1;
    if (start == 0 && HasDrive(path)) start = 2;
    for (std::size_t i = start; i < path.size(); ++i) {
        if (IsForbiddenInName(static_cast<unsigned char>(path[i]))) throw IoError(kErrorInvalidName);
    }
    return Translate(path);
}

std::string FullPath(const std::string& path) {
    if (path.empty() || IsFullPath(path, PosixPathStyle())) return path;
    std::string folder(PATH_MAX, '\0');
    if (::getcwd(folder.data(), folder.size()) == nullptr) return path;
    folder.resize(std::strlen(folder.c_str()));
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder + path;
}

std::string DisplayPath(const std::string& path) {
    if (path.empty() || path.front() != '/') return path;
    std::string slashed = path;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    return slashed;
}

std::string ToWindowsPath(const std::string& path) {
    if (path.empty() || (path.front() != '/' && path.front() != '\\')) return path;
    std::string slashed = path;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    if (slashed.rfind("//", 0) == 0) return path;  // a network name, not a file of this machine
    // The drive whose folder is the longest leading part of the path; Wine's own
    // default maps "/" to Z:.
    char drive = 'z';
    std::size_t taken = 0;
    const std::string devices = WinePrefixDir() + "/dosdevices/";
    if (DIR* dir = ::opendir(devices.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() != 2 || name[1] != ':' || name[0] < 'a' || name[0] > 'z') continue;
            char resolved[PATH_MAX];
            if (::realpath((devices + name).c_str(), resolved) == nullptr) continue;
            std::string folder = resolved;
            if (folder == "/") folder.clear();
            const bool leads = slashed.compare(0, folder.size(), folder) == 0 &&
                               (slashed.size() == folder.size() || slashed[folder.size()] == '/');
            if (leads && (folder.size() > taken || (folder.size() == taken && name[0] < drive))) {
                drive = name[0];
                taken = folder.size();
            }
        }
        ::closedir(dir);
    }
    std::string windows = std::string(1, static_cast<char>(drive - 'a' + 'A')) + ":" + slashed.substr(taken);
    if (windows.size() == 2) windows += '\\';
    std::replace(windows.begin(), windows.end(), '/', '\\');
    return windows;
}

}  // namespace velmora
