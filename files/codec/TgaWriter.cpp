/*
 * Builds a whole Targa file in the caller's buffer: an 18-byte header, then the pixels, copied
 * straight where their byte order already fits and otherwise by way of ToBgra.
 */
#include <cstring>
#include <new>

#include "files/codec/Writers.h"

namespace velmora::codec {

bool WriteTga(const Picture& picture, std::vector<std::uint8_t>& file) {
    const std::uint32_t width = picture.width;
    const std::uint32_t height = picture.height;
    // The header keeps each side in two bytes, so 65535 is the largest that fits.
    if (width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF) return false;
    const std::size_t count = std::size_t{width} * height;
    if (picture.pixels.size() < count * BytesPerPixel(picture.layout)) return false;
    const bool grey = picture.layout == PixelLayout::Luminance;
    const bool alpha = HasAlpha(picture);
    const std::size_t pixelSize = grey ? 1 : alpha ? 4 : 3;
    try {
        // The zero fill matters: header bytes not set below stay 0, meaning no image ID, no colour
        // map and origin 0,0.
        file.assign(18 + count * pixelSize, 0);
    } catch (const std::bad_alloc&) {
        file.clear();
        return false;
    }
    std::uint8_t* header = file.data();
    header[2] = grey ? 3 : 2;  // uncompressed grey or true colour
    // Low byte first: a width of 300 (0x012C) becomes 0x2C, 0x01.
    header[12] = static_cast<std::uint8_t>(width), header[13] = static_cast<std::uint8_t>(width >> 8);
    header[14] = static_cast<std::uint8_t>(height), header[15] = static_cast<std::uint8_t>(height >> 8);
    header[16] = static_cast<std::uint8_t>(pixelSize * 8);
    header[17] = static_cast<std::uint8_t>(0x20 | (alpha ? 8 : 0));  // rows top first; bits of alpha
    std::uint8_t* to = file.data() + 18;
    if (grey || picture.layout == PixelLayout::Bgr || picture.layout == PixelLayout::Bgra) {
        std::memcpy(to, picture.pixels.data(), count * pixelSize);
        return true;
    }
    const std::vector<std::uint8_t> bgra = ToBgra(picture);
    // With a pixelSize of 3 this drops each fourth byte, the alpha.
    for (std::size_t i = 0; i < count; ++i, to += pixelSize) std::memcpy(to, bgra.data() + i * 4, pixelSize);
    return true;
}

}  // namespace velmora::codec
