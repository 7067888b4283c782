/*
 * Converts text between Windows-1252 bytes and UTF-16, and single UTF-16 units to UTF-8. One table
 * serves both directions: AnsiToUtf16 indexes it by byte, Utf16ToAnsi searches it for the unit.
 * Its values are distinct and lie outside the directly copied ranges, so every byte survives the
 * round trip.
 */
#include "platform/CodePage.h"

#include <array>

namespace velmora {

namespace {

// Bytes 0x80 to 0x9F of Windows-1252; the undefined ones keep their C1 value.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

std::u16string AnsiToUtf16(const std::string& text) {
    std::u16string result;
    result.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would fail the range test
        // below.
        const auto byte = static_cast<unsigned char>(c);
        result.push_back(byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80u] : char16_t{byte});
    }
    return result;
}

std::string Utf16ToAnsi(const std::u16string& text) {
    std::string result;
    result.reserve(text.size());
    for (const char16_t c : text) {
        char byte = '?';
        if (c < 0x80 || (c >= 0xA0 && c < 0x100)) {
            byte = static_cast<char>(c);
        } else {
            // 0x0081 matches entry 1 and gives byte 0x81; 0x0080 has no entry and stays '?'.
            for (std::size_t i = 0; i < kHighControls.size(); ++i) {
                if (kHighControls[i] == c) byte = static_cast<char>(0x80 + i);
            }
        }
        result.push_back(byte);
    }
    return result;
}

// Half of a surrogate pair has no UTF-8 form, so it gives no text.
std::optional<std::string> SystemTextOf(char16_t character) {
    // The toolkit reads system text as UTF-8 here, whatever the locale says.
    if (character >= 0xD800 && character < 0xE000) return std::nullopt;
    std::string text;
    if (character < 0x80) {
        text.push_back(static_cast<char>(character));
    } else if (character < 0x800) {
        text.push_back(static_cast<char>(0xC0 | (character >> 6)));
        text.push_back(static_cast<char>(0x80 | (character & 0x3F)));
    } else {
        // 0x20AC becomes the bytes E2 82 AC.
        text.push_back(static_cast<char>(0xE0 | (character >> 12)));
        text.push_back(static_cast<char>(0x80 | ((character >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (character & 0x3F)));
    }
    return text;
}

}  // namespace velmora
