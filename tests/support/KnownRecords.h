#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace velmora::test {

struct KnownRecord {
    std::int32_t offset;
    std::string name;  // the bytes as they stand in the mesh
};

// The texture records of every corpus mesh (the meshes of the test data folder
// included), by file name, as the plain byte search of
// tests/tools/texture-records.py found them once: tests/data/texture-records.tsv.
// An answer that does not come from the program's own scan.
const std::map<std::string, std::vector<KnownRecord>>& KnownTextureRecords();

// The records of one mesh of that list; std::runtime_error for a mesh it does not hold.
const std::vector<KnownRecord>& KnownRecordsOf(const std::string& meshFileName);

}  // namespace velmora::test
