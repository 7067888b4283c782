#include "platform/FileServices.h"

#include <windows.h>
// The interface's DeleteFile, not the Windows macro for DeleteFileA.
#undef DeleteFile

#include <vector>

#include "platform/Error.h"
#include "platform/NativePath.h"
#include "platform/PathRules.h"

namespace velmora {

namespace {

bool IsFolder(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The folder part of a path, without its last separator; a drive root ("C:\")
// and the root of the current drive ("\") keep theirs.
std::string ParentFolder(const std::string& path, const PathStyle& style) {
    std::size_t end = path.size();
    while (end > 0) {
        const std::size_t last = CharacterStart(path, end - 1, style);
        if (last == end - 1 && (path[last] == '\\' || path[last] == '/')) break;
        end = last;
    }
    if (end == 0) return {};
    if (end == 1 || (end == 3 && path[1] == ':')) return path.substr(0, end);  // "\" or "C:\"
    return path.substr(0, end - 1);
}

bool CreateFolders(const std::string& path, const PathStyle& style) {
    if (path.empty() || IsFolder(path)) return true;
    const std::string parent = ParentFolder(path, style);
    // A drive root or a bare drive cannot be created; when it does not exist the
    // folder below it fails.
    if (!parent.empty() && parent != path && !CreateFolders(parent, style)) return false;
    if (HasForbiddenNameCharacter(path, style)) return false;
    return ::CreateDirectoryA(path.c_str(), nullptr) != FALSE || IsFolder(path);
}

class Win32FileServices final : public FileServices {
  public:
    bool FileExists(const std::string& path) override {
        const DWORD attributes = ::GetFileAttributesA(ToNativePath(path).c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    }

    bool FolderExists(const std::string& path) override { return IsFolder(ToNativePath(path)); }

    bool DeleteFile(const std::string& path) override {
        return ::DeleteFileA(ToNativePath(path).c_str()) != FALSE;
    }

    bool CopyFileNoReplace(const std::string& source, const std::string& dest) override {
        if (HasForbiddenNameCharacter(dest, NativePathStyle())) {
            ::SetLastError(ERROR_INVALID_NAME);
            return false;
        }
        return ::CopyFileA(ToNativePath(source).c_str(), dest.c_str(), TRUE) != FALSE;
    }

    bool ForceDirectories(const std::string& path) override {
        if (path.empty()) throw Error("Unable to create directory");
        const PathStyle style = NativePathStyle();
        std::string folder = path;
        while (folder.size() > 1 && EndsWithSeparator(folder, style) &&
               !(folder.size() == 3 && folder[1] == ':')) {
            folder.pop_back();
        }
        return CreateFolders(folder, style);
    }
};

}  // namespace

FileServices& SystemFileServices() {
    static Win32FileServices services;
    return services;
}

std::string SystemTempPath() {
    // Room for 255 characters with the terminating NUL, as the program always
    // asked; a longer folder is fetched whole rather than cut.
    std::vector<char> buffer(255);
    DWORD length = ::GetTempPathA(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length >= buffer.size()) {
        buffer.resize(length + 1u);
        length = ::GetTempPathA(static_cast<DWORD>(buffer.size()), buffer.data());
        if (length >= buffer.size()) return {};
    }
    return std::string(buffer.data(), length);
}

}  // namespace velmora
