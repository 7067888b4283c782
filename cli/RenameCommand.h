#pragma once

#include "cli/Arguments.h"
#include "cli/Console.h"

namespace velmora::cli {

// Renames texture names in every mesh and saves each changed mesh as the windows
// save it; the exit status.
int RunRename(const RenameCommand& command, Console& console);

}  // namespace velmora::cli
