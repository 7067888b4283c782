#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace velmora {

// Picture formats written and read through the system's own imaging component
// (on Windows: WIC, windowscodecs), for the target extensions the game's texture
// formats do not cover. POSIX has no such component here (the Linux program
// converts through DevIL): every call answers false.

// A picture of 8-bit blue, green, red, alpha pixels, top row first, rows tightly packed.
struct SystemPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> bgra;
};

// Whether the system writes the format that the extension (with its ".", any
// letter case) names: ".png", ".jpg", ".jpeg", ".jpe", ".tif", ".tiff" on Windows.
bool SystemWritesFormat(const std::string& extension);

// The file of the picture in that format: PNG and TIFF keep alpha where the
// picture has any (withAlpha), JPEG has none and is written at quality 99. False,
// with file empty, where the system cannot.
[[nodiscard]] bool EncodeWithSystem(const std::string& extension, const SystemPicture& picture,
                                    bool withAlpha, std::vector<std::uint8_t>& file);

// Decodes a picture file of any format the system reads; false where it cannot
// or the picture has more than maxPixels pixels.
[[nodiscard]] bool DecodeWithSystem(std::span<const std::uint8_t> file, std::uint64_t maxPixels,
                                    SystemPicture& picture);

}  // namespace velmora
