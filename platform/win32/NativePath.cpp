#include "platform/NativePath.h"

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

std::string DisplayPath(const std::string& path) {
    return path;
}

}  // namespace velmora
