// Checks every texture record of any bytes and rewrites some of them with a new
// name of any length and content.
//
// Input: one byte that picks the records to rename (bit i: the i-th record,
// the top bit for all records past the seventh), one byte N, then N bytes of
// the new name; the rest is the mesh. Each picked record gets the name with
// its own index appended, so no two records get the same name by accident;
// with N = 0 each picked record gets its own name reversed instead, a name of
// the same length.
//
// Invariants:
// - the checks and the rewrite read nothing outside the image (AddressSanitizer
//   sees the image at the exact size a load gives it);
// - the check around the edits gives the same verdict as a scan of the whole
//   rewritten mesh, and the same edits;
// - a refused rewrite names a reason and leaves no edits; a name of another
//   length is refused on every record that does not validate;
// - a rewrite that goes through yields exactly the original bytes with each
//   picked record's length field and name replaced (a name of the same length
//   as far as the data goes), and a scan of it finds the same records at the
//   shifted offsets with the new names.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/NifRecord.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzImage.h"

namespace {

using velmora::NameChange;
using velmora::RecordFault;
using velmora::TMeshImage;
using velmora::TTextureRef;

using velmora::fuzz::ImageOf;
using velmora::fuzz::kMaxMeshInput;

void AppendInt32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size > kMaxMeshInput) return 0;
    const std::uint8_t pick = data[0];
    const std::size_t nameSize = data[1];
    if (size < 2 + nameSize) return 0;
    const std::string name(reinterpret_cast<const char*>(data + 2), nameSize);
    const std::size_t meshStart = 2 + nameSize;
    const TMeshImage image = ImageOf(data + meshStart, size - meshStart);

    const std::vector<TTextureRef> records = velmora::FindTextureRecords(image);
    const std::vector<RecordFault> faults = velmora::CheckTextureRecords(image, records);
    FUZZ_CHECK(faults.size() == records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const RecordFault alone = velmora::CheckTextureRecord(image, records[i].RecordOffset);
        FUZZ_CHECK(faults[i] == alone ||
                   (alone == RecordFault::None && faults[i] == RecordFault::InsideRecord));
    }

    std::vector<NameChange> changes;
    std::vector<std::size_t> picked;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if ((pick >> std::min<std::size_t>(i, 7) & 1) == 0) continue;
        const std::string own(records[i].Name.rbegin(), records[i].Name.rend());
        changes.push_back({records[i].RecordOffset, nameSize == 0 ? own : name + std::to_string(i)});
        picked.push_back(i);
    }
    const velmora::RewriteResult result = velmora::RewriteTextureNames(image, changes);
    const velmora::RewriteResult full = velmora::RewriteTextureNames(image, changes, velmora::ReScan::Full);
    FUZZ_CHECK(result.fault == full.fault);
    FUZZ_CHECK(result.recordOffset == full.recordOffset);
    FUZZ_CHECK(result.edits == full.edits && result.length == full.length);
    if (result.fault != RecordFault::None) {
        FUZZ_CHECK(result.length == 0 && result.edits.empty());
        return 0;
    }
    for (std::size_t k = 0; k < picked.size(); ++k) {
        if (changes[k].name.size() != records[picked[k]].Name.size())
            FUZZ_CHECK(faults[picked[k]] == RecordFault::None);
    }

    // The bytes the rewrite must give, spliced here independently; a name of the
    // same length is patched over the copied bytes.
    std::vector<std::uint8_t> expected;
    std::vector<std::int64_t> newOffsets;
    std::size_t copied = 0;
    std::int64_t shift = 0;
    for (std::size_t k = 0; k < picked.size(); ++k) {
        const TTextureRef& record = records[picked[k]];
        newOffsets.push_back(record.RecordOffset + shift);
        if (changes[k].name.size() == record.Name.size()) continue;
        const std::size_t field = static_cast<std::size_t>(record.RecordOffset) + velmora::NameLengthOffset;
        expected.insert(expected.end(), image.MeshBytes.begin() + static_cast<std::ptrdiff_t>(copied),
                        image.MeshBytes.begin() + static_cast<std::ptrdiff_t>(field));
        AppendInt32(expected, static_cast<std::uint32_t>(changes[k].name.size()));
        expected.insert(expected.end(), changes[k].name.begin(), changes[k].name.end());
        copied = field + 4 + record.Name.size();
        shift +=
            static_cast<std::int64_t>(changes[k].name.size()) - static_cast<std::int64_t>(record.Name.size());
    }
    expected.insert(expected.end(), image.MeshBytes.begin() + static_cast<std::ptrdiff_t>(copied),
                    image.MeshBytes.begin() + image.MeshLength);
    for (std::size_t k = 0; k < picked.size(); ++k) {
        if (changes[k].name.size() != records[picked[k]].Name.size()) continue;
        const auto at = static_cast<std::size_t>(newOffsets[k]) + velmora::NameOffset;
        for (std::size_t b = 0; b < changes[k].name.size() && at + b < expected.size(); ++b) {
            expected[at + b] = static_cast<std::uint8_t>(changes[k].name[b]);
        }
    }
    const TMeshImage rewritten = velmora::RewrittenImage(image, result);
    FUZZ_CHECK(static_cast<std::size_t>(rewritten.MeshLength) == expected.size());
    FUZZ_CHECK(rewritten.MeshLength == result.length);
    FUZZ_CHECK(rewritten.MeshBytes.size() == expected.size() + velmora::MeshSpareBytes);
    FUZZ_CHECK(std::equal(expected.begin(), expected.end(), rewritten.MeshBytes.begin()));

    // Scanned again: the same records, shifted, with the new names.
    const std::vector<TTextureRef> again = velmora::FindTextureRecords(rewritten);
    FUZZ_CHECK(again.size() == records.size());
    std::size_t k = 0;
    shift = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        FUZZ_CHECK(again[i].RecordOffset == records[i].RecordOffset + shift);
        if (k < picked.size() && picked[k] == i) {
            FUZZ_CHECK(again[i].Name == changes[k].name);
            shift += static_cast<std::int64_t>(changes[k].name.size()) -
                     static_cast<std::int64_t>(records[i].Name.size());
            ++k;
        } else {
            FUZZ_CHECK(again[i].Name == records[i].Name);
        }
    }
    return 0;
}
