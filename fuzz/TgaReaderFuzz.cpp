// Reads any bytes as a TGA texture (fuzz/TextureReaderFuzz.h has the invariants).
#include "fuzz/TextureReaderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return velmora::codec::FuzzTextureReader(velmora::codec::FileKind::Tga, data, size);
}
