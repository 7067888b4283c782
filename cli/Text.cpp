/*
 * Converts names between the game's code page and UTF-8, with UTF-16 as the step between, and
 * prepares UTF-8 for JSON and tab-separated output. DecodeUtf8 is the strict reader behind two of
 * the functions: Utf8ToGameText gives up at its first failure, while JsonString writes a
 * replacement character and reads on. TsvField looks at single bytes and does not decode.
 */
#include "cli/Text.h"

#include <cstdint>

#include "platform/CodePage.h"

namespace velmora::cli {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        // U+20AC gives 0xE0 | 0x02, 0x80 | 0x02 and 0x80 | 0x2C, that is E2 82 AC.
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Decodes one code point at `at` and moves past it; nothing when the bytes there
// are no well-formed UTF-8 (overlong forms and surrogates included), in which
// case `at` moves past one byte.
std::optional<char32_t> DecodeUtf8(const std::string& text, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80) return lead;
    int extra;
    char32_t code;
    // The smallest code point that needs this many bytes. A lower result is an overlong form: C0
    // AF decodes to 0x2F, below 0x80, and is refused.
    char32_t minimum;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, code = lead & 0x1Fu, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, code = lead & 0x0Fu, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, code = lead & 0x07u, minimum = 0x10000;
    } else {
        // Continuation bytes (80 to BF) and bytes from F8 up cannot start a sequence.
        return std::nullopt;
    }
    // Reads ahead in a copy, so that a failure leaves `at` just past the lead byte.
    std::size_t next = at;
    for (int i = 0; i < extra; ++i, ++next) {
        if (next >= text.size()) return std::nullopt;
        const auto byte = static_cast<unsigned char>(text[next]);
        if ((byte & 0xC0) != 0x80) return std::nullopt;
        code = code << 6 | (byte & 0x3Fu);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
    at = next;
    return code;
}

}  // namespace

std::string GameTextToUtf8(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    // The code page has no characters beyond U+FFFF, so there are no surrogates.
    for (const char16_t unit : AnsiToUtf16(bytes)) AppendUtf8(out, unit);
    return out;
}

std::optional<std::string> Utf8ToGameText(const std::string& utf8) {
    std::u16string units;
    units.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const auto code = DecodeUtf8(utf8, at);
        // The cast below keeps only 16 bits: without this test U+1F600 would turn into U+F600,
        // another character.
        if (!code || *code > 0xFFFF) return std::nullopt;
        units.push_back(static_cast<char16_t>(*code));
    }
    // Characters the code page lacks come back as "?", which a round trip shows.
    std::string text = Utf16ToAnsi(units);
    // A "?" in the input itself still passes, since it comes back as the same character.
    if (AnsiToUtf16(text) != units) return std::nullopt;
    return text;
}

std::string JsonString(const std::string& utf8) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    out.reserve(utf8.size() + 2);
    for (std::size_t at = 0; at < utf8.size();) {
        const std::size_t start = at;
        const auto code = DecodeUtf8(utf8, at);
        if (!code) {
            // One replacement for each byte that fails: E2 82 cut off at the end of the text gives
            // two.
            AppendUtf8(out, kReplacement);
            continue;
        }
        switch (*code) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (*code < 0x20 || *code == 0x7F) {
                    out += "\\u00";
                    out += kHex[*code >> 4];
                    out += kHex[*code & 0xF];
                } else {
                    out.append(utf8, start, at - start);
                }
        }
    }
    out += '"';
    return out;
}

std::string TsvField(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (const char c : utf8) {
        // Where char is signed, bytes from 0x80 up are negative and would be taken for control
        // characters below.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20) {
            // The pictures stand in the order of the control codes: a tab, 0x09, becomes U+2409.
            AppendUtf8(out, char32_t{0x2400} + byte);
        } else if (byte == 0x7F) {
            AppendUtf8(out, 0x2421);
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace velmora::cli
