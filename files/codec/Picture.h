#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace velmora::codec {

// How the bytes of a decoded picture are laid out. The readers keep what the file
// holds (a palette stays a palette, grey stays grey), so that the preview's bitmap
// has the same form whichever codec read the texture.
enum class PixelLayout : std::uint8_t {
    Bgr,             // three bytes a pixel: blue, green, red
    Bgra,            // four bytes: blue, green, red, alpha
    Luminance,       // one byte of grey
    LuminanceAlpha,  // grey, then alpha
    Indexed,         // one byte: an entry of the palette
};

// A decoded picture: rows top first, no padding between them.
struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PixelLayout layout = PixelLayout::Bgra;
    std::vector<std::uint8_t> pixels;
    // Indexed only: four bytes an entry (blue, green, red, and a fourth byte that is
    // the entry's alpha where paletteAlpha is set and is kept as the file had it
    // otherwise). Every index of pixels names an entry.
    std::vector<std::uint8_t> palette;
    bool paletteAlpha = false;
};

// The most pixels a picture may have: with its mipmaps and an encoded copy it
// still fits well inside the image worker's memory limit.
inline constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 26;
// The largest texture file read at all.
inline constexpr std::size_t kMaxFileSize = std::size_t{1} << 30;

std::size_t BytesPerPixel(PixelLayout layout) noexcept;

// Makes room for a picture of that size and layout, pixels zero; false, with
// nothing allocated, where the size is zero or larger than kMaxPixels.
[[nodiscard]] bool Allocate(Picture& picture, std::uint32_t width, std::uint32_t height, PixelLayout layout);

// The picture as 8-bit blue, green, red, alpha (opaque where it has no alpha).
std::vector<std::uint8_t> ToBgra(const Picture& picture);

// Whether the picture carries an alpha channel at all.
bool HasAlpha(const Picture& picture) noexcept;

// Little-endian reads within a file's bytes; the callers check the bounds.
inline std::uint16_t Get16(const std::uint8_t* at) noexcept {
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}
inline std::uint32_t Get32(const std::uint8_t* at) noexcept {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

// A colour channel of `bits` bits widened to eight by repeating its bits, so that
// the largest value becomes 255.
std::uint8_t Widen(std::uint32_t value, unsigned bits) noexcept;

}  // namespace velmora::codec
