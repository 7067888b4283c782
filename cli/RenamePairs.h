#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cli/Arguments.h"
#include "cli/Console.h"

namespace velmora::cli {

// The renames of one command in game text: each name found in a mesh (the key)
// and the name its records get.
struct RenameTable {
    std::map<std::string, std::string, std::less<>> newNames;
    std::map<std::string, std::string> origins;  // where each pair was given, for messages
};

// Reads the --map files, converts every pair to game text and checks it; every
// problem is reported. False when the command must be refused: an unreadable map
// file, a line without "=", text the game's code page cannot hold, one name given
// two different new names, or a pair of different lengths (unless the command
// allows any length), which ends with the windows' own message.
bool BuildRenameTable(const RenameCommand& command, Console& console, RenameTable& table);

}  // namespace velmora::cli
