#pragma once

namespace velmora {

// Whether this is the Windows program (otherwise the Linux one), for texts that
// describe the program to its user.
bool IsWindowsProgram();

}  // namespace velmora
