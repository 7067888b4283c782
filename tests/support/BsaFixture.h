#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace velmora::test {

// name, content
using BsaFiles = std::vector<std::pair<std::string, std::string>>;

// The bytes of a TES3 archive holding the files in that order, names stored as given.
std::vector<unsigned char> MakeBsa(const BsaFiles& files);

// Writes the files below folder and has OpenMW's bsatool pack them, under the
// names given, into a new archive; false when bsatool is missing or fails.
bool MakeBsaWithBsatool(const std::filesystem::path& archive, const std::filesystem::path& folder,
                        const BsaFiles& files);

}  // namespace velmora::test
