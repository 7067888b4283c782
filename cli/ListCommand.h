#pragma once

#include "cli/Arguments.h"
#include "cli/Console.h"

namespace velmora::cli {

// Lists the texture records of every mesh, with where the game finds each when
// asked, or for "check" only those it finds nowhere; the exit status.
int RunList(const ListCommand& command, Console& console);

}  // namespace velmora::cli
