/*
 * Answers no to the Windows question on POSIX systems.
 */
#include "platform/System.h"

namespace velmora {

bool IsWindowsProgram() {
    return false;
}

}  // namespace velmora
