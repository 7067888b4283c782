/*
 * Serialises a picture as an uncompressed BMP held in memory. The sizes are settled and the pixel
 * buffer checked before anything is written, then one cursor lays down the 54 header bytes field
 * by field, so the order of those writes is the file format. The palette follows where there is
 * one, and the rows are then placed by computed address.
 */
#include <cstring>
#include <new>

#include "files/codec/Writers.h"

namespace velmora::codec {

namespace {

// Writes the low count bytes of value, lowest first, and leaves out just past them for the next
// field.
void Put(std::uint8_t*& out, std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) *out++ = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

bool WriteBmp(const Picture& picture, std::vector<std::uint8_t>& file) {
    const std::uint32_t width = picture.width;
    const std::uint32_t height = picture.height;
    if (width == 0 || height == 0 || std::uint64_t{width} * height > kMaxPixels) return false;
    const bool indexed = picture.layout == PixelLayout::Indexed;
    const bool alpha = picture.layout == PixelLayout::Bgra;
    const std::size_t outSize = indexed ? 1 : alpha ? 4 : 3;
    const std::size_t entries = indexed ? picture.palette.size() / 4 : 0;
    const std::size_t rowSize = std::size_t{width} * outSize;
    // BMP rows start on four-byte boundaries: three BGR pixels take 9 bytes, so the stride is 12.
    // The 3 spare bytes keep the zeros that assign put there.
    const std::size_t stride = (rowSize + 3) / 4 * 4;
    const std::size_t offset = 54 + entries * 4;
    const std::size_t size = offset + stride * height;
    if (picture.pixels.size() < std::size_t{width} * height * BytesPerPixel(picture.layout)) return false;
    try {
        file.assign(size, 0);
    } catch (const std::bad_alloc&) {
        file.clear();
        return false;
    }
    std::uint8_t* out = file.data();
    // Shift binds before or, so B is the low byte and lands first.
    Put(out, 'B' | 'M' << 8, 2);
    Put(out, static_cast<std::uint32_t>(size), 4);
    Put(out, 0, 4);
    Put(out, static_cast<std::uint32_t>(offset), 4);
    Put(out, 40, 4);
    Put(out, width, 4);
    Put(out, height, 4);  // positive: rows bottom first
    Put(out, 1, 2);
    Put(out, static_cast<std::uint32_t>(outSize * 8), 2);
    Put(out, 0, 4);  // no compression
    Put(out, 0, 4);  // image size left open
    Put(out, 0, 4);
    Put(out, 0, 4);
    Put(out, static_cast<std::uint32_t>(entries), 4);
    Put(out, 0, 4);
    if (indexed) std::memcpy(out, picture.palette.data(), entries * 4);

    const std::size_t inSize = BytesPerPixel(picture.layout);
    for (std::uint32_t y = 0; y < height; ++y) {
        // Source rows run top down; with height 3, y 0 takes row 2.
        const std::uint8_t* from = picture.pixels.data() + std::size_t{height - 1 - y} * width * inSize;
        std::uint8_t* to = file.data() + offset + stride * y;
        switch (picture.layout) {
            case PixelLayout::Bgr:
            case PixelLayout::Bgra:
            case PixelLayout::Indexed:
                std::memcpy(to, from, rowSize);
                break;
            case PixelLayout::Luminance:
            case PixelLayout::LuminanceAlpha:
                // Grey becomes three equal channels; its alpha is not kept.
                for (std::uint32_t x = 0; x < width; ++x, from += inSize, to += 3)
                    to[0] = to[1] = to[2] = *from;
                break;
        }
    }
    return true;
}

}  // namespace velmora::codec
