// The path rules over any bytes, under the Windows, POSIX and code page 932
// styles. The first byte of the input picks the style, the rest is the path.
//
// Invariants:
// - RemoveFileExt(x) + ExtractFileExt(x) == x, and the extension is empty or
//   starts with "." and is its own extension;
// - in single-byte styles the extension starts at the last "." behind the last
//   separator or ":" (checked against a plain search);
// - CharacterStart never moves more than one byte back, and never at all in a
//   single-byte style;
// - WithTrailingSeparator adds "\" exactly when EndsWithSeparator is false, and
//   the result then ends in a separator unless the "\" became the second byte of
//   a double-byte character;
// - a separator at the end is also a separator or colon at the end;
// - AsciiUpper keeps the length, is idempotent and changes only a to z.

#include <cstdint>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "platform/PathRules.h"

namespace {

using velmora::PathStyle;

bool IsSingleByteSeparatorOrColon(char c, const PathStyle& style) {
    return c == '\\' || c == ':' || (style.slashIsSeparator && c == '/');
}

// Where the extension starts in a single-byte style, found another way.
std::size_t PlainExtensionStart(const std::string& path, const PathStyle& style) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos) return dot;
    for (std::size_t i = dot + 1; i < path.size(); ++i) {
        if (IsSingleByteSeparatorOrColon(path[i], style)) return std::string::npos;
    }
    return dot;
}

// True when the last byte of text is a lead byte that has no second byte yet.
bool EndsInOpenLeadByte(const std::string& text, const PathStyle& style) {
    if (style.isLeadByte == nullptr || text.empty()) return false;
    const std::size_t last = velmora::CharacterStart(text, text.size() - 1, style);
    return last == text.size() - 1 && style.isLeadByte(static_cast<unsigned char>(text.back()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Paths on Windows stop at 260 bytes; longer inputs only slow the search down.
    if (size == 0 || size > 300) return 0;
    const PathStyle styles[] = {
        velmora::WindowsPathStyle(), velmora::PosixPathStyle(), {false, &velmora::IsLeadByteCodePage932}};
    const PathStyle& style = styles[data[0] % 3];
    const std::string path(reinterpret_cast<const char*>(data + 1), size - 1);

    const std::string ext = velmora::ExtractFileExt(path, style);
    const std::string stem = velmora::RemoveFileExt(path, style);
    FUZZ_CHECK(stem + ext == path);
    FUZZ_CHECK(ext.empty() || ext[0] == '.');
    FUZZ_CHECK(velmora::ExtractFileExt(ext, style) == ext);
    if (style.isLeadByte == nullptr) {
        const std::size_t start = PlainExtensionStart(path, style);
        FUZZ_CHECK(ext == (start == std::string::npos ? std::string() : path.substr(start)));
    }

    for (std::size_t i = 0; i < path.size(); ++i) {
        const std::size_t start = velmora::CharacterStart(path, i, style);
        FUZZ_CHECK(start == i || (style.isLeadByte != nullptr && start + 1 == i &&
                                  style.isLeadByte(static_cast<unsigned char>(path[start]))));
    }

    const bool endsWithSeparator = velmora::EndsWithSeparator(path, style);
    if (endsWithSeparator) FUZZ_CHECK(velmora::EndsWithSeparatorOrColon(path, style));
    const std::string withSeparator = velmora::WithTrailingSeparator(path, style);
    FUZZ_CHECK(withSeparator == (endsWithSeparator ? path : path + "\\"));
    if (!EndsInOpenLeadByte(path, style)) FUZZ_CHECK(velmora::EndsWithSeparator(withSeparator, style));

    const std::string upper = velmora::AsciiUpper(path);
    FUZZ_CHECK(upper.size() == path.size() && velmora::AsciiUpper(upper) == upper);
    for (std::size_t i = 0; i < path.size(); ++i) {
        FUZZ_CHECK(upper[i] == path[i] ||
                   (path[i] >= 'a' && path[i] <= 'z' && upper[i] == path[i] - 'a' + 'A'));
    }
    return 0;
}
