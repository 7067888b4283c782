#include <windows.h>

#include "platform/PathRules.h"

namespace velmora {

namespace {

// Lead bytes of the system's ANSI code page, which is what names and paths are in.
bool IsSystemLeadByte(unsigned char byte) {
    return ::IsDBCSLeadByte(byte) != FALSE;
}

}  // namespace

PathStyle NativePathStyle() {
    return {false, &IsSystemLeadByte};
}

}  // namespace velmora
