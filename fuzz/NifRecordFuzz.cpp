// Checks every texture record of any bytes and rewrites some of them with a new
// name of any length and content. The input is read as fuzz/NifRecordInput.h
// says: which records to rename, the new name, the mesh.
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
//   shifted offsets with the new names;
// - a rewrite that goes through keeps the mesh's blocks: where only records the
//   walk of the blocks found were renamed, the rewritten mesh walks as the same
//   blocks of the same types at the shifted offsets, as far as the original
//   walked, and just as completely. (Whether OpenMW's reader reads each rewrite
//   where it read the original is checked by NiftestTest, which hands it every
//   kept input of this target rewritten.)

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/NifBlocks.h"
#include "core/NifRecord.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzImage.h"
#include "fuzz/NifRecordInput.h"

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
    if (size > kMaxMeshInput) return 0;
    const std::optional<velmora::fuzz::NifRecordInput> input = velmora::fuzz::ReadNifRecordInput(data, size);
    if (!input) return 0;
    const TMeshImage image = ImageOf(input->mesh, input->meshSize);

    const std::vector<TTextureRef> records = velmora::FindTextureRecords(image);
    const std::vector<RecordFault> faults = velmora::CheckTextureRecords(image, records);
    FUZZ_CHECK(faults.size() == records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const RecordFault alone = velmora::CheckTextureRecord(image, records[i].RecordOffset);
        FUZZ_CHECK(faults[i] == alone ||
                   (alone == RecordFault::None && faults[i] == RecordFault::InsideRecord));
    }

    std::vector<std::size_t> picked;
    const std::vector<NameChange> changes = velmora::fuzz::NifRecordChanges(*input, records, picked);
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

    // The blocks, walked again, where every renamed record is a block of the walk
    // (a name of the same length is patched wherever the scan found it, even
    // inside another block's fields, as it always was).
    const velmora::NifBlockWalk walk = velmora::WalkNifBlocks(image);
    const bool allBlocks = std::all_of(changes.begin(), changes.end(), [&walk](const NameChange& change) {
        return std::binary_search(walk.externalTextures.begin(), walk.externalTextures.end(),
                                  change.recordOffset);
    });
    if (!allBlocks) return 0;
    const velmora::NifBlockWalk walkedAgain = velmora::WalkNifBlocks(rewritten);
    FUZZ_CHECK(walkedAgain.blockCount == walk.blockCount);
    FUZZ_CHECK(walkedAgain.blocks.size() == walk.blocks.size());
    FUZZ_CHECK(walkedAgain.complete == walk.complete);
    std::size_t k2 = 0;
    shift = 0;
    for (std::size_t b = 0; b < walk.blocks.size(); ++b) {
        FUZZ_CHECK(walkedAgain.blocks[b].type == walk.blocks[b].type);
        FUZZ_CHECK(walkedAgain.blocks[b].offset == walk.blocks[b].offset + shift);
        if (k2 < changes.size() && changes[k2].recordOffset == walk.blocks[b].offset) {
            shift += static_cast<std::int64_t>(changes[k2].name.size()) -
                     static_cast<std::int64_t>(records[picked[k2]].Name.size());
            ++k2;
        }
    }
    FUZZ_CHECK(k2 == changes.size());
    return 0;
}
