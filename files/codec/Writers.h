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

enum class DdsFormat : std::uint8_t { Dxt1, Dxt5, Argb8888, Rgb888 };

// How a texture is best stored as DDS: DXT1 where it is opaque or its alpha only
// on and off (DXT1 keeps one bit of it), DXT5 where alpha has more levels. The
// pixels are `pixelSize` bytes each; alphaOffset names the byte of alpha in a
// pixel, none where the picture has no alpha.
DdsFormat ChooseDdsFormat(std::span<const std::uint8_t> pixels, std::size_t pixelSize,
                          std::optional<std::size_t> alphaOffset) noexcept;
// The same for a decoded picture.
DdsFormat ChooseDdsFormat(const Picture& picture);

// A DDS file with the full chain of mipmaps down to 1 by 1, each level the box
// filter of the one above.
[[nodiscard]] bool WriteDds(const Picture& picture, DdsFormat format, std::vector<std::uint8_t>& file);

// Compresses one 4 by 4 block of blue, green, red, alpha pixels (rows first).
// Colour: a DXT1 block, where `punchThrough` gives pixels of alpha below 128 the
// transparent index; alpha: the eight bytes of a DXT5 alpha block.
void CompressColourBlock(const std::uint8_t* bgra, bool punchThrough, std::uint8_t* block) noexcept;
void CompressAlphaBlock(const std::uint8_t* bgra, std::uint8_t* block) noexcept;

}  // namespace velmora::codec
