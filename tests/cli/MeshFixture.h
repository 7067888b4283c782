#pragma once

#include <string>
#include <vector>

namespace velmora::test {

// A small mesh: 40 filler bytes, then for each name a texture record of the
// ordinary Morrowind shape followed by 7 filler bytes. The first record starts at
// offset 40.
std::vector<unsigned char> MeshWithTextures(const std::vector<std::string>& names);

}  // namespace velmora::test
