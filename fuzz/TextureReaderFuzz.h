#pragma once

// One texture reader on any bytes.
//
// Invariants:
// - the reader reads nothing outside the bytes it is given (the sanitizers);
// - a picture it reads has a size within the limit and exactly the pixels of its
//   size and layout, and every palette index names an entry;
// - a small picture written as a bitmap and as a Targa file reads back as the same
//   picture (the bitmap without alpha).

#include <cstdint>
#include <span>

#include "files/codec/Readers.h"
#include "files/codec/Writers.h"
#include "fuzz/FuzzCheck.h"

namespace velmora::codec {

inline int FuzzTextureReader(FileKind kind, const std::uint8_t* data, std::size_t size) {
    Picture picture;
    if (!ReadPicture(kind, std::span<const std::uint8_t>(data, size), picture)) return 0;
    FUZZ_CHECK(picture.width > 0 && picture.height > 0);
    FUZZ_CHECK(std::uint64_t{picture.width} * picture.height <= kMaxPixels);
    FUZZ_CHECK(picture.pixels.size() ==
               std::size_t{picture.width} * picture.height * BytesPerPixel(picture.layout));
    if (picture.layout == PixelLayout::Indexed) {
        FUZZ_CHECK(picture.palette.size() % 4 == 0 && !picture.palette.empty());
        for (const std::uint8_t index : picture.pixels)
            FUZZ_CHECK(std::size_t{index} * 4 < picture.palette.size());
    }
    if (std::uint64_t{picture.width} * picture.height > 65536) return 0;
    const auto pixels = ToBgra(picture);
    std::vector<std::uint8_t> file;
    FUZZ_CHECK(WriteTga(picture, file));
    Picture back;
    FUZZ_CHECK(ReadTga(file, back));
    FUZZ_CHECK(ToBgra(back) == pixels);
    FUZZ_CHECK(WriteBmp(picture, file));
    FUZZ_CHECK(ReadBmp(file, back));
    const auto bitmap = ToBgra(back);
    for (std::size_t i = 0; i < pixels.size(); ++i) FUZZ_CHECK(i % 4 == 3 || bitmap[i] == pixels[i]);
    return 0;
}

}  // namespace velmora::codec
