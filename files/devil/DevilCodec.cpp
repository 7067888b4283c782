#include "files/devil/DevilCodec.h"

#include <IL/il.h>

#include "platform/Error.h"
#include "platform/NativePath.h"

namespace velmora {

namespace {

// Start-up skips DevIL's initialisation when reading the game folder failed, so
// every call checks it: without it DevIL has no current image to work on.
bool devilInitialised = false;

}  // namespace

void DevilCodec::Init() {
    if (devilInitialised) return;
    ilInit();
    devilInitialised = true;
}

bool DevilCodec::LoadImage(const std::string& path) {
    if (!devilInitialised) return false;
    const std::string native = ToNativePath(path);
    return ilLoadImage(native.c_str()) != IL_FALSE;
}

bool DevilCodec::SaveImage(const std::string& path) {
    if (!devilInitialised) return false;
    std::string native;
    try {
        native = ToNativePathForCreate(path);
    } catch (const Error&) {
        // A name that Windows cannot create is a file DevIL cannot write.
        return false;
    }
    // IL_FILE_OVERWRITE stays off (DevIL's default), so an existing file is refused.
    return ilSaveImage(native.c_str()) != IL_FALSE;
}

}  // namespace velmora
