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

// What openmw.cfg says about the game's data: the data folders (data=, then
// data-local=) and the archives (fallback-archive=), each in file order, which is
// the order in which a later one overrides an earlier one. A value in double
// quotes keeps everything between them, with "&&" for "&" and "&"" for a quote.
struct OpenMwConfig {
    std::vector<std::string> dataFolders;
    std::vector<std::string> archives;
};
OpenMwConfig ParseOpenMwConfig(std::string_view text);

}  // namespace velmora
