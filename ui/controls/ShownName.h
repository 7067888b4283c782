#pragma once

#include <cstddef>
#include <string_view>

namespace velmora {

// Names of up to this many bytes are shown whole: no longer path can be opened
// by the game (the Windows path limit less its closing NUL).
inline constexpr std::size_t kLongestShownName = 259;
// How many bytes of a longer name are shown.
inline constexpr std::size_t kShownNameStart = 64;

// How many of a name's bytes a control shows: all of a name up to
// kLongestShownName, else its first bytes (whole characters), followed by "…" and
// its length in bytes ("nnn… (262,108 bytes)"), so that no name costs more to show
// than a path.
std::size_t ShownNameLength(std::string_view name);

}  // namespace velmora
