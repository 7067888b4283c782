#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace velmora::test {

// name, content
using BsaFiles = std::vector<std::pair<std::string, std::string>>;

enum class BsaOrder { ByHash, AsGiven };

// The bytes of a TES3 archive holding the files, names stored and hashed as given.
// ByHash: the entries sorted by the game's hash of their names, as the tools that
// write these archives sort them (entries of equal hash in the order given);
// AsGiven: in the order given, whatever their hashes.
std::vector<unsigned char> MakeBsa(const BsaFiles& files, BsaOrder order = BsaOrder::ByHash);

// Writes the files below folder and has OpenMW's bsatool pack them, under the
// names given, into a new archive; false when bsatool is missing or fails.
bool MakeBsaWithBsatool(const std::filesystem::path& archive, const std::filesystem::path& folder,
                        const BsaFiles& files);

}  // namespace velmora::test
