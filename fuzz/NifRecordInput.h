#pragma once

// How fuzz_nif_record reads its input; the test that hands the target's kept
// inputs to OpenMW's reader reads them the same way.
//
// Input: one byte that picks the records to rename (bit i: the i-th record,
// the top bit for all records past the seventh), one byte N, then N bytes of
// the new name; the rest is the mesh. Each picked record gets the name with
// its own index appended, so no two records get the same name by accident;
// with N = 0 each picked record gets its own name reversed instead, a name of
// the same length.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/NifRecord.h"

namespace velmora::fuzz {

struct NifRecordInput {
    std::uint8_t pick = 0;
    std::string name;  // empty: each picked record's own name reversed
    const std::uint8_t* mesh = nullptr;
    std::size_t meshSize = 0;
};

inline std::optional<NifRecordInput> ReadNifRecordInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return std::nullopt;
    NifRecordInput input;
    input.pick = data[0];
    const std::size_t nameSize = data[1];
    if (size < 2 + nameSize) return std::nullopt;
    input.name.assign(reinterpret_cast<const char*>(data + 2), nameSize);
    input.mesh = data + 2 + nameSize;
    input.meshSize = size - 2 - nameSize;
    return input;
}

// The changes the input asks for, and in picked the index of each one's record.
inline std::vector<NameChange> NifRecordChanges(const NifRecordInput& input,
                                                const std::vector<TTextureRef>& records,
                                                std::vector<std::size_t>& picked) {
    std::vector<NameChange> changes;
    picked.clear();
    for (std::size_t i = 0; i < records.size(); ++i) {
        if ((input.pick >> std::min<std::size_t>(i, 7) & 1) == 0) continue;
        const std::string own(records[i].Name.rbegin(), records[i].Name.rend());
        changes.push_back(
            {records[i].RecordOffset, input.name.empty() ? own : input.name + std::to_string(i)});
        picked.push_back(i);
    }
    return changes;
}

}  // namespace velmora::fuzz
