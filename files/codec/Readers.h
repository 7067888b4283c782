#pragma once

#include <cstddef>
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

// An uncompressed TGA file whose pixels are stored as a picture keeps them (true
// colour of 24 or 32 bits, grey of 8 or 16, rows left to right) can be read from
// the file straight into the picture's rows: PrepareTgaRows takes the file's
// first kTgaHeaderSize bytes and its size and sets the picture up as ReadTga
// would (size, layout, palette, pixel bytes of that size, their storage kept
// where it has that size already and their values left as they were: every one
// is to be read), and tells where the rows are. False, with the picture
// untouched, for every other file and where the file is too short for its rows;
// ReadTga then decides.
inline constexpr std::size_t kTgaHeaderSize = 18;
struct TgaRows {
    std::uint64_t offset = 0;  // where the first stored row begins
    std::size_t rowSize = 0;   // bytes of a row, in the file as in the picture
    bool bottomFirst = false;  // whether the rows are stored bottom first
};
[[nodiscard]] bool PrepareTgaRows(std::span<const std::uint8_t> header, std::uint64_t fileSize,
                                  Picture& picture, TgaRows& rows);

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
