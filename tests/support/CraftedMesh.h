#pragma once

// Meshes made to stress the scan, shared by tests and benchmarks.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/MeshImage.h"

namespace velmora::test {

// `size` bytes of texture records every 36 bytes, each an external file whose
// name runs to the end of the data: every later record lies inside the names of
// all earlier ones, so the names together hold about size * size / 72 bytes.
inline std::vector<std::uint8_t> OverlappingNamesMesh(std::size_t size) {
    std::vector<std::uint8_t> bytes(size, 'n');
    constexpr std::size_t stride = std::size_t{NameOffset};
    for (std::size_t at = 0; at + stride <= size; at += stride) {
        std::memcpy(bytes.data() + at, TextureTag, sizeof TextureTag);
        std::memset(bytes.data() + at + TextureTagLength, 0,
                    std::size_t{kExternalFlagOffset - TextureTagLength});
        bytes[at + std::size_t{kExternalFlagOffset}] = 1;
        const auto length = static_cast<std::uint32_t>(size - at - stride);
        for (std::size_t i = 0; i < 4; ++i)
            bytes[at + std::size_t{NameLengthOffset} + i] = static_cast<std::uint8_t>(length >> (8 * i));
    }
    return bytes;
}

}  // namespace velmora::test
