/*
 * Builds the bytes of a small mesh in memory by appending texture records and filler, so that
 * tests know each record's offset and content beforehand.
 */
#include "cli/MeshFixture.h"

#include <cstdint>
#include <iterator>

#include "core/MeshImage.h"

namespace velmora::test {

std::vector<unsigned char> MeshWithTextures(const std::vector<std::string>& names) {
    std::vector<unsigned char> mesh(40, 0x2A);
    for (const std::string& name : names) {
        mesh.insert(mesh.end(), std::begin(TextureTag), std::end(TextureTag));
        // Own name empty, two references of -1, the external-file flag.
        const std::vector<unsigned char> shape = {0,    0,    0,    0,    0xFF, 0xFF, 0xFF,
                                                  0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1};
        mesh.insert(mesh.end(), shape.begin(), shape.end());
        // The length goes before the name as 32 bits, lowest byte first: 12 becomes 0C 00 00 00.
        // An empty name gets length 0 and no bytes.
        const auto length = static_cast<std::uint32_t>(name.size());
        for (int shift = 0; shift < 32; shift += 8)
            mesh.push_back(static_cast<unsigned char>(length >> shift));
        mesh.insert(mesh.end(), name.begin(), name.end());
        mesh.insert(mesh.end(), 7, 0x2A);
    }
    return mesh;
}

}  // namespace velmora::test
