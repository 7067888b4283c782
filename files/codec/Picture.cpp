/*
 * Sets up and converts the pixel storage that the codec works on. Allocate sizes the pixels by
 * BytesPerPixel, and ToBgra later steps through them with strides of its own, so both must agree
 * on every layout. HasAlpha goes by the layout and the palette flag, not by the pixel values.
 */
#include "files/codec/Picture.h"

#include <new>

namespace velmora::codec {

std::size_t BytesPerPixel(PixelLayout layout) noexcept {
    switch (layout) {
        case PixelLayout::Bgr:
            return 3;
        case PixelLayout::Bgra:
            return 4;
        case PixelLayout::LuminanceAlpha:
            return 2;
        case PixelLayout::Luminance:
        case PixelLayout::Indexed:
            return 1;
    }
    // Reached only by a value outside the enumeration.
    return 4;
}

bool Allocate(Picture& picture, std::uint32_t width, std::uint32_t height, PixelLayout layout) {
    // The product is taken in 64 bits so that two large sides cannot wrap round to a small count.
    // Up to here the picture is unchanged.
    if (width == 0 || height == 0 || std::uint64_t{width} * height > kMaxPixels) return false;
    picture.width = width;
    picture.height = height;
    picture.layout = layout;
    picture.palette.clear();
    picture.paletteAlpha = false;
    try {
        picture.pixels.assign(std::size_t{width} * height * BytesPerPixel(layout), 0);
    } catch (const std::bad_alloc&) {
        // The picture already has its new size and layout by now but no pixels, so it must not be
        // used after false.
        picture.pixels.clear();
        return false;
    }
    return true;
}

std::vector<std::uint8_t> ToBgra(const Picture& picture) {
    const std::size_t count = std::size_t{picture.width} * picture.height;
    std::vector<std::uint8_t> out(count * 4);
    const std::uint8_t* from = picture.pixels.data();
    std::uint8_t* to = out.data();
    for (std::size_t i = 0; i < count; ++i, to += 4) {
        switch (picture.layout) {
            case PixelLayout::Bgr:
                to[0] = from[0], to[1] = from[1], to[2] = from[2], to[3] = 255;
                from += 3;
                break;
            case PixelLayout::Bgra:
                to[0] = from[0], to[1] = from[1], to[2] = from[2], to[3] = from[3];
                from += 4;
                break;
            case PixelLayout::Luminance:
                to[0] = to[1] = to[2] = from[0], to[3] = 255;
                from += 1;
                break;
            case PixelLayout::LuminanceAlpha:
                to[0] = to[1] = to[2] = from[0], to[3] = from[1];
                from += 2;
                break;
            case PixelLayout::Indexed: {
                // The index becomes a byte offset: in a palette of 16 entries (64 bytes), index 16
                // starts at 64 and gives opaque black instead of a read past the end.
                const std::size_t entry = std::size_t{from[0]} * 4;
                if (entry + 4 <= picture.palette.size()) {
                    const std::uint8_t* colour = picture.palette.data() + entry;
                    to[0] = colour[0], to[1] = colour[1], to[2] = colour[2];
                    // The fourth palette byte may hold anything the file had unless paletteAlpha
                    // is set, so it is ignored then.
                    to[3] = picture.paletteAlpha ? colour[3] : 255;
                } else {
                    to[0] = to[1] = to[2] = 0, to[3] = 255;
                }
                from += 1;
                break;
            }
        }
    }
    return out;
}

bool HasAlpha(const Picture& picture) noexcept {
    return picture.layout == PixelLayout::Bgra || picture.layout == PixelLayout::LuminanceAlpha ||
           (picture.layout == PixelLayout::Indexed && picture.paletteAlpha);
}

std::uint8_t Widen(std::uint32_t value, unsigned bits) noexcept {
    // A channel with no bits reads as full, which makes a missing alpha opaque.
    if (bits == 0) return 255;
    if (bits >= 8) return static_cast<std::uint8_t>(value >> (bits - 8));
    std::uint32_t wide = 0;
    int shift = 8 - static_cast<int>(bits);
    // Copies of the value are laid side by side from the top bit down, the last one cut off at the
    // right. Five bits of 16 give 16 << 3 = 128, then 16 >> 2 = 4, together 132. The value must
    // have no bits above `bits`, or the copies overlap.
    for (; shift > -static_cast<int>(bits); shift -= static_cast<int>(bits)) {
        wide |= shift >= 0 ? value << shift : value >> -shift;
    }
    return static_cast<std::uint8_t>(wide & 0xFF);
}

}  // namespace velmora::codec
