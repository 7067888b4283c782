#pragma once

#include "cli/Arguments.h"
#include "cli/Console.h"

namespace velmora::cli {

// Lists the texture records of every mesh; the exit status.
int RunList(const ListCommand& command, Console& console);

}  // namespace velmora::cli
