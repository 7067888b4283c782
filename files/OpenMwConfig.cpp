/*
 * Follows the chain of openmw.cfg files and merges what they say into one list of data folders and
 * one of archives. ReadOpenMwChain works in two passes: the first collects parsed files, using a
 * stack of folders still to visit, and the second composes their values from the earliest file to
 * the latest. The passes are apart because a later "replace=config" can still throw out files
 * already collected. Path values stay raw in the parsed entries and are resolved only in
 * ReadOpenMwChain, where the folder of the file that holds them is known.
 */
#include "files/OpenMwConfig.h"

#include <algorithm>
#include <set>

#include "platform/Folders.h"
#include "platform/PathRules.h"

namespace velmora {

namespace {

// No chain of a real set-up comes near; stops a chain that keeps naming new folders.
constexpr std::size_t kMaxFilesInChain = 64;

std::string_view Trim(std::string_view text) {
    // Lines are split at LF alone, so the CR of a CR LF ending is dropped here.
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

bool IsAbsolute(std::string_view path) {
    if (!path.empty() && IsSeparator(path.front())) return true;
    // A drive letter with a colon is enough, so "C:x" counts as absolute too.
    const bool letter =
        path.size() >= 2 && ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z'));
    return letter && path[1] == ':';
}

// Leading separators of rest are dropped, so "data" and "/data" name the same place below the
// folder. An empty rest returns the folder as spelled, with no separator added.
std::string Below(const std::string& folder, std::string_view rest) {
    while (!rest.empty() && IsSeparator(rest.front())) rest.remove_prefix(1);
    if (rest.empty()) return folder;
    return WithTrailingSeparator(folder, NativePathStyle()) + std::string(rest);
}

// The folder's key for telling whether it has been read, whatever its spelling:
// "." and ".." taken out, separators made one.
std::string FolderKey(const std::string& folder) {
    // For example "/home/a/../b/" becomes the parts "", "home", "b" and the text "\home\b\" for
    // PathKey. The empty first part is kept so that a rooted path differs from a relative one;
    // later empty parts, from doubled or trailing separators, are dropped.
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= folder.size()) {
        std::size_t end = start;
        while (end < folder.size() && !IsSeparator(folder[end])) ++end;
        const std::string part = folder.substr(start, end - start);
        if (part == "..") {
            // The first part, a root or a drive, is never taken out: "C:\..\x" becomes "C:\x\".
            if (parts.size() > 1) parts.pop_back();
        } else if (part != "." && (!part.empty() || parts.empty())) {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string key;
    for (const std::string& part : parts) key += part + "\\";
    return PathKey(key, NativePathStyle());
}

bool Contains(const std::vector<std::string>& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Appends a later file's values, or puts them in the place of the earlier ones
// where the later file says "replace=key".
void Compose(std::vector<std::string>& list, const std::vector<std::string>& later, bool replace) {
    if (replace) list.clear();
    list.insert(list.end(), later.begin(), later.end());
}

// The folder travels with the entries because relative values are resolved against it.
struct ParsedFile {
    std::string folder;
    OpenMwFileEntries entries;
};

}  // namespace

OpenMwFileEntries ParseOpenMwFile(std::string_view text) {
    OpenMwFileEntries entries;
    bool inSection = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            // This is never reset, so the first section header ends the useful part of the file.
            inSection = true;
            continue;
        }
        // The first "=" splits the line; later ones belong to the value.
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos || inSection) continue;
        const std::string_view key = Trim(line.substr(0, equals));
        const std::string_view value = Trim(line.substr(equals + 1));
        if (key == "data")
            entries.data.emplace_back(value);
        else if (key == "data-local")
            entries.dataLocal = std::string(value);
        else if (key == "fallback-archive")
            entries.archives.emplace_back(value);
        else if (key == "config")
            entries.configs.emplace_back(value);
        else if (key == "replace")
            entries.replace.emplace_back(value);
    }
    return entries;
}

std::string OpenMwPathValue(std::string_view value) {
    if (value.empty() || value.front() != '"') return std::string(value);
    std::string path;
    // The text "a&&b&"c" x, with its opening quote, gives a&b"c: each "&" hands over the next
    // character and the plain quote ends the path. Without a closing quote the path runs to the
    // end of the value.
    for (std::size_t i = 1; i < value.size(); ++i) {
        char c = value[i];
        if (c == '"') break;
        // An "&" that is the very last character has nothing to take and stays as it is.
        if (c == '&' && i + 1 < value.size()) c = value[++i];
        path += c;
    }
    return path;
}

std::string ResolveOpenMwPath(const std::string& value, const std::string& fileFolder,
                              const OpenMwFolders& folders) {
    // The quotes are taken off first, so a token or a relative path inside quotes is resolved like
    // a bare one.
    std::string path = OpenMwPathValue(value);
    if (path.empty()) return {};
    if (path.front() == '?') {
        const std::size_t close = path.find('?', 1);
        // A "?" with no partner resolves to nothing; ReadOpenMwChain leaves out folders that
        // resolve to empty text.
        if (close == std::string::npos) return {};
        const std::string token = path.substr(0, close + 1);
        const std::string* folder = token == "?local?"        ? &folders.local
                                    : token == "?userconfig?" ? &folders.userConfig
                                    : token == "?userdata?"   ? &folders.userData
                                    : token == "?global?"     ? &folders.globalData
                                                              : nullptr;
        if (folder == nullptr || folder->empty()) return {};
        return Below(*folder, std::string_view(path).substr(close + 1));
    }
    if (!IsAbsolute(path)) return fileFolder.empty() ? std::string() : Below(fileFolder, path);
    // "/app/data" moves into the sandbox's folder, while "/apple" stays, as its fifth character is
    // no separator.
    if (!folders.sandboxApp.empty() && path.front() == '/' && path.compare(0, 4, "/app") == 0 &&
        (path.size() == 4 || IsSeparator(path[4])))
        return Below(folders.sandboxApp, std::string_view(path).substr(4));
    return path;
}

OpenMwChain ReadOpenMwChain(const OpenMwFolders& folders,
                            const std::function<std::string(const std::string& path)>& read) {
    OpenMwChain chain;
    const auto fileIn = [](const std::string& folder) { return Below(folder, "openmw.cfg"); };
    // Reads the folder's openmw.cfg where there is one.
    const auto load = [&](const std::string& folder) -> std::optional<ParsedFile> {
        const std::string file = fileIn(folder);
        // Noted before the file is known to exist, since this list also counts the steps of the
        // chain against kMaxFilesInChain.
        chain.placesLooked.push_back(file);
        const PathStamp stamp = StampOf(file);
        if (!stamp.exists) return std::nullopt;
        if (stamp.isFolder) {
            // Not a file to read; the reader says so where it tells of such files.
            read(file);
            return std::nullopt;
        }
        chain.filesRead.push_back(file);
        return ParsedFile{folder, ParseOpenMwFile(read(file))};
    };

    std::vector<ParsedFile> files;
    std::vector<std::string> pending;  // a stack: the next folder to read is at the back
    std::set<std::string> seen;
    const auto follow = [&](const ParsedFile& file) {
        // Pushed in reverse so that the first config= line is popped first. The folders that its
        // file names then land above its siblings, which makes the order depth first.
        for (auto config = file.entries.configs.rbegin(); config != file.entries.configs.rend(); ++config) {
            std::string folder = ResolveOpenMwPath(*config, file.folder, folders);
            if (!folder.empty()) pending.push_back(std::move(folder));
        }
    };

    std::optional<ParsedFile> first;
    if (!folders.local.empty()) first = load(folders.local);
    if (!first && !folders.globalConfig.empty()) first = load(folders.globalConfig);
    if (first) {
        // Marked as read so that a config= line leading back to the first file does not load it
        // twice.
        seen.insert(FolderKey(first->folder));
        follow(*first);
        // The test is on the lines as written: a config= line that resolves to nothing still keeps
        // the user's file from being added.
        if (first->entries.configs.empty() && !folders.userConfig.empty())
            pending.push_back(folders.userConfig);
        files.push_back(std::move(*first));
    } else if (!folders.userConfig.empty()) {
        pending.push_back(folders.userConfig);
    }

    // Missing files count towards the limit too; once it is reached, the folders still pending are
    // dropped without an error.
    while (!pending.empty() && chain.placesLooked.size() < kMaxFilesInChain) {
        const std::string folder = std::move(pending.back());
        pending.pop_back();
        // Marked before loading, so a folder without an openmw.cfg is not looked in again either.
        if (!seen.insert(FolderKey(folder)).second) continue;
        std::optional<ParsedFile> file = load(folder);
        if (!file) continue;
        // The current file is appended afterwards and so survives its own "replace=config".
        // Dropped files stay in filesRead and in seen, and the folders they had queued remain
        // pending.
        if (Contains(file->entries.replace, "config") && files.size() > 1) files.resize(1);
        follow(*file);
        files.push_back(std::move(*file));
    }

    std::vector<std::string> data;
    std::optional<std::string> local;
    for (const ParsedFile& file : files) {
        std::vector<std::string> resolved;
        for (const std::string& value : file.entries.data) {
            std::string folder = ResolveOpenMwPath(value, file.folder, folders);
            if (!folder.empty()) resolved.push_back(std::move(folder));
        }
        // A replacing file clears the earlier folders even when none of its own resolve.
        Compose(data, resolved, Contains(file.entries.replace, "data"));
        Compose(chain.archives, file.entries.archives, Contains(file.entries.replace, "fallback-archive"));
        // The last file with a data-local= line decides, even if its value resolves to empty text:
        // the earlier folder is then gone and none is added below.
        if (file.entries.dataLocal) local = ResolveOpenMwPath(*file.entries.dataLocal, file.folder, folders);
    }
    chain.dataFolders = std::move(data);
    if (local && !local->empty()) chain.dataFolders.push_back(std::move(*local));
    return chain;
}

}  // namespace velmora
