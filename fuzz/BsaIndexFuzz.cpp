// Reads any bytes as a Morrowind archive's index.
//
// Invariants:
// - the reader reads nothing outside the bytes it is given;
// - an index is read only when the header's table fits in the file;
// - every entry lies inside the file, and its name finds an entry that does too,
//   with a name that compares equal to it; where look-ups go by the archive's own
//   hashes, only if the entry's stored hash is the game's hash of its name (the
//   game finds nothing else either).

#include <cstdint>
#include <string>

#include "files/BsaArchive.h"
#include "fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string problem;
    const auto tableSize = velmora::BsaIndex::TableSize(data, size, size, problem);
    const auto index = velmora::BsaIndex::Parse(data, size, size, problem);
    FUZZ_CHECK(index.has_value() == problem.empty());
    if (!index) return 0;
    FUZZ_CHECK(tableSize && *tableSize <= size);
    for (const velmora::BsaEntry& entry : index->Entries()) {
        FUZZ_CHECK(entry.offset + entry.size <= size);
        const auto found = index->Find(entry.name);
        const std::string key = velmora::BsaKey(entry.name);
        const bool findable = !index->FindsByArchiveHash() || entry.hash == velmora::BsaNameHash(key);
        FUZZ_CHECK(found.has_value() || key.empty() || !findable);
        if (!found) continue;
        FUZZ_CHECK(found->offset + found->size <= size);
        FUZZ_CHECK(velmora::BsaKey(found->name) == key);
    }
    return 0;
}
