#include "platform/NativePath.h"

#include <windows.h>

#include "platform/Error.h"
#include "platform/PathRules.h"

namespace velmora {

std::string ToNativePath(const std::string& path) {
    return path;
}

// Windows itself refuses most forbidden characters, but takes a colon after the
// drive as the name of an alternate data stream: a texture named "a:b.dds" would
// vanish into a stream of the file "a". Refused here as on every platform.
std::string ToNativePathForCreate(const std::string& path) {
    if (HasForbiddenNameCharacter(path, NativePathStyle())) throw IoError(kErrorInvalidName);
    return path;
}

std::string ToWindowsPath(const std::string& path) {
    return path;
}

std::string FullPath(const std::string& path) {
    if (path.empty() || IsFullPath(path, NativePathStyle())) return path;
    // A relative path, "\x" or "D:x": the system knows the current drive and the
    // current folder of each drive.
    const DWORD size = ::GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::string full(size, '\0');
    const DWORD written = ::GetFullPathNameA(path.c_str(), size, full.data(), nullptr);
    if (written == 0 || written >= size) return path;
    full.resize(written);
    return full;
}

std::string DisplayPath(const std::string& path) {
    return path;
}

}  // namespace velmora
