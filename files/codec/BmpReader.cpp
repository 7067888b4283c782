/*
 * Decodes a Windows or OS/2 bitmap held in memory into a Picture whose rows run from the top down.
 * ReadBmp reads the headers, then any colour masks, and splits by depth: 1, 4 and 8 bits become
 * indices with a palette, 16, 24 and 32 bits become three-byte BGR. Run-length data goes through
 * ReadRunLength, and masked pixels through Mask. Offsets and lengths from the file are compared
 * with its size before anything is read through them.
 */
#include <algorithm>
#include <bit>
#include <cstring>

#include "files/codec/Readers.h"

namespace velmora::codec {

namespace {

constexpr std::uint32_t kPlain = 0;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kAlphaBitFields = 6;

// Sets one index of a run-length picture; places outside it are skipped, as a
// damaged file may name them.
void PutIndex(Picture& picture, std::uint32_t x, std::uint32_t row, std::uint8_t index) {
    if (x < picture.width && row < picture.height) {
        picture.pixels[(std::size_t{picture.height} - 1 - row) * picture.width + x] = index;
    }
}

// Works through byte pairs: a nonzero first byte repeats the second, a zero makes the second a
// command or a literal count. Only a jump or a literal stretch cut off by the end of the data
// gives false.
bool ReadRunLength(const std::uint8_t* from, const std::uint8_t* end, bool four, Picture& picture) {
    std::uint32_t x = 0;
    std::uint32_t row = 0;  // from the bottom
    while (end - from >= 2 && row < picture.height) {
        const unsigned count = from[0];
        const unsigned value = from[1];
        from += 2;
        if (count > 0) {
            for (unsigned i = 0; i < count; ++i, ++x) {
                // Four-bit runs alternate the two halves of the byte, high half first: count 3
                // with value 0x5A gives 5, 10, 5.
                const unsigned index = four ? (i % 2 == 0 ? value >> 4 : value & 0xFu) : value;
                PutIndex(picture, x, row, static_cast<std::uint8_t>(index));
            }
        } else if (value == 0) {  // end of the row
            x = 0;
            ++row;
        } else if (value == 1) {  // end of the picture
            return true;
        } else if (value == 2) {  // a jump right and up
            if (end - from < 2) return false;
            // A jump moves relative to the current place and, unlike the end of a row, keeps x.
            x += from[0];
            row += from[1];
            from += 2;
        } else {  // `value` indices as they stand, padded to an even number of bytes
            const std::size_t bytes = four ? (value + 1) / 2 : value;
            // Five four-bit indices take 3 bytes and are padded to 4; skipping only 3 would put
            // every later pair out of step.
            const std::size_t padded = (bytes + 1) / 2 * 2;
            if (static_cast<std::size_t>(end - from) < padded) return false;
            for (unsigned i = 0; i < value; ++i, ++x) {
                const unsigned index = four ? (i % 2 == 0 ? from[i / 2] >> 4 : from[i / 2] & 0xFu) : from[i];
                PutIndex(picture, x, row, static_cast<std::uint8_t>(index));
            }
            from += padded;
        }
    }
    // A picture that stops without its end mark keeps what it has.
    return true;
}

// Extracts one colour channel from a pixel. The bits of the mask are taken to be adjacent: 0x07E0
// gives shift 5 and 6 bits.
struct Mask {
    std::uint32_t mask;
    unsigned shift;
    unsigned bits;
    explicit Mask(std::uint32_t m)
        : mask(m),
          shift(m == 0 ? 0 : static_cast<unsigned>(std::countr_zero(m))),
          bits(static_cast<unsigned>(std::popcount(m))) {}
    std::uint8_t Of(std::uint32_t pixel) const {
        if (mask == 0) return 0;
        const std::uint32_t value = (pixel & mask) >> shift;
        // A channel wider than 8 bits keeps its top eight, so a 10-bit 1023 becomes 255; narrower
        // ones are scaled up by Widen.
        return bits > 8 ? static_cast<std::uint8_t>(value >> (bits - 8)) : Widen(value, bits);
    }
};

}  // namespace

// The picture is meaningful only when this returns true: run-length data can turn out to be broken
// after part of it has been stored.
bool ReadBmp(std::span<const std::uint8_t> file, Picture& picture) {
    // 26 bytes are the 14 of the file header and the 12 of the smallest info header, so the fixed
    // reads below stay inside the file.
    if (file.size() < 26 || file[0] != 'B' || file[1] != 'M') return false;
    const std::uint8_t* begin = file.data();
    const std::uint8_t* end = begin + file.size();
    const std::uint32_t dataOffset = Get32(begin + 10);
    const std::uint32_t infoSize = Get32(begin + 14);
    const bool core = infoSize == 12;  // the first OS/2 header: 16-bit sizes, three-byte palette
    if (!core && (infoSize < 16 || infoSize > file.size() - 14)) return false;
    const std::uint8_t* info = begin + 14;
    // Held in 64 bits so that the most negative 32-bit height can be negated without overflow.
    std::int64_t width;
    std::int64_t height;
    unsigned bits;
    std::uint32_t compression = kPlain;
    std::uint32_t colours = 0;
    if (core) {
        width = Get16(info + 4);
        height = Get16(info + 6);
        bits = Get16(info + 10);
    } else {
        width = static_cast<std::int32_t>(Get32(info + 4));
        height = static_cast<std::int32_t>(Get32(info + 8));
        bits = Get16(info + 14);
        // A shorter header lacks these fields and keeps the defaults: no compression, and no
        // palette count.
        if (infoSize >= 20) compression = Get32(info + 16);
        if (infoSize >= 36) colours = Get32(info + 32);
    }
    const bool topDown = height < 0;
    if (topDown) height = -height;
    if (width <= 0 || height <= 0 ||
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxPixels) {
        return false;
    }
    const auto w = static_cast<std::uint32_t>(width);
    const auto h = static_cast<std::uint32_t>(height);

    // Colour masks: in the header from its third version on, after a 40-byte one
    // where the compression asks for them.
    std::uint32_t masks[4] = {0, 0, 0, 0};
    const std::uint8_t* after = info + infoSize;
    if (compression == kBitFields || compression == kAlphaBitFields) {
        const std::size_t maskCount = compression == kAlphaBitFields ? 4 : 3;
        const std::uint8_t* at = info + 40;
        // Masks behind a short header push the palette back, so `after` moves past them. A longer
        // header holds them itself, from its byte 40 on, and must be long enough for all that are
        // asked for.
        if (infoSize < 52) {
            if (static_cast<std::size_t>(end - after) < maskCount * 4) return false;
            at = after;
            after += maskCount * 4;
        } else if (infoSize < 40 + maskCount * 4) {
            return false;
        }
        for (std::size_t m = 0; m < maskCount; ++m) masks[m] = Get32(at + 4 * m);
    }

    if (bits == 1 || bits == 4 || bits == 8) {
        if (!(compression == kPlain || (compression == kRle8 && bits == 8) ||
              (compression == kRle4 && bits == 4))) {
            return false;
        }
        const std::size_t most = std::size_t{1} << bits;
        const std::size_t entrySize = core ? 3 : 4;
        std::size_t entries = colours == 0 || colours > most ? most : colours;
        // Without a count the palette runs up to the pixels, as many entries as fit.
        const std::size_t before = static_cast<std::size_t>(after - begin);
        // With pixels at 118 and the palette starting at 54, there is room for (118 - 54) / 4 = 16
        // entries instead of 256.
        if (colours == 0 && dataOffset > before && (dataOffset - before) / entrySize < entries) {
            entries = std::max<std::size_t>(1, (dataOffset - before) / entrySize);
        }
        if (static_cast<std::size_t>(end - after) < entries * entrySize) return false;
        if (dataOffset > file.size()) return false;
        const std::uint8_t* data = begin + dataOffset;
        // Rows are padded to whole 4-byte units: 10 pixels of 4 bits are 40 bits and take 8 bytes.
        const std::size_t stride = (std::size_t{w} * bits + 31) / 32 * 4;
        const bool runLength = compression != kPlain;
        // Run-length rows can only be counted from the bottom, so a top-down one is refused. Plain
        // data must hold all rows, since the loop below does no checks of its own.
        if (runLength ? topDown : stride * h > static_cast<std::size_t>(end - data)) return false;
        // Run-length data cannot fill more than 255 pixels a byte pair.
        if (runLength &&
            std::uint64_t{w} * h > std::uint64_t{static_cast<std::size_t>(end - data)} * 128 + 1024) {
            return false;
        }
        // Comes after the size checks, so a tiny file that claims a huge picture is refused before
        // memory is taken for it.
        if (!Allocate(picture, w, h, PixelLayout::Indexed)) return false;
        // Entries take four bytes here; those of the OS/2 header bring three, and their fourth
        // stays 0.
        picture.palette.assign(entries * 4, 0);
        for (std::size_t i = 0; i < entries; ++i) {
            std::memcpy(picture.palette.data() + i * 4, after + i * entrySize, entrySize);
        }
        if (runLength) {
            if (!ReadRunLength(data, end, compression == kRle4, picture)) return false;
        } else {
            for (std::uint32_t y = 0; y < h; ++y) {
                const std::uint8_t* row = data + stride * (topDown ? y : h - 1 - y);
                std::uint8_t* to = picture.pixels.data() + std::size_t{y} * w;
                for (std::uint32_t x = 0; x < w; ++x) {
                    const std::size_t bit = std::size_t{x} * bits;
                    // The leftmost pixel sits in the highest bits: at 4 bits, x = 3 starts at bit
                    // 12, which is byte 1 with a shift of 0, its low half.
                    to[x] =
                        static_cast<std::uint8_t>(row[bit / 8] >> (8 - bits - bit % 8) & ((1u << bits) - 1));
                }
            }
        }
        // An index past the palette shows as black.
        if (std::any_of(picture.pixels.begin(), picture.pixels.end(),
                        [entries](std::uint8_t index) { return index >= entries; })) {
            // Growing to 2^bits entries covers any index of that depth: at 4 bits, a palette of 10
            // becomes 16.
            picture.palette.resize(most * 4, 0);
        }
        return true;
    }

    if (bits != 16 && bits != 24 && bits != 32) return false;
    // Masks are accepted for 16 and 32 bits only; 24-bit pixels must be plain.
    if (compression != kPlain &&
        !((compression == kBitFields || compression == kAlphaBitFields) && bits != 24)) {
        return false;
    }
    if (compression == kPlain) {
        if (bits == 16) {
            // Five bits for each channel; the top bit of the pixel is left out.
            masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
        } else {
            masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
        }
    }
    if (dataOffset > file.size()) return false;
    const std::uint8_t* data = begin + dataOffset;
    const std::size_t stride = (std::size_t{w} * bits + 31) / 32 * 4;
    if (stride * h > static_cast<std::size_t>(end - data)) return false;
    if (!Allocate(picture, w, h, PixelLayout::Bgr)) return false;
    // The fourth byte of a plain 32-bit pixel is unused; the picture is opaque.
    const Mask red(masks[0]), green(masks[1]), blue(masks[2]);
    const std::size_t pixelSize = bits / 8;
    for (std::uint32_t y = 0; y < h; ++y) {
        const std::uint8_t* from = data + stride * (topDown ? y : h - 1 - y);
        std::uint8_t* to = picture.pixels.data() + std::size_t{y} * w * 3;
        // The file already stores blue, green, red, so the row is copied whole, without its
        // padding.
        if (bits == 24 && compression == kPlain) {
            std::memcpy(to, from, std::size_t{w} * 3);
            continue;
        }
        for (std::uint32_t x = 0; x < w; ++x, from += pixelSize, to += 3) {
            std::uint32_t pixel = 0;
            // Built from the lowest byte up, so the result does not depend on the byte order of
            // the machine.
            for (std::size_t b = 0; b < pixelSize; ++b)
                pixel |= static_cast<std::uint32_t>(from[b]) << (8 * b);
            to[0] = blue.Of(pixel);
            to[1] = green.Of(pixel);
            to[2] = red.Of(pixel);
        }
    }
    return true;
}

}  // namespace velmora::codec
