// The game-folder operations and the file services that the save uses, for as
// long as the files and platform layers do not provide them in this tree.
// Linked only when velmora_files is missing.
#include <filesystem>
#include <system_error>

#include "SaveTestSupport.h"
#include "files/GameFolders.h"
#include "platform/Error.h"
#include "platform/NativePath.h"

namespace velmora {

std::string GameTexturesDir(const std::string& gameDataDir) {
    return gameDataDir + "\\Textures\\";
}

// The order of the parts is the order of the search: the game's textures, then the root of the CD,
// then the CD's own Data Files. With cdSwitch off, cdPath is not used at all.
std::string BuildTextureSearchPath(const std::string& gameDataDir, bool cdSwitch, const std::string& cdPath,
                                   const PathStyle& style) {
    std::string path = GameTexturesDir(gameDataDir);
    if (cdSwitch)
        path += ";" + cdPath + ";" + WithTrailingSeparator(cdPath, style) + "Data Files\\Textures\\";
    return path;
}

std::string FindFileOnPath(const std::string& name, const std::string& folders, FileServices& files,
                           const PathStyle& style) {
    if (files.FileExists(name)) return name;
    std::size_t position = 0;
    while (position < folders.size()) {
        // Empty parts are skipped, so "a;;b" searches two folders and a leading or trailing ";"
        // adds none.
        if (folders[position] == ';') {
            ++position;
            continue;
        }
        std::size_t end = position;
        while (end < folders.size() && folders[end] != ';') {
            const bool lead =
                style.isLeadByte != nullptr && style.isLeadByte(static_cast<unsigned char>(folders[end]));
            end += lead && end + 1 < folders.size() ? 2u : 1u;
        }
        const std::string folder = folders.substr(position, end - position);
        const std::string candidate =
            (EndsWithSeparatorOrColon(folder, style) ? folder : folder + "\\") + name;
        if (files.FileExists(candidate)) return candidate;
        position = end;
    }
    // An empty result means not found; folders are tried left to right and the first hit ends the
    // search.
    return {};
}

}  // namespace velmora

namespace velmora::test {

namespace {

namespace fs = std::filesystem;

// Windows file services over std::filesystem.
class DiskFileServices : public FileServices {
  public:
    // A folder at the path counts as no file, and an error from the query gives false where the
    // overload without error would throw.
    bool FileExists(const std::string& path) override {
        std::error_code error;
        return fs::is_regular_file(ToNativePath(path), error);
    }
    bool DeleteFile(const std::string& path) override {
        std::error_code error;
        // std::filesystem's remove also deletes an empty folder, so the file check keeps this call
        // to files.
        return FileExists(path) && fs::remove(ToNativePath(path), error);
    }
    bool CopyFileNoReplace(const std::string& source, const std::string& dest) override {
        std::error_code error;
        if (!FileExists(source) || fs::exists(ToNativePath(dest), error)) return false;
        if (fs::copy_file(ToNativePath(source), ToNativePath(dest), fs::copy_options::none, error))
            return true;
        fs::remove(ToNativePath(dest), error);
        return false;
    }
    bool ForceDirectories(const std::string& path) override {
        if (path.empty()) throw Error("Cannot create directory");
        std::error_code error;
        fs::create_directories(ToNativePath(path), error);
        // The answer is taken from the disk because create_directories returns false for a folder
        // that already exists, which counts as success here.
        return fs::is_directory(ToNativePath(path), error);
    }
};

}  // namespace

// One object, made at the first call, serves all callers, who must not delete it.
FileServices& TestFileServices() {
    static DiskFileServices services;
    return services;
}

}  // namespace velmora::test
