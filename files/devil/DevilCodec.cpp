#include "files/devil/DevilCodec.h"

#include <IL/il.h>

#include "platform/Error.h"
#include "platform/NativePath.h"

namespace velmora {

namespace {

// Start-up skips DevIL's initialisation when reading the game folder failed, so
// every call checks it: without it DevIL has no current image to work on.
bool devilInitialised = false;

// DevIL keeps a small stack of error codes; drained so that a later failure is
// never read as an old one.
void ClearDevilErrors() {
    while (ilGetError() != IL_NO_ERROR) {
    }
}

}  // namespace

void DevilCodec::Init() {
    if (devilInitialised) return;
    ilInit();
    devilInitialised = true;
}

bool DevilCodec::LoadImage(const std::string& path) {
    if (!devilInitialised) return false;
    const std::string native = ToNativePath(path);
    const bool loaded = ilLoadImage(native.c_str()) != IL_FALSE;
    ClearDevilErrors();
    return loaded;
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
    const bool saved = ilSaveImage(native.c_str()) != IL_FALSE;
    ClearDevilErrors();
    return saved;
}

}  // namespace velmora
