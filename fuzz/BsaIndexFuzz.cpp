// Reads any bytes as a Morrowind archive's index.
//
// Invariants:
// - the reader reads nothing outside the bytes it is given;
// - an index is read only when the header's table fits in the file;
// - every entry lies inside the file, and its name finds an entry that does too,
//   with a name that compares equal to it; where look-ups go by the archive's own
//   hashes, only if the entry's stored hash is the game's hash of its name (the
//   game finds nothing else either);
// - looking up by name (as OpenMW does), the same bytes give the same answer on
//   whether they are an archive, and every entry's name finds the last entry of
//   that name.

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

    std::string byNameProblem;
    const auto byName = velmora::BsaIndex::Parse(data, size, size, byNameProblem, velmora::BsaLookup::ByName);
    FUZZ_CHECK(byName.has_value() && byNameProblem == problem);
    FUZZ_CHECK(!byName->FindsByArchiveHash());
    const auto entries = byName->Entries();
    // The later of a name held twice is checked where that stays cheap.
    const bool fewEntries = entries.size() <= 512;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string key = velmora::BsaKey(entries[i].name);
        if (key.empty()) continue;
        const auto found = byName->Find(entries[i].name);
        FUZZ_CHECK(found.has_value() && velmora::BsaKey(found->name) == key);
        if (!fewEntries) continue;
        std::size_t last = i;
        for (std::size_t j = i + 1; j < entries.size(); ++j)
            if (velmora::BsaKey(entries[j].name) == key) last = j;
        FUZZ_CHECK(found->offset == entries[last].offset && found->size == entries[last].size &&
                   found->name == entries[last].name);
    }
    return 0;
}
