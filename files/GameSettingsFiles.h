#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Morrowind.ini, section [Archives]: the archives named "Archive 0=...",
// "Archive 1=...", in the order of their numbers (the game reads them one after
// the other, a later one overriding an earlier one). Keys and the section name
// are read without regard to case; spaces around keys and values are dropped.
std::vector<std::string> ParseIniArchives(std::string_view text);

}  // namespace velmora
