#include "platform/PathRules.h"

namespace velmora {

// Linux paths and names are single-byte text in the game's code page.
PathStyle NativePathStyle() {
    return PosixPathStyle();
}

}  // namespace velmora
