// Reads any bytes as a TGA texture (fuzz/TextureReaderFuzz.h has the invariants).
//
// Also: where PrepareTgaRows takes the bytes' header for rows read in place, the
// reader takes the bytes too, and the rows put where TgaRows says make the very
// picture the reader makes; a picture that held other pixels before changes nothing.
#include <cstring>

#include "fuzz/TextureReaderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora::codec;
    const std::span<const std::uint8_t> bytes(data, size);
    if (size >= kTgaHeaderSize) {
        Picture inPlace;
        inPlace.pixels.assign(size % 97, 0xA5);
        TgaRows rows;
        if (PrepareTgaRows(bytes.first(kTgaHeaderSize), size, inPlace, rows)) {
            Picture read;
            FUZZ_CHECK(ReadTga(bytes, read));
            FUZZ_CHECK(inPlace.width == read.width && inPlace.height == read.height);
            FUZZ_CHECK(inPlace.layout == read.layout && inPlace.palette == read.palette);
            FUZZ_CHECK(inPlace.paletteAlpha == read.paletteAlpha);
            FUZZ_CHECK(inPlace.pixels.size() == read.pixels.size());
            FUZZ_CHECK(rows.rowSize * inPlace.height == inPlace.pixels.size());
            FUZZ_CHECK(rows.offset + inPlace.pixels.size() <= size);
            for (std::uint32_t y = 0; y < inPlace.height; ++y) {
                const std::uint32_t row = rows.bottomFirst ? inPlace.height - 1 - y : y;
                std::memcpy(inPlace.pixels.data() + std::size_t{row} * rows.rowSize,
                            data + rows.offset + std::size_t{y} * rows.rowSize, rows.rowSize);
            }
            FUZZ_CHECK(inPlace.pixels == read.pixels);
        }
    }
    return FuzzTextureReader(FileKind::Tga, data, size);
}
