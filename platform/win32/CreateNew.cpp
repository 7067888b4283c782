#include <windows.h>

#include "platform/Error.h"
#include "platform/File.h"
#include "platform/NativePath.h"

namespace velmora {

File File::CreateNew(const std::string& path) {
    // CREATE_NEW fails for every existing name, a link included, and never opens
    // what is there; other writers are denied while the file is open.
    const HANDLE handle = ::CreateFileA(ToNativePathForCreate(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) ThrowLastIoError();
    return File(reinterpret_cast<std::intptr_t>(handle));
}

}  // namespace velmora
