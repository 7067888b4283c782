#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "files/codec/Picture.h"

namespace velmora::codec {

// The Windows bitmap the preview shows: 24 bits for pictures without alpha (grey
// too), 32 bits for those with it, 8 bits with the palette for a palette; rows
// bottom first, each padded to four bytes. Byte for byte what DevIL writes for the
// same picture, so the preview is the same on every system.
[[nodiscard]] bool WriteBmp(const Picture& picture, std::vector<std::uint8_t>& file);

// An uncompressed Targa file: grey as grey, everything else as 24-bit or, with
// alpha, 32-bit true colour; rows top first.
[[nodiscard]] bool WriteTga(const Picture& picture, std::vector<std::uint8_t>& file);

// DXT3 is written only for tests and tools: the program converts to DXT1 or DXT5.
enum class DdsFormat : std::uint8_t { Dxt1, Dxt5, Argb8888, Rgb888, Dxt3 };

// How a texture is best stored as DDS: DXT1 where it is opaque or its alpha only
// on and off (DXT1 keeps one bit of it), DXT5 where alpha has more levels. The
// pixels are `pixelSize` bytes each; alphaOffset names the byte of alpha in a
// pixel, none where the picture has no alpha.
DdsFormat ChooseDdsFormat(std::span<const std::uint8_t> pixels, std::size_t pixelSize,
                          std::optional<std::size_t> alphaOffset) noexcept;
// The same for a decoded picture.
DdsFormat ChooseDdsFormat(const Picture& picture);

// A DDS file with the full chain of mipmaps down to 1 by 1 (or the picture
// alone), each level the mean of the 2 by 2 pixels above it, colours weighted by
// their alpha so that the colour of invisible pixels does not bleed into the
// visible ones. This is the one DXT compressor of the program, for both codecs.
[[nodiscard]] bool WriteDds(const Picture& picture, DdsFormat format, std::vector<std::uint8_t>& file,
                            bool mipmaps = true);

// How many levels a full chain of mipmaps of a picture of that size has (down to 1 by 1).
std::uint32_t FullMipCount(std::uint32_t width, std::uint32_t height) noexcept;

// Whether the bytes are a whole DDS file of a plain two-dimensional texture, in a
// pixel format that the game's renderer takes as it is: DXT1, DXT3, DXT5, or
// uncompressed A8R8G8B8, X8R8G8B8, R8G8B8, A1R5G5B5, X1R5G5B5, A4R4G4B4, R5G6B5;
// every mipmap level that its header claims present in full. A conversion of
// such a file to ".dds" is the file itself, byte for byte: no second lossy encoding.
bool IsGameReadyDds(std::span<const std::uint8_t> bytes) noexcept;

// Compresses one 4 by 4 block of blue, green, red, alpha pixels (rows first).
// Colour: a DXT1 block, where `punchThrough` gives pixels of alpha below 128 the
// transparent index; alpha: the eight bytes of a DXT5 alpha block (of the
// eight-level form between the block's extremes and the six-level form with 0 and
// 255 of its own, the one with less error); explicit alpha: a DXT3 alpha block.
void CompressColourBlock(const std::uint8_t* bgra, bool punchThrough, std::uint8_t* block) noexcept;
void CompressAlphaBlock(const std::uint8_t* bgra, std::uint8_t* block) noexcept;
void CompressExplicitAlphaBlock(const std::uint8_t* bgra, std::uint8_t* block) noexcept;

}  // namespace velmora::codec
