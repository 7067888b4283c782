/*
 * Decodes a DDS image into a Picture. ReadDds checks the header and then takes one of two paths:
 * block-compressed data is unpacked tile by tile into BGRA, while plain pixels are taken apart by
 * the header's channel masks. Both paths compare the data length with what the size demands before
 * they allocate, so their loops need no further bounds checks. Data after the first image, such as
 * smaller mip levels, is ignored. A decoded tile is 64 bytes, 16 BGRA pixels row by row.
 */
#include <algorithm>
#include <bit>
#include <cstring>

#include "files/codec/Readers.h"

namespace velmora::codec {

namespace {

constexpr std::size_t kHeaderEnd = 128;  // "DDS " and the 124-byte header
constexpr std::uint32_t kAlphaPixels = 0x1;
constexpr std::uint32_t kAlphaOnly = 0x2;
constexpr std::uint32_t kFourCc = 0x4;
constexpr std::uint32_t kRgb = 0x40;
constexpr std::uint32_t kLuminance = 0x20000;

// Packs the code lowest byte first, so it can be compared with the header field read by Get32. The
// array reference makes the compiler refuse a literal that is not four characters long.
constexpr std::uint32_t FourCc(const char (&code)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[3])) << 24;
}

// The same widening as Widen, written out for the two widths of DXT's colours.
void Expand565(std::uint16_t colour, int* bgr) {
    const int blue = colour & 0x1F, green = colour >> 5 & 0x3F, red = colour >> 11 & 0x1F;
    // The top bits are repeated in the gap below, so the range ends stay exact: 31 becomes 248 | 7
    // = 255 and 0 stays 0.
    bgr[0] = blue << 3 | blue >> 2;
    bgr[1] = green << 2 | green >> 4;
    bgr[2] = red << 3 | red >> 2;
}

enum class Dxt { One, Three, Five };

// DXT2 and DXT4 store colours already multiplied by alpha: divided out again, so
// the picture is the one that was stored.
void Unpremultiply(Picture& picture) {
    for (std::size_t i = 0; i + 3 < picture.pixels.size(); i += 4) {
        const unsigned alpha = picture.pixels[i + 3];
        for (std::size_t c = 0; c < 3; ++c) {
            const unsigned value = picture.pixels[i + c];
            // Rounded division: 64 stored at alpha 128 gives (16320 + 64) / 128 = 128. A colour
            // larger than its alpha would pass 255 and is capped; alpha 0 gives black instead of a
            // division by zero.
            picture.pixels[i + c] =
                alpha == 0 ? 0 : static_cast<std::uint8_t>(std::min(255u, (value * 255 + alpha / 2) / alpha));
        }
    }
}

bool ReadCompressed(Dxt kind, std::span<const std::uint8_t> data, std::uint32_t width, std::uint32_t height,
                    Picture& picture) {
    // Partly covered blocks are stored whole, so width 5 needs 2 blocks. The sum is done in 64
    // bits so that a huge width cannot wrap.
    const std::uint64_t blocksWide = (std::uint64_t{width} + 3) / 4;
    const std::uint64_t blocksHigh = (std::uint64_t{height} + 3) / 4;
    const std::uint64_t blockSize = kind == Dxt::One ? 8 : 16;
    if (blocksWide * blocksHigh * blockSize > data.size()) return false;
    if (!Allocate(picture, width, height, PixelLayout::Bgra)) return false;
    std::uint8_t block[64];
    const std::uint8_t* from = data.data();
    for (std::uint32_t by = 0; by < blocksHigh; ++by) {
        for (std::uint32_t bx = 0; bx < blocksWide; ++bx, from += blockSize) {
            switch (kind) {
                case Dxt::One:
                    DecodeColourBlock(from, true, block);
                    break;
                case Dxt::Three:
                    // The alpha half comes first in the file but is decoded second:
                    // DecodeColourBlock also sets the fourth byte of each pixel and would
                    // overwrite alpha written earlier.
                    DecodeColourBlock(from + 8, false, block);
                    DecodeExplicitAlphaBlock(from, block);
                    break;
                case Dxt::Five:
                    DecodeColourBlock(from + 8, false, block);
                    DecodeInterpolatedAlphaBlock(from, block);
                    break;
            }
            // Crops the tile at the right and bottom edges: at width 5 the second block gives 5 -
            // 4 = 1 column.
            const std::uint32_t rows = std::min<std::uint32_t>(4, height - by * 4);
            const std::uint32_t columns = std::min<std::uint32_t>(4, width - bx * 4);
            for (std::uint32_t y = 0; y < rows; ++y) {
                std::uint8_t* to = picture.pixels.data() + ((std::size_t{by} * 4 + y) * width + bx * 4) * 4;
                std::memcpy(to, block + y * 16, columns * 4);
            }
        }
    }
    return true;
}

// Extracts one channel from a packed pixel. The mask is taken to be one unbroken run of bits:
// 0x7E0 gives shift 5 and 6 bits.
struct Channel {
    std::uint32_t mask = 0;
    unsigned shift = 0;
    unsigned bits = 0;
    explicit Channel(std::uint32_t m) : mask(m) {
        // Shift and bits stay 0 for an absent channel, which Of reports as 0.
        if (mask == 0) return;
        shift = static_cast<unsigned>(std::countr_zero(mask));
        bits = static_cast<unsigned>(std::popcount(mask));
    }
    std::uint8_t Of(std::uint32_t pixel) const {
        if (mask == 0) return 0;
        // Masks of more than eight bits keep their top eight.
        const std::uint32_t value = (pixel & mask) >> shift;
        return bits > 8 ? static_cast<std::uint8_t>(value >> (bits - 8)) : Widen(value, bits);
    }
};

bool ReadByMasks(std::span<const std::uint8_t> data, std::uint32_t width, std::uint32_t height,
                 std::uint32_t flags, std::uint32_t bitCount, const std::uint32_t* masks, Picture& picture) {
    if (bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32) return false;
    const std::size_t pixelSize = bitCount / 8;
    const std::uint64_t rowSize = std::uint64_t{width} * pixelSize;
    if (rowSize * height > data.size()) return false;
    const Channel red(masks[0]), green(masks[1]), blue(masks[2]);
    // The fourth mask counts only when the flags announce alpha; otherwise it is ignored whatever
    // it holds.
    const Channel alpha((flags & (kAlphaPixels | kAlphaOnly)) != 0 ? masks[3] : 0);
    PixelLayout layout;
    if ((flags & kLuminance) != 0) {
        layout = alpha.mask != 0 ? PixelLayout::LuminanceAlpha : PixelLayout::Luminance;
        if (red.mask == 0) return false;
    } else if ((flags & kAlphaOnly) != 0 && (flags & kRgb) == 0) {
        // Alpha alone: black of that coverage.
        layout = PixelLayout::Bgra;
        if (alpha.mask == 0) return false;
    } else if ((flags & kRgb) != 0) {
        layout = alpha.mask != 0 ? PixelLayout::Bgra : PixelLayout::Bgr;
        if (red.mask == 0 && green.mask == 0 && blue.mask == 0) return false;
    } else {
        return false;
    }
    if (!Allocate(picture, width, height, layout)) return false;
    const std::uint8_t* from = data.data();
    std::uint8_t* to = picture.pixels.data();
    const std::size_t count = std::size_t{width} * height;
    for (std::size_t i = 0; i < count; ++i, from += pixelSize) {
        std::uint32_t pixel = 0;
        // Assembled byte by byte, lowest first, so neither host byte order nor alignment matters.
        for (std::size_t b = 0; b < pixelSize; ++b) pixel |= static_cast<std::uint32_t>(from[b]) << (8 * b);
        switch (layout) {
            case PixelLayout::Luminance:
                *to++ = red.Of(pixel);
                break;
            case PixelLayout::LuminanceAlpha:
                *to++ = red.Of(pixel);
                *to++ = alpha.Of(pixel);
                break;
            case PixelLayout::Bgr:
            case PixelLayout::Bgra:
                *to++ = blue.Of(pixel);
                *to++ = green.Of(pixel);
                *to++ = red.Of(pixel);
                if (layout == PixelLayout::Bgra) *to++ = alpha.Of(pixel);
                break;
            case PixelLayout::Indexed:
                break;
        }
    }
    return true;
}

}  // namespace

void DecodeColourBlock(const std::uint8_t* block, bool punchThrough, std::uint8_t* bgra) noexcept {
    const std::uint16_t c0 = Get16(block);
    const std::uint16_t c1 = Get16(block + 2);
    int colours[4][4];
    Expand565(c0, colours[0]);
    Expand565(c1, colours[1]);
    colours[0][3] = colours[1][3] = colours[2][3] = colours[3][3] = 255;
    // The order of the ends picks the mode: c0 > c1 means four colours, otherwise three plus a
    // transparent one. Formats with their own alpha pass punchThrough false and get four colours
    // either way.
    const bool four = !punchThrough || c0 > c1;
    for (int c = 0; c < 3; ++c) {
        if (four) {
            // The added 1 rounds to nearest: ends 255 and 0 give 511 / 3 = 170 and 256 / 3 = 85.
            colours[2][c] = (2 * colours[0][c] + colours[1][c] + 1) / 3;
            colours[3][c] = (colours[0][c] + 2 * colours[1][c] + 1) / 3;
        } else {
            colours[2][c] = (colours[0][c] + colours[1][c]) / 2;
            colours[3][c] = 0;
        }
    }
    if (!four) colours[3][3] = 0;
    std::uint8_t packed[4][4];
    for (int k = 0; k < 4; ++k) {
        for (int c = 0; c < 4; ++c) packed[k][c] = static_cast<std::uint8_t>(colours[k][c]);
    }
    const std::uint32_t indices = Get32(block + 4);
    for (int i = 0; i < 16; ++i) std::memcpy(bgra + i * 4, packed[indices >> (2 * i) & 3u], 4);
}

void DecodeExplicitAlphaBlock(const std::uint8_t* block, std::uint8_t* bgra) noexcept {
    for (int i = 0; i < 16; ++i) {
        // Even pixels sit in the low half of the byte. Multiplying by 17 repeats the nibble, so 15
        // becomes 255 and 8 becomes 136.
        const unsigned nibble = block[i / 2] >> (4 * (i % 2)) & 0xFu;
        bgra[i * 4 + 3] = static_cast<std::uint8_t>(nibble * 17);
    }
}

void DecodeInterpolatedAlphaBlock(const std::uint8_t* block, std::uint8_t* bgra) noexcept {
    int alphas[8];
    alphas[0] = block[0];
    alphas[1] = block[1];
    // Again the order of the ends is the mode. Larger first gives six levels between them, as with
    // 70 and 0, where level 2 is (420 + 3) / 7 = 60; otherwise there are four levels, plus exact 0
    // and 255.
    if (alphas[0] > alphas[1]) {
        for (int i = 1; i < 7; ++i) alphas[i + 1] = ((7 - i) * alphas[0] + i * alphas[1] + 3) / 7;
    } else {
        for (int i = 1; i < 5; ++i) alphas[i + 1] = ((5 - i) * alphas[0] + i * alphas[1] + 2) / 5;
        alphas[6] = 0;
        alphas[7] = 255;
    }
    std::uint64_t indices = 0;
    // The 3-bit indices straddle bytes, so the 48 bits are gathered into one integer first.
    for (int b = 0; b < 6; ++b) indices |= std::uint64_t{block[2 + b]} << (8 * b);
    for (int i = 0; i < 16; ++i) bgra[i * 4 + 3] = static_cast<std::uint8_t>(alphas[indices >> (3 * i) & 7u]);
}

bool ReadDds(std::span<const std::uint8_t> file, Picture& picture) {
    if (file.size() < kHeaderEnd || std::memcmp(file.data(), "DDS ", 4) != 0) return false;
    const std::uint8_t* header = file.data();
    if (Get32(header + 4) != 124) return false;
    const std::uint32_t height = Get32(header + 12);
    const std::uint32_t width = Get32(header + 16);
    const std::uint32_t flags = Get32(header + 80);
    const std::uint32_t fourCc = Get32(header + 84);
    const std::uint32_t bitCount = Get32(header + 88);
    const std::uint32_t masks[4] = {Get32(header + 92), Get32(header + 96), Get32(header + 100),
                                    Get32(header + 104)};
    if (width == 0 || height == 0 || std::uint64_t{width} * height > kMaxPixels) return false;
    const auto data = file.subspan(kHeaderEnd);
    if ((flags & kFourCc) != 0) {
        if (fourCc == FourCc("DXT1")) return ReadCompressed(Dxt::One, data, width, height, picture);
        if (fourCc == FourCc("DXT3")) return ReadCompressed(Dxt::Three, data, width, height, picture);
        if (fourCc == FourCc("DXT5")) return ReadCompressed(Dxt::Five, data, width, height, picture);
        const bool two = fourCc == FourCc("DXT2");
        // DXT2 shares its block layout with DXT3 and DXT4 with DXT5; the difference is the
        // premultiplied colour, undone afterwards.
        if (two || fourCc == FourCc("DXT4")) {
            if (!ReadCompressed(two ? Dxt::Three : Dxt::Five, data, width, height, picture)) return false;
            Unpremultiply(picture);
            return true;
        }
        return false;
    }
    return ReadByMasks(data, width, height, flags, bitCount, masks, picture);
}

}  // namespace velmora::codec
