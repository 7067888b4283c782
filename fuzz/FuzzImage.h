#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/MeshImage.h"

namespace velmora::fuzz {

// Inputs past this size only slow the search down; the scan has no size limits
// of its own below the 2 GiB a load allows.
inline constexpr std::size_t kMaxMeshInput = 1 << 20;

// The image exactly as LoadMeshImage builds it: the content and the spare area,
// no byte more, so AddressSanitizer sees any read past it.
inline TMeshImage ImageOf(const std::uint8_t* data, std::size_t size) {
    TMeshImage image;
    image.MeshBytes.assign(size + MeshSpareBytes, 0);
    if (size > 0) std::memcpy(image.MeshBytes.data(), data, size);
    image.MeshLength = static_cast<std::int32_t>(size);
    return image;
}

}  // namespace velmora::fuzz
