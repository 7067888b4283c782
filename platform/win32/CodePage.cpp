/*
 * Converts between the process's ANSI code page and UTF-16, whole strings or one character. The
 * string functions call the system twice, first to measure and then to fill a buffer of that
 * length.
 */
#include "platform/CodePage.h"

#include <windows.h>

namespace velmora {

std::u16string AnsiToUtf16(const std::string& text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    // The explicit size keeps embedded NULs and adds no terminator: under code page 1252, "a",
    // NUL, "b" gives three units.
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
    std::u16string result(static_cast<std::size_t>(length), u'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), size, reinterpret_cast<wchar_t*>(result.data()), length);
    return result;
}

std::string Utf16ToAnsi(const std::u16string& text) {
    if (text.empty()) return {};
    const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
    const int size = static_cast<int>(text.size());
    const int length = WideCharToMultiByte(CP_ACP, 0, wide, size, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide, size, result.data(), length, nullptr, nullptr);
    return result;
}

std::optional<std::string> SystemTextOf(char16_t character) {
    const wchar_t wide = static_cast<wchar_t>(character);
    char bytes[8] = {};
    BOOL lost = FALSE;
    // No best fit: a look-alike ("x" for the times sign) is the caller's choice.
    const int length =
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, &wide, 1, bytes, sizeof bytes, nullptr, &lost);
    // lost is set when the default character stood in, so an unmappable character yields nullopt
    // instead of "?".
    if (length <= 0 || lost != FALSE) return std::nullopt;
    return std::string(bytes, static_cast<std::size_t>(length));
}

}  // namespace velmora
