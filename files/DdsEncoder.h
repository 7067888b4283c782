#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace velmora::dds {

// A picture of 8-bit RGBA pixels, top row first, rows tightly packed.
struct RgbaPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<unsigned char> pixels;  // width * height * 4 bytes
};

enum class Compression { Dxt1, Dxt3, Dxt5 };

// The compression that keeps the picture's alpha: DXT1 where the picture is opaque
// or its alpha only on or off (0 and 255), DXT5 where alpha has other levels.
Compression ChooseCompression(const RgbaPicture& picture);

// The picture at half its size (each side halved, at least 1), each pixel the mean
// of the 2x2 pixels it covers; colours are weighted by alpha, so that the colour of
// transparent pixels does not bleed into the visible ones.
RgbaPicture HalfSize(const RgbaPicture& picture);

// How many levels a full mipmap chain of a picture of that size has (down to 1x1).
std::uint32_t FullMipCount(std::uint32_t width, std::uint32_t height);

// The DDS file of the picture, compressed as asked, with the full chain of
// mipmaps or the picture alone. False, with file empty, for an empty picture or
// one whose file would exceed maxSize.
bool EncodeDds(const RgbaPicture& picture, Compression compression, bool mipmaps,
               std::vector<unsigned char>& file, std::size_t maxSize = std::size_t{1} << 30);

// Whether the bytes are a whole DDS file of a plain two-dimensional texture, in a
// pixel format that the game's renderer takes as it is: DXT1, DXT3, DXT5, or
// uncompressed A8R8G8B8, X8R8G8B8, R8G8B8, A1R5G5B5, X1R5G5B5, A4R4G4B4, R5G6B5;
// every mipmap level that its header claims present in full.
bool IsGameReadyDds(std::span<const unsigned char> bytes);

}  // namespace velmora::dds
