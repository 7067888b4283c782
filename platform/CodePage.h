#pragma once

#include <optional>
#include <string>

namespace velmora {

// The code page of mesh and texture names: on Windows the system's ANSI code
// page; on POSIX Windows-1252, where the five bytes it leaves undefined stand for
// the C1 control characters of the same value, so that every byte sequence
// converts to UTF-16 and back unchanged.
std::u16string AnsiToUtf16(const std::string& text);

// Characters that the code page cannot hold become "?".
std::string Utf16ToAnsi(const std::u16string& text);

// One character as the system's 8-bit text of paths and messages (on Windows the
// ANSI code page, on POSIX UTF-8, as the toolkit reads such text); nothing where
// that encoding cannot hold it.
std::optional<std::string> SystemTextOf(char16_t character);

}  // namespace velmora
