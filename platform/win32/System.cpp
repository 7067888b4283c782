/*
 * Gives a fixed answer, so nothing is asked at run time.
 */
#include "platform/System.h"

namespace velmora {

bool IsWindowsProgram() {
    return true;
}

}  // namespace velmora
