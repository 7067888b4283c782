/*
 * Judges from the header and the length alone whether a DDS file can be kept as it stands, without
 * decoding a pixel. The header fields are read once, the pixel format is reduced to either a block
 * size or a pixel size, and that size gives the bytes the whole mip chain must take up. The first
 * test that fails ends the check with false.
 */
#include <algorithm>
#include <iterator>

#include "files/codec/Writers.h"

namespace velmora::codec {

namespace {

// The first character goes into the lowest byte, the order in which Get32 reads a file, so the two
// compare directly: "DXT1" gives 0x31545844.
constexpr std::uint32_t FourCc(const char (&code)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[3])) << 24;
}

constexpr std::size_t kFileHeaderSize = 128;  // "DDS " and the 124-byte header
constexpr std::uint32_t kMipMapCount = 0x20000;
constexpr std::uint32_t kAlphaPixels = 0x1, kFourCc = 0x4, kRgb = 0x40;
constexpr std::uint32_t kCapsMipMap = 0x400000;
constexpr std::uint32_t kCaps2CubeMap = 0x200, kCaps2Volume = 0x200000;

// A partly covered 4 by 4 block counts whole: 10 by 6 pixels with 8-byte blocks take 3 * 2 * 8 =
// 48 bytes.
std::uint64_t BlockLevelSize(std::uint64_t width, std::uint64_t height, std::uint64_t blockBytes) {
    return std::max<std::uint64_t>(1, (width + 3) / 4) * std::max<std::uint64_t>(1, (height + 3) / 4) *
           blockBytes;
}

}  // namespace

bool IsGameReadyDds(std::span<const std::uint8_t> bytes) noexcept {
    // This one test covers every Get32 below, the last of which ends at byte 116.
    if (bytes.size() < kFileHeaderSize) return false;
    const std::uint8_t* at = bytes.data();
    if (Get32(at) != FourCc("DDS ") || Get32(at + 4) != 124 || Get32(at + 76) != 32) return false;
    const std::uint32_t flags = Get32(at + 8), height = Get32(at + 12), width = Get32(at + 16);
    const std::uint32_t mipCount = Get32(at + 28);
    const std::uint32_t formatFlags = Get32(at + 80), fourCc = Get32(at + 84), bitCount = Get32(at + 88);
    const std::uint32_t masks[4] = {Get32(at + 92), Get32(at + 96), Get32(at + 100), Get32(at + 104)};
    const std::uint32_t caps = Get32(at + 108), caps2 = Get32(at + 112);
    constexpr std::uint32_t kMaxSide = 1u << 16;
    // With sides of at most 65536, a level stays within 2^34 bytes, so the 64-bit sums below
    // cannot overflow.
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return false;
    if ((caps2 & (kCaps2CubeMap | kCaps2Volume)) != 0) return false;

    // Just one of the two is set by the branches below; the size loop tells blocks from plain
    // pixels by which one is not zero.
    std::uint64_t blockBytes = 0, pixelBytes = 0;
    if ((formatFlags & kFourCc) != 0) {
        if (fourCc == FourCc("DXT1")) {
            blockBytes = 8;
        } else if (fourCc == FourCc("DXT3") || fourCc == FourCc("DXT5")) {
            blockBytes = 16;
        } else {
            return false;
        }
    } else if ((formatFlags & kRgb) != 0) {
        struct Layout {
            std::uint32_t bits, r, g, b, a;
        };
        static constexpr Layout kLayouts[] = {
            {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},  // A8R8G8B8
            {32, 0xFF0000, 0xFF00, 0xFF, 0},           // X8R8G8B8
            {24, 0xFF0000, 0xFF00, 0xFF, 0},           // R8G8B8
            {16, 0x7C00, 0x3E0, 0x1F, 0x8000},         // A1R5G5B5
            {16, 0x7C00, 0x3E0, 0x1F, 0},              // X1R5G5B5
            {16, 0xF00, 0xF0, 0xF, 0xF000},            // A4R4G4B4
            {16, 0xF800, 0x7E0, 0x1F, 0},              // R5G6B5
        };
        // Without the alpha flag the alpha mask counts as zero, so a 32-bit file with a leftover
        // mask still matches the X8R8G8B8 row.
        const std::uint32_t alphaMask = (formatFlags & kAlphaPixels) != 0 ? masks[3] : 0;
        const bool known = std::any_of(std::begin(kLayouts), std::end(kLayouts), [&](const Layout& l) {
            return l.bits == bitCount && l.r == masks[0] && l.g == masks[1] && l.b == masks[2] &&
                   l.a == alphaMask;
        });
        if (!known) return false;
        pixelBytes = bitCount / 8;
    } else {
        return false;
    }

    std::uint32_t levels = 1;
    if ((flags & kMipMapCount) != 0 && (caps & kCapsMipMap) != 0 && mipCount > 1) levels = mipCount;
    // The level count comes from the file, so it is held against FullMipCount before it drives the
    // loop and its shifts.
    if (levels > FullMipCount(width, height)) return false;
    std::uint64_t needed = kFileHeaderSize;
    for (std::uint32_t level = 0; level < levels; ++level) {
        // A side stops at one pixel while the other goes on shrinking: 8 by 2 is followed by 4 by
        // 1, 2 by 1 and 1 by 1.
        const std::uint64_t w = std::max<std::uint64_t>(1, width >> level);
        const std::uint64_t h = std::max<std::uint64_t>(1, height >> level);
        needed += blockBytes != 0 ? BlockLevelSize(w, h, blockBytes) : w * h * pixelBytes;
    }
    // Bytes after the last level do no harm to the result: a 4 by 4 DXT1 file of one level needs
    // 128 + 8 = 136 and passes with more.
    return bytes.size() >= needed;
}

}  // namespace velmora::codec
