#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// What GetPrivateProfileString gives for the key of the section in an ini file of
// that text; nullopt where it gives its default (no such key, or a key without
// "="). Read as the Windows profile functions read it: lines end at CR or LF;
// white space around section names, keys and values is dropped; section names and
// keys compare without regard to ASCII case; only the first section of the name
// counts, and in it the first line of the key; a value in a pair of double or
// single quotes loses them.
std::optional<std::string> ReadProfileString(std::string_view text, std::string_view section,
                                             std::string_view key);

// Morrowind.ini, section [Archives]: the archives named "Archive 0=...",
// "Archive 1=...", as the profile functions read each key, in the order of their
// numbers (the game reads them one after the other, a later one overriding an
// earlier one). The list ends at the first number without a value ("Archive 0",
// "Archive 2" and no "Archive 1": Archive 0 alone), as OpenMW's importer of
// Morrowind.ini reads it.
std::vector<std::string> ParseIniArchives(std::string_view text);

}  // namespace velmora
