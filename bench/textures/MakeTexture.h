#pragma once

#include <string>

namespace velmora::bench {

enum class TextureKind { Dxt1, Dxt5, Tga };

// Writes a square texture of that size: smooth colour with noise, so that the DXT
// blocks are not all alike, with its mipmaps as game textures have them. False when
// the image library could not write it.
bool MakeTexture(const std::string& path, unsigned size, TextureKind kind);

}  // namespace velmora::bench
