#pragma once

#include <optional>
#include <string>

namespace velmora::cli {

// Names in a mesh are single-byte text in the game's code page (Windows-1252 on
// Linux); the terminal speaks UTF-8. The conversion is the windows' own, which
// brings every byte back unchanged, so a name copied from the output of `list`
// into `rename` finds the same bytes.
std::string GameTextToUtf8(const std::string& bytes);
// Empty when the text is no valid UTF-8 or holds a character the code page lacks.
std::optional<std::string> Utf8ToGameText(const std::string& utf8);

// A JSON string literal, quotes included. Invalid UTF-8 becomes U+FFFD.
std::string JsonString(const std::string& utf8);

// A field of a tab-separated row: control characters (tab and line ends among
// them) are shown as their Unicode control pictures so that every record stays
// one row of three fields. Backslashes stay as they are: they are the paths'
// own separators.
std::string TsvField(const std::string& utf8);

}  // namespace velmora::cli
