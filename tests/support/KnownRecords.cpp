/*
 * Reads the expected texture records from a tab-separated data file and serves them by mesh file
 * name. The list is parsed at the first request and kept for the rest of the run, so references
 * handed out stay valid. A malformed list or an unknown mesh ends in std::runtime_error instead of
 * an empty answer.
 */
#include "support/KnownRecords.h"

#include <sstream>
#include <stdexcept>

#include "support/TempDir.h"

namespace velmora::test {

namespace {

std::string FromHex(const std::string& hex) {
    if (hex.size() % 2 != 0) throw std::runtime_error("odd hex: " + hex);
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        // Two digits make one byte: "74785f" gives "tx_".
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

std::map<std::string, std::vector<KnownRecord>> ReadList() {
    std::map<std::string, std::vector<KnownRecord>> meshes;
    std::istringstream text(ReadText(DataFile("texture-records.tsv")));
    for (std::string line; std::getline(text, line);) {
        if (line.empty() || line[0] == '#') continue;
        const auto tab = line.find('\t');
        // Indexing creates the entry, so a line without a tab still lists its mesh, with no
        // records; substr then takes the whole line as the name.
        std::vector<KnownRecord>& records = meshes[line.substr(0, tab)];
        if (tab == std::string::npos) continue;  // a mesh without records
        const auto second = line.find('\t', tab + 1);
        if (second == std::string::npos) throw std::runtime_error("bad line: " + line);
        records.push_back({static_cast<std::int32_t>(std::stol(line.substr(tab + 1, second - tab - 1))),
                           FromHex(line.substr(second + 1))});
    }
    if (meshes.empty()) throw std::runtime_error("texture-records.tsv lists no mesh");
    return meshes;
}

}  // namespace

const std::map<std::string, std::vector<KnownRecord>>& KnownTextureRecords() {
    // If ReadList throws, the static stays uninitialised and the next call reads the file again.
    static const auto meshes = ReadList();
    return meshes;
}

const std::vector<KnownRecord>& KnownRecordsOf(const std::string& meshFileName) {
    const auto& meshes = KnownTextureRecords();
    const auto found = meshes.find(meshFileName);
    if (found == meshes.end()) throw std::runtime_error(meshFileName + " is not in texture-records.tsv");
    return found->second;
}

}  // namespace velmora::test
