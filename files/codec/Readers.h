#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "files/codec/Picture.h"

namespace velmora::codec {

// Each reader decodes one texture file into a picture: the first mip level, the
// first face of a cube map. Every size is checked against the bytes before any
// memory is taken; false for anything it cannot read, with the picture left
// unspecified.
[[nodiscard]] bool ReadDds(std::span<const std::uint8_t> file, Picture& picture);
[[nodiscard]] bool ReadTga(std::span<const std::uint8_t> file, Picture& picture);
[[nodiscard]] bool ReadBmp(std::span<const std::uint8_t> file, Picture& picture);

enum class FileKind : std::uint8_t { Unknown, Dds, Tga, Bmp };

// The kind of texture file an extension (".dds", any letter case) names.
FileKind KindOfExtension(std::string_view extension) noexcept;
// The kind the first bytes show; TGA has no mark of its own and is never guessed.
FileKind KindOfContent(std::span<const std::uint8_t> file) noexcept;

// The reader for that kind; false for Unknown.
[[nodiscard]] bool ReadPicture(FileKind kind, std::span<const std::uint8_t> file, Picture& picture);

// Decodes one 4 by 4 block into 16 pixels of blue, green, red, alpha, rows first.
// A colour block of DXT1 whose first colour is not greater than the second has
// three colours and, with `punchThrough`, index 3 transparent black.
void DecodeColourBlock(const std::uint8_t* block, bool punchThrough, std::uint8_t* bgra) noexcept;
void DecodeExplicitAlphaBlock(const std::uint8_t* block, std::uint8_t* bgra) noexcept;
void DecodeInterpolatedAlphaBlock(const std::uint8_t* block, std::uint8_t* bgra) noexcept;

}  // namespace velmora::codec
