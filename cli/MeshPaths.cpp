#include "cli/MeshPaths.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/Error.h"
#include "platform/NativePath.h"
#include "platform/PathRules.h"

namespace velmora::cli {

namespace fs = std::filesystem;

namespace {

bool HasMeshExtension(const std::string& name) {
    return name.size() >= 4 && AsciiUpper(name.substr(name.size() - 4)) == ".NIF";
}

std::string FileName(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The program's own texts for the usual failures, the system's for the rest.
std::string FolderErrorText(const std::error_code& error) {
    if (error == std::errc::no_such_file_or_directory) return IoErrorText(kErrorPathNotFound);
    if (error == std::errc::permission_denied) return IoErrorText(kErrorAccessDenied);
    return error.message();
}

// Appends every mesh below `native` to `found`, relative to the folder the walk
// started in (`relative` is this folder's place in it). A folder that cannot be
// read is reported and passed over; links to folders are not followed, so a loop
// of links cannot trap the walk.
void WalkFolder(const fs::path& native, const std::string& relative, std::vector<std::string>& found,
                const std::function<void(const std::string&, const std::string&)>& reportFolder) {
    std::error_code error;
    fs::directory_iterator it(native, error);
    std::vector<std::pair<std::string, bool>> entries;  // name, is a folder
    for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        if (it->is_directory(typeError) && !it->is_symlink(typeError)) {
            entries.emplace_back(name, true);
        } else if (HasMeshExtension(name) && it->is_regular_file(typeError)) {
            entries.emplace_back(name, false);
        }
    }
    if (error) {
        reportFolder(relative, FolderErrorText(error));
        return;
    }
    std::sort(entries.begin(), entries.end());
    for (const auto& [name, isFolder] : entries) {
        const std::string path = relative.empty() ? name : relative + "/" + name;
        if (isFolder) {
            WalkFolder(native / name, path, found, reportFolder);
        } else {
            found.push_back(path);
        }
    }
}

}  // namespace

std::string JoinPath(const std::string& folder, const std::string& relative) {
    if (folder.empty()) return relative;
    // A folder written with "\" only gets "\" between its parts too.
    const bool backslashes = folder.find('\\') != std::string::npos && folder.find('/') == std::string::npos;
    const char separator = backslashes ? '\\' : '/';
    std::string joined = folder;
    if (joined.back() != '/' && joined.back() != '\\') joined += separator;
    const std::size_t start = joined.size();
    joined += relative;
    std::replace(joined.begin() + static_cast<std::ptrdiff_t>(start), joined.end(), '/', separator);
    return joined;
}

std::vector<MeshPath> CollectMeshes(
    const std::vector<std::string>& paths,
    const std::function<void(const std::string&, const std::string&)>& report) {
    std::vector<MeshPath> meshes;
    for (const std::string& given : paths) {
        const fs::path native = ToNativePath(given);
        std::error_code error;
        const fs::file_status status = fs::status(native, error);
        if (fs::is_directory(status)) {
            std::vector<std::string> found;
            WalkFolder(native, "", found, [&](const std::string& relative, const std::string& message) {
                report(relative.empty() ? given : JoinPath(given, relative), message);
            });
            for (const std::string& relative : found)
                meshes.push_back({JoinPath(given, relative), relative, false});
        } else if (fs::exists(status)) {
            meshes.push_back({given, FileName(given), true});
        } else {
            report(given, IoErrorText(kErrorFileNotFound));
        }
    }
    return meshes;
}

}  // namespace velmora::cli
