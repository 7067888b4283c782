#pragma once

// Meshes made to stress the scan, shared by tests and benchmarks.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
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

// A mesh of nothing but external texture records with the given names.
inline std::vector<unsigned char> TextureRecordsMesh(const std::vector<std::string>& names) {
    std::vector<unsigned char> bytes(16, 0);
    for (const std::string& name : names) {
        bytes.insert(bytes.end(), std::begin(TextureTag), std::end(TextureTag));
        for (const std::int32_t value : {0, -1, -1}) {
            for (int shift = 0; shift < 32; shift += 8) {
                bytes.push_back(static_cast<unsigned char>(static_cast<std::uint32_t>(value) >> shift));
            }
        }
        bytes.push_back(1);
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<unsigned char>(name.size() >> shift));
        bytes.insert(bytes.end(), name.begin(), name.end());
    }
    return bytes;
}

}  // namespace velmora::test
