/*
 * Turns TGA files into pictures by two routes. ReadTga takes the whole file from memory: it checks
 * the header, steps over or loads the colour map, unpacks the pixels and then turns the rows so
 * that they run left to right and top first. PrepareTgaRows sees only the header and readies the
 * picture for a caller that reads the rows from the file itself. It takes just the files whose
 * stored bytes are already those of the picture, and its checks must stay in step with those of
 * ReadTga, which decides about the rest.
 */
#include <algorithm>
#include <cstring>
#include <new>

#include "files/codec/Readers.h"

namespace velmora::codec {

namespace {

// One pixel of 15 or 16 bits (five bits each of red, green and blue) as BGR.
void Put555(std::uint16_t pixel, std::uint8_t* bgr) {
    // Blue sits in the lowest five bits and the top bit is ignored: 0x7C00 becomes blue 0, green
    // 0, red 255.
    bgr[0] = Widen(pixel & 0x1Fu, 5);
    bgr[1] = Widen(pixel >> 5 & 0x1Fu, 5);
    bgr[2] = Widen(pixel >> 10 & 0x1Fu, 5);
}

// Reads the pixel stream, plain or run-length packets, into `count` pixels of
// `size` bytes each at `to`; false where the bytes end first.
bool ReadStream(const std::uint8_t*& from, const std::uint8_t* end, bool runLength, std::size_t count,
                std::size_t size, std::uint8_t* to) {
    const std::uint64_t total = std::uint64_t{count} * size;
    if (!runLength) {
        if (total > static_cast<std::uint64_t>(end - from)) return false;
        std::memcpy(to, from, static_cast<std::size_t>(total));
        from += total;
        return true;
    }
    std::size_t done = 0;
    while (done < count) {
        if (from >= end) return false;
        // The high bit marks a run and the low seven bits hold the length less one: 0x83 repeats
        // the next pixel four times, 0x03 is followed by four pixels of their own.
        const std::uint8_t packet = *from++;
        // A packet may run past the end of a row, but not past the picture.
        const std::size_t length = std::min<std::size_t>((packet & 0x7Fu) + 1u, count - done);
        if ((packet & 0x80u) != 0) {
            if (static_cast<std::size_t>(end - from) < size) return false;
            for (std::size_t i = 0; i < length; ++i) std::memcpy(to + (done + i) * size, from, size);
            from += size;
        } else {
            // The bytes left are counted in whole pixels: 10 bytes hold three pixels of 3 bytes,
            // so a packet of four fails.
            if (static_cast<std::size_t>(end - from) / size < length) return false;
            std::memcpy(to + done * size, from, length * size);
            from += length * size;
        }
        // The length is at least 1, so the loop always moves on.
        done += length;
    }
    return true;
}

// Grey is kept as a palette of its 256 levels.
std::vector<std::uint8_t> GreyPalette() {
    std::vector<std::uint8_t> palette(256 * 4);
    for (unsigned i = 0; i < 256; ++i) {
        // Each index is its own grey level: entry 200 is 200, 200, 200.
        std::fill_n(palette.data() + i * 4, 3, static_cast<std::uint8_t>(i));
        palette[i * 4 + 3] = 255;
    }
    return palette;
}

}  // namespace

bool PrepareTgaRows(std::span<const std::uint8_t> header, std::uint64_t fileSize, Picture& picture,
                    TgaRows& rows) {
    if (header.size() < kTgaHeaderSize) return false;
    const unsigned idLength = header[0];
    const unsigned mapType = header[1];
    const unsigned type = header[2];
    const unsigned mapLength = Get16(header.data() + 5);
    const unsigned mapEntryBits = header[7];
    const std::uint32_t width = Get16(header.data() + 12);
    const std::uint32_t height = Get16(header.data() + 14);
    const unsigned bits = header[16];
    const unsigned descriptor = header[17];
    // The checks of ReadTga for these types, in terms of the file's size.
    PixelLayout layout;
    // Run-length, colour-mapped and 15 or 16-bit colour files are turned away here, since their
    // bytes need work before they fit a picture.
    if (type == 2 && (bits == 24 || bits == 32)) {
        layout = bits == 32 ? PixelLayout::Bgra : PixelLayout::Bgr;
    } else if (type == 3 && (bits == 8 || bits == 16)) {
        layout = bits == 8 ? PixelLayout::Indexed : PixelLayout::LuminanceAlpha;
    } else {
        return false;
    }
    if (width == 0 || height == 0 || std::uint64_t{width} * height > kMaxPixels) return false;
    // Rows stored right to left would have to be mirrored after reading, so they are left to
    // ReadTga.
    if ((descriptor & 0x10u) != 0) return false;
    std::uint64_t offset = kTgaHeaderSize + idLength;
    // A colour map lies before the pixels even where they do not use it. With an id of 10 bytes
    // and 256 entries of 24 bits, the rows begin at 18 + 10 + 768 = 796.
    if (mapType == 1) {
        const unsigned entrySize = (mapEntryBits + 7) / 8;
        if (entrySize < 2 || entrySize > 4) return false;
        offset += std::uint64_t{mapLength} * entrySize;
    } else if (mapType != 0) {
        return false;
    }
    const std::size_t rowSize = std::size_t{width} * BytesPerPixel(layout);
    const std::uint64_t bytes = std::uint64_t{rowSize} * height;
    // The offset is tested first so that the subtraction cannot wrap below zero. Bytes after the
    // last row are allowed.
    if (offset > fileSize || bytes > fileSize - offset) return false;
    try {
        // The palette is built before the picture is touched, and a resize that throws leaves the
        // vector as it was, so false still means an unchanged picture.
        std::vector<std::uint8_t> palette;
        if (layout == PixelLayout::Indexed) palette = GreyPalette();
        // A vector of the size already is left as it is: no byte written twice.
        picture.pixels.resize(static_cast<std::size_t>(bytes));
        picture.palette = std::move(palette);
    } catch (const std::bad_alloc&) {
        return false;
    }
    picture.width = width;
    picture.height = height;
    picture.layout = layout;
    picture.paletteAlpha = false;
    rows.offset = offset;
    rows.rowSize = rowSize;
    // A clear bit 0x20 means the first stored row is the lowest one; the caller has to place the
    // rows accordingly.
    rows.bottomFirst = (descriptor & 0x20u) == 0;
    return true;
}

bool ReadTga(std::span<const std::uint8_t> file, Picture& picture) {
    if (file.size() < 18) return false;
    const std::uint8_t* header = file.data();
    const std::uint8_t* end = file.data() + file.size();
    const unsigned idLength = header[0];
    const unsigned mapType = header[1];
    const unsigned type = header[2];
    const unsigned mapFirst = Get16(header + 3);
    const unsigned mapLength = Get16(header + 5);
    const unsigned mapEntryBits = header[7];
    const std::uint32_t width = Get16(header + 12);
    const std::uint32_t height = Get16(header + 14);
    const unsigned bits = header[16];
    const unsigned descriptor = header[17];
    // Types 9 to 11 are the run-length forms of 1 to 3, so type 10 is handled as base 2, true
    // colour.
    const bool runLength = type >= 9;
    const unsigned base = runLength ? type - 8 : type;
    if (base < 1 || base > 3 || (type > 3 && type < 9) || type > 11) return false;
    if (width == 0 || height == 0) return false;

    const std::uint8_t* from = header + 18;
    if (static_cast<std::size_t>(end - from) < idLength) return false;
    from += idLength;
    // A colour map is skipped where the picture does not use it.
    std::vector<std::uint8_t> palette;
    bool paletteAlpha = false;
    if (mapType == 1) {
        // Entries of 15 bits round up to two bytes, like those of 16.
        const unsigned entrySize = (mapEntryBits + 7) / 8;
        if (entrySize < 2 || entrySize > 4) return false;
        const std::size_t mapBytes = std::size_t{mapLength} * entrySize;
        if (static_cast<std::size_t>(end - from) < mapBytes) return false;
        if (base == 1) {
            // Indices are one byte, so no pixel could name an entry past 255.
            if (mapFirst + mapLength > 256 || mapLength == 0) return false;
            // Entries below mapFirst are kept as zeros, so that the stored indices need no
            // shifting: with mapFirst 16 and mapLength 32 the palette has 48 entries and the
            // file's first one lands at 16.
            palette.assign(std::size_t{mapFirst + mapLength} * 4, 0);
            for (unsigned i = 0; i < mapLength; ++i) {
                const std::uint8_t* entry = from + std::size_t{i} * entrySize;
                std::uint8_t* to = palette.data() + std::size_t{mapFirst + i} * 4;
                if (entrySize == 2) {
                    Put555(Get16(entry), to);
                    to[3] = 255;
                } else {
                    to[0] = entry[0], to[1] = entry[1], to[2] = entry[2];
                    to[3] = entrySize == 4 ? entry[3] : 255;
                }
            }
            paletteAlpha = entrySize == 4;
        }
        // Needed for an unused map too, as the pixels begin after it.
        from += mapBytes;
    } else if (mapType != 0 || base == 1) {
        return false;
    }

    PixelLayout layout;
    std::size_t size;  // bytes of one stored pixel
    if (base == 1) {
        if (bits != 8) return false;
        layout = PixelLayout::Indexed;
        size = 1;
    } else if (base == 3) {
        if (bits != 8 && bits != 16) return false;
        layout = bits == 8 ? PixelLayout::Indexed : PixelLayout::LuminanceAlpha;
        size = bits / 8;
    } else {
        if (bits != 15 && bits != 16 && bits != 24 && bits != 32) return false;
        layout = bits == 32 ? PixelLayout::Bgra : PixelLayout::Bgr;
        size = bits == 32 ? 4 : bits == 24 ? 3 : 2;
    }
    // Run-length packets can make a large picture of few bytes: at least one byte
    // of the file stands for 128 pixels.
    const std::uint64_t count = std::uint64_t{width} * height;
    const std::uint64_t available = static_cast<std::uint64_t>(end - from);
    // For 1000 by 1000 run-length pixels at least 7813 bytes must be left, as 7812 * 128 is only
    // 999936. This comes before Allocate, so a tiny file cannot claim a huge picture.
    if (runLength ? count > available * 128 : count * size > available) return false;
    if (!Allocate(picture, width, height, layout)) return false;

    std::vector<std::uint8_t> stored;
    std::uint8_t* target = picture.pixels.data();
    // True only for 15 and 16-bit colour, stored in two bytes but kept in three. It is unpacked
    // into a buffer of its own and widened afterwards; the other forms go straight into the
    // picture.
    if (size != BytesPerPixel(layout)) {
        stored.resize(static_cast<std::size_t>(count) * size);
        target = stored.data();
    }
    if (!ReadStream(from, end, runLength, static_cast<std::size_t>(count), size, target)) return false;
    if (!stored.empty()) {
        std::uint8_t* to = picture.pixels.data();
        for (std::size_t i = 0; i < count; ++i, to += 3) Put555(Get16(stored.data() + i * 2), to);
    }
    if (layout == PixelLayout::Indexed) {
        if (base == 3) palette = GreyPalette();
        // Keeps the rule that every index names an entry. It matters for colour maps of fewer than
        // 256 entries; a grey palette has them all.
        const std::size_t entries = palette.size() / 4;
        if (std::any_of(picture.pixels.begin(), picture.pixels.end(),
                        [entries](std::uint8_t index) { return index >= entries; })) {
            return false;
        }
        picture.palette = std::move(palette);
        picture.paletteAlpha = paletteAlpha;
    }

    // Rows are stored bottom first unless the descriptor says otherwise, and
    // right to left where it says so.
    const std::size_t pixelSize = BytesPerPixel(layout);
    const std::size_t rowSize = std::size_t{width} * pixelSize;
    // Whole pixels are swapped, not bytes, so that the channels keep their order within each one.
    if ((descriptor & 0x10u) != 0) {
        for (std::uint32_t y = 0; y < height; ++y) {
            std::uint8_t* row = picture.pixels.data() + y * rowSize;
            for (std::uint32_t left = 0, right = width - 1; left < right; ++left, --right) {
                std::swap_ranges(row + left * pixelSize, row + (left + 1) * pixelSize,
                                 row + right * pixelSize);
            }
        }
    }
    if ((descriptor & 0x20u) == 0) {
        // Rows are swapped in pairs from the outside in, and the middle row of an odd height stays
        // put. The height is not zero here, so height - 1 cannot wrap.
        for (std::uint32_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
            std::swap_ranges(picture.pixels.data() + top * rowSize,
                             picture.pixels.data() + (top + 1) * rowSize,
                             picture.pixels.data() + bottom * rowSize);
        }
    }
    return true;
}

}  // namespace velmora::codec
