// The DDS file check over any bytes, and the DDS writer over any picture.
//
// The input is a DDS file to check; its first two bytes are also the width and
// height (1 to 32) of a picture whose pixels are the rest of the input, repeated.
//
// Invariants:
// - a file taken as it is begins with "DDS " and holds at least its header;
// - every file the writer makes, in each compression, with and without mipmaps,
//   is taken as it is, and is exactly as long as its levels; one byte less is not;
// - the compression chosen is DXT1 exactly where every alpha is 0 or 255.

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "files/codec/Picture.h"
#include "files/codec/Writers.h"
#include "fuzz/FuzzCheck.h"

namespace {

using namespace velmora::codec;

std::size_t ExpectedSize(std::uint32_t width, std::uint32_t height, DdsFormat format, bool mipmaps) {
    const std::size_t block = format == DdsFormat::Dxt1 ? 8 : 16;
    const std::uint32_t levels = mipmaps ? FullMipCount(width, height) : 1;
    std::size_t size = 128;
    for (std::uint32_t level = 0; level < levels; ++level) {
        const std::size_t w = std::max<std::uint32_t>(1, width >> level);
        const std::size_t h = std::max<std::uint32_t>(1, height >> level);
        size += (w + 3) / 4 * ((h + 3) / 4) * block;
    }
    return size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const unsigned char> bytes(data, size);
    if (IsGameReadyDds(bytes)) FUZZ_CHECK(size >= 128 && std::memcmp(data, "DDS ", 4) == 0);
    if (size < 3) return 0;

    Picture picture;
    picture.layout = PixelLayout::Bgra;
    picture.width = data[0] % 32u + 1;
    picture.height = data[1] % 32u + 1;
    picture.pixels.resize(std::size_t{picture.width} * picture.height * 4);
    bool onOff = true;
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        picture.pixels[i] = data[2 + i % (size - 2)];
        if (i % 4 == 3 && picture.pixels[i] != 0 && picture.pixels[i] != 255) onOff = false;
    }
    FUZZ_CHECK((ChooseDdsFormat(picture) == DdsFormat::Dxt1) == onOff);
    for (const DdsFormat format : {DdsFormat::Dxt1, DdsFormat::Dxt3, DdsFormat::Dxt5}) {
        for (const bool mipmaps : {false, true}) {
            std::vector<unsigned char> file;
            FUZZ_CHECK(WriteDds(picture, format, file, mipmaps));
            FUZZ_CHECK(file.size() == ExpectedSize(picture.width, picture.height, format, mipmaps));
            FUZZ_CHECK(IsGameReadyDds(file));
            FUZZ_CHECK(!IsGameReadyDds(std::span<const unsigned char>(file.data(), file.size() - 1)));
        }
    }
    return 0;
}
