#include "platform/NativePath.h"

#include <algorithm>

namespace velmora {

std::string ToNativePath(const std::string& path) {
    std::string native = path;
    std::replace(native.begin(), native.end(), '\\', '/');
    return native;
}

std::string ToNativePathForCreate(const std::string& path) { return ToNativePath(path); }

}  // namespace velmora
