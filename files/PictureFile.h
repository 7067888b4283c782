#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Reads a picture file whole, for the picture controls of both toolkits and for
// the preview's reads on a thread of their own. Through the platform's files: the
// folder's name is bytes that need not be UTF-8, and in a folder others may write
// to, a link or a pipe put in the file's place is not followed or waited on. Raises
// Error("Cannot open file <path>") for any failure.
std::vector<unsigned char> ReadPictureFile(const std::string& path);

// The first bytes of a texture that tell how it stores its pixels.
inline constexpr std::size_t kTextureHeadSize = 128;

// The first bytes of the file at path (fewer for a shorter file); none where it
// cannot be read.
std::vector<unsigned char> ReadTextureHead(const std::string& path);

struct PictureSize {
    int width = 0;
    int height = 0;
};

// The size of the picture in a Windows bitmap's headers; nothing for bytes that
// are no bitmap.
std::optional<PictureSize> BitmapPictureSize(std::span<const unsigned char> bitmap);

// How a texture stores its pixels, in the words modders use: the compression of a
// DDS file ("DXT1", "DXT5"), else the file's kind and depth ("RGBA 32-bit",
// "TGA 24-bit", "BMP 8-bit"); the extension in capitals where the head tells
// nothing known.
std::string TextureFormatName(std::span<const unsigned char> head, std::string_view fileName);

// What the status line says of a shown picture: " 512×512 DXT5" (an "x" where the
// system's text cannot hold the times sign).
std::string PictureInfoText(PictureSize size, const std::string& format);

}  // namespace velmora
