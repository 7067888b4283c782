#pragma once

#include <QString>
#include <cstddef>
#include <string>
#include <string_view>

namespace velmora {

// Mesh and texture names: the game's code page, so that a name shown in a
// control and read back gives the same bytes.
QString NameToQString(std::string_view name);
std::string NameFromQString(const QString& text);
// True when every character of the text has a byte in the game's code page.
bool IsNameText(const QString& text);

// Names of up to this many bytes are shown whole: no longer path can be opened
// by the game (the Windows path limit less its closing NUL).
inline constexpr std::size_t kLongestShownName = 259;
// How many bytes of a longer name are shown.
inline constexpr std::size_t kShownNameStart = 64;

// What a control shows for a name: the name itself, or for a name longer than
// kLongestShownName, its first bytes (whole characters), "…" and its length in
// bytes ("nnn… (262,108 bytes)"), so that no name costs more to show than a path.
QString ShownName(std::string_view name);
// Its parts: how many of the name's bytes are shown, and what follows them
// (empty for a name shown whole).
std::size_t ShownNameLength(std::string_view name);
QString ShownNameCut(std::string_view name);

// Paths of the operating system: its local 8-bit encoding.
QString PathToQString(const std::string& path);
std::string PathFromQString(const QString& path);

}  // namespace velmora
