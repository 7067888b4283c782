/*
 * Reads picture files whole or just their first bytes, and tells a picture's size and format from
 * header bytes without decoding any pixels. TextureFormatName trusts the magic at the start before
 * the file name, so a DDS file with a ".tga" name is still described as DDS. Its result can be
 * handed to PictureInfoText, which joins it to the size for display.
 */
#include "files/PictureFile.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>

#include "platform/CodePage.h"
#include "platform/Error.h"
#include "platform/File.h"

namespace velmora {

namespace {

// Puts the number together from little-endian bytes, whatever the machine's own order. The caller
// must have checked that at + 4 bytes are there.
std::uint32_t Read32(std::span<const unsigned char> bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
           std::uint32_t{bytes[at + 3]} << 24;
}

std::string Depth(unsigned bits) {
    return std::to_string(bits) + "-bit";
}

std::string DdsFormat(std::span<const unsigned char> head) {
    // The pixel format lies at 76 (behind the magic and the first 72 bytes of the header).
    constexpr std::uint32_t alphaPixels = 0x1, alphaOnly = 0x2, fourCc = 0x4, rgb = 0x40, luminance = 0x20000;
    // 108 is the end of the last field read below, the alpha mask at 104.
    if (head.size() < 108) return "DDS";
    const std::uint32_t flags = Read32(head, 80);
    const unsigned bits = Read32(head, 88);
    // Tested first, as a four-character code names the format by itself, for example "DXT1".
    if ((flags & fourCc) != 0) {
        std::string code;
        for (std::size_t i = 84; i < 88; ++i) {
            if (head[i] == 0) break;
            code.push_back(std::isprint(head[i]) != 0 ? static_cast<char>(head[i]) : '?');
        }
        return code.empty() ? "DDS" : code;
    }
    // The flag alone is not enough: with an empty alpha mask the picture counts as having no
    // alpha.
    const bool alpha = (flags & alphaPixels) != 0 && Read32(head, 104) != 0;
    if ((flags & rgb) != 0) return std::string(alpha ? "RGBA " : "RGB ") + Depth(bits);
    if ((flags & luminance) != 0) return std::string(alpha ? "grey+alpha " : "grey ") + Depth(bits);
    if ((flags & alphaOnly) != 0) return "alpha " + Depth(bits);
    return "DDS";
}

std::string TgaFormat(std::span<const unsigned char> head) {
    if (head.size() < 18) return "TGA";
    const unsigned type = head[2];
    const unsigned bits = head[16];
    // Run-length types are the plain ones plus 8, so the remainder treats 9 like 1 and 11 like 3.
    // Type 10 with 24 bits gives "TGA 24-bit RLE".
    std::string kind = type % 8 == 1 ? "palette " : type % 8 == 3 ? "grey " : "";
    std::string text = "TGA " + kind + Depth(bits);
    if (type >= 9) text += " RLE";
    return text;
}

}  // namespace

std::vector<unsigned char> ReadPictureFile(const std::string& path) {
    std::vector<unsigned char> bytes;
    try {
        File file = File::OpenRegularForReading(path);
        bytes.resize(static_cast<std::size_t>(file.Size()));
        // Cuts the buffer to what was really read, should that be less than the size asked for.
        bytes.resize(file.Read(bytes.data(), bytes.size()));
    } catch (const Error&) {
        // A failed read ends in the same message as a failed opening.
        throw Error("Cannot open file " + path);
    }
    return bytes;
}

std::vector<unsigned char> ReadTextureHead(const std::string& path) {
    std::vector<unsigned char> head(kTextureHeadSize);
    try {
        File file = File::OpenRegularForReading(path);
        // A short file gives a short head, so code that uses it must check the size first.
        head.resize(file.Read(head.data(), head.size()));
    } catch (const Error&) {
        // An unreadable file gives an empty head instead of an error.
        head.clear();
    }
    return head;
}

std::optional<PictureSize> BitmapPictureSize(std::span<const unsigned char> bitmap) {
    if (bitmap.size() < 26 || bitmap[0] != 'B' || bitmap[1] != 'M') return std::nullopt;
    const auto width = static_cast<std::int32_t>(Read32(bitmap, 18));
    const auto height = static_cast<std::int32_t>(Read32(bitmap, 22));
    // A negative height marks a bitmap stored top row first, so -256 is a height of 256. INT32_MIN
    // is refused because it has no positive counterpart for std::abs.
    if (width <= 0 || height == 0 || height == INT32_MIN) return std::nullopt;
    return PictureSize{width, std::abs(height)};
}

std::string TextureFormatName(std::span<const unsigned char> head, std::string_view fileName) {
    if (head.size() >= 4 && head[0] == 'D' && head[1] == 'D' && head[2] == 'S' && head[3] == ' ')
        return DdsFormat(head);
    if (head.size() >= 30 && head[0] == 'B' && head[1] == 'M') return "BMP " + Depth(head[28]);
    const std::size_t dot = fileName.rfind('.');
    std::string extension;
    // A dot in a folder name does not count: "old.d\wood" has no extension.
    if (dot != std::string_view::npos && fileName.find_first_of("\\/", dot) == std::string_view::npos) {
        for (const char c : fileName.substr(dot + 1)) {
            extension.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        }
    }
    // A TGA file has no magic at its start: its extension names it.
    if (extension == "TGA") return TgaFormat(head);
    return extension;
}

std::string PictureInfoText(PictureSize size, const std::string& format) {
    // Converted once, at the first call; "x" stands in where the conversion gives nothing.
    static const std::string times = SystemTextOf(u'\u00D7').value_or("x");
    // The text begins with a space, as in " 256x128 DXT1".
    std::string text = " " + std::to_string(size.width) + times + std::to_string(size.height);
    if (!format.empty()) text += " " + format;
    return text;
}

}  // namespace velmora
