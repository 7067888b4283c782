#include "core/NifRecord.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace velmora {

namespace {

std::uint32_t ReadUInt32(const TMeshImage& image, std::int64_t at) {
    const std::uint8_t* bytes = image.MeshBytes.data() + at;
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::int32_t ReadInt32(const TMeshImage& image, std::int64_t at) {
    return static_cast<std::int32_t>(ReadUInt32(image, at));
}

void AppendInt32(std::vector<std::uint8_t>& bytes, std::int32_t value) {
    const auto raw = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(raw >> shift));
}

// The number of blocks, or -1 when the file is not a 4.0.0.2 mesh.
std::int64_t BlockCount(const TMeshImage& image) {
    if (image.MeshLength < kNifHeaderLength) return -1;
    if (std::memcmp(image.MeshBytes.data(), kNifHeaderText.data(), kNifHeaderText.size()) != 0) return -1;
    if (ReadUInt32(image, kNifHeaderText.size()) != kNifVersion4002) return -1;
    return ReadUInt32(image, kNifHeaderText.size() + 4);
}

// A block reference: none (-1) or the index of a block.
bool ReferenceInRange(std::int32_t reference, std::int64_t blocks) {
    return reference == -1 || (reference >= 0 && reference < blocks);
}

bool IsTypeNameCharacter(std::uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether the next block's type name, or the footer (the number of roots and
// their references, up to the end of the data), starts at `at`.
bool BlockOrFooterAt(const TMeshImage& image, std::int64_t at, std::int64_t blocks) {
    const std::int64_t end = image.MeshLength;
    if (at + 4 > end) return false;
    const std::uint32_t count = ReadUInt32(image, at);
    if (end - at - 4 == std::int64_t{count} * 4) {
        for (std::int64_t root = at + 4; root < end; root += 4) {
            const std::int32_t reference = ReadInt32(image, root);
            if (reference < 0 || reference >= blocks) return false;
        }
        return true;
    }
    if (count < 1 || count > static_cast<std::uint32_t>(kMaxBlockTypeNameLength) || at + 4 + count > end)
        return false;
    const std::uint8_t* name = image.MeshBytes.data() + at + 4;
    return std::all_of(name, name + count, IsTypeNameCharacter);
}

RecordFault CheckRecord(const TMeshImage& image, std::int64_t blocks, std::int32_t offset) {
    if (blocks < 0) return RecordFault::NotVersion4002;
    const std::int64_t T = offset;
    if (T < kNifHeaderLength || T + TextureTagLength > image.MeshLength || !IsTextureTag(image, offset)) {
        return RecordFault::NotARecord;
    }
    if (T + NameOffset > image.MeshLength) return RecordFault::PastEnd;
    if (ReadInt32(image, T + kObjectNameLengthOffset) != 0) return RecordFault::ObjectName;
    if (!ReferenceInRange(ReadInt32(image, T + kExtraDataOffset), blocks) ||
        !ReferenceInRange(ReadInt32(image, T + kControllerOffset), blocks)) {
        return RecordFault::Reference;
    }
    if (image.MeshBytes[static_cast<std::size_t>(T + kExternalFlagOffset)] != 1)
        return RecordFault::NotExternal;
    const std::int32_t length = ReadInt32(image, T + NameLengthOffset);
    const std::int64_t tail = T + NameOffset + std::int64_t{length};
    if (length < 0 || tail + kRecordTailLength > image.MeshLength) return RecordFault::PastEnd;
    if (ReadUInt32(image, tail) > 6) return RecordFault::PixelLayout;
    if (ReadUInt32(image, tail + 4) > 2) return RecordFault::MipmapUse;
    if (ReadUInt32(image, tail + 8) > 3) return RecordFault::AlphaFormat;
    if (image.MeshBytes[static_cast<std::size_t>(tail + 12)] > 1) return RecordFault::StaticFlag;
    if (!BlockOrFooterAt(image, tail + kRecordTailLength, blocks)) return RecordFault::NextBlock;
    return RecordFault::None;
}

// Where the bytes a record claims end: its tail when its name length is
// plausible, its name length field otherwise; never past the data.
std::int64_t RecordEnd(const TMeshImage& image, std::int32_t offset) {
    const std::int64_t T = offset;
    if (T + NameOffset > image.MeshLength) return image.MeshLength;
    const std::int32_t length = ReadInt32(image, T + NameLengthOffset);
    const std::int64_t end = T + NameOffset + std::max(length, 0) + kRecordTailLength;
    return std::min<std::int64_t>(end, image.MeshLength);
}

// The record of the scan whose tag starts at offset, or nullptr.
const TTextureRef* FindRecord(const std::vector<TTextureRef>& records, std::int32_t offset) {
    const auto found =
        std::lower_bound(records.begin(), records.end(), offset,
                         [](const TTextureRef& record, std::int32_t at) { return record.RecordOffset < at; });
    return found != records.end() && found->RecordOffset == offset ? &*found : nullptr;
}

// The name the scan gave a record.
std::string_view ScannedName(const TTextureRef& record) {
    return record.Name;
}

}  // namespace

std::string_view RecordFaultText(RecordFault fault) {
    switch (fault) {
        case RecordFault::None:
            return "the texture record is sound";
        case RecordFault::NotVersion4002:
            return "the mesh is not a NetImmerse 4.0.0.2 file";
        case RecordFault::NotARecord:
            return "no texture record starts there";
        case RecordFault::PastEnd:
            return "the texture record runs past the end of the mesh";
        case RecordFault::ObjectName:
            return "the texture record has a name of its own";
        case RecordFault::Reference:
            return "the texture record refers to a block the mesh does not have";
        case RecordFault::NotExternal:
            return "the texture is not kept in a file of its own";
        case RecordFault::PixelLayout:
            return "the texture record's pixel layout is out of range";
        case RecordFault::MipmapUse:
            return "the texture record's mipmap setting is out of range";
        case RecordFault::AlphaFormat:
            return "the texture record's alpha format is out of range";
        case RecordFault::StaticFlag:
            return "the texture record's static flag is out of range";
        case RecordFault::NextBlock:
            return "no block follows where the texture record ends";
        case RecordFault::InsideRecord:
            return "the texture record lies inside another record";
        case RecordFault::DuplicateChange:
            return "the texture record was given two names";
        case RecordFault::TooLarge:
            return "the mesh would grow too large";
        case RecordFault::ReScanMismatch:
            return "the rewritten mesh does not read back as expected";
    }
    return "unknown fault";
}

RecordFault CheckTextureRecord(const TMeshImage& image, std::int32_t recordOffset) {
    return CheckRecord(image, BlockCount(image), recordOffset);
}

std::vector<RecordFault> CheckTextureRecords(const TMeshImage& image,
                                             const std::vector<TTextureRef>& records) {
    const std::int64_t blocks = BlockCount(image);
    std::vector<RecordFault> faults;
    faults.reserve(records.size());
    // The scan gives records in file order, so the furthest end of the records
    // before this one tells whether it starts inside one of them.
    std::int64_t reach = -1;
    for (const TTextureRef& record : records) {
        RecordFault fault = CheckRecord(image, blocks, record.RecordOffset);
        if (fault == RecordFault::None && record.RecordOffset < reach) fault = RecordFault::InsideRecord;
        faults.push_back(fault);
        reach = std::max(reach, RecordEnd(image, record.RecordOffset));
    }
    return faults;
}

std::vector<NameChange> NameChangesOf(const std::vector<TTextureEntry>& entries) {
    std::vector<NameChange> changes;
    changes.reserve(entries.size());
    for (const TTextureEntry& entry : entries) changes.push_back({entry.RecordOffset, entry.Name});
    return changes;
}

std::vector<RecordFault> CheckNameChanges(const TMeshImage& image, const std::vector<NameChange>& changes) {
    const std::vector<TTextureRef> records = FindTextureRecords(image);
    const std::vector<RecordFault> faults = CheckTextureRecords(image, records);
    std::vector<RecordFault> verdicts;
    verdicts.reserve(changes.size());
    for (const NameChange& change : changes) {
        const TTextureRef* record = FindRecord(records, change.recordOffset);
        if (record == nullptr) {
            verdicts.push_back(RecordFault::NotARecord);
        } else if (change.name.size() == ScannedName(*record).size()) {
            verdicts.push_back(RecordFault::None);
        } else {
            verdicts.push_back(faults[static_cast<std::size_t>(record - records.data())]);
        }
    }
    return verdicts;
}

RewriteResult RewriteTextureNames(const TMeshImage& image, std::vector<NameChange> changes) {
    RewriteResult result;
    auto refuse = [&result](RecordFault fault, std::int32_t offset) {
        result.fault = fault;
        result.recordOffset = offset;
        result.image = TMeshImage{};
        return std::move(result);
    };

    std::stable_sort(changes.begin(), changes.end(), [](const NameChange& a, const NameChange& b) {
        return a.recordOffset < b.recordOffset;
    });
    const std::vector<TTextureRef> records = FindTextureRecords(image);
    std::vector<RecordFault> faults;  // checked only once a length changes

    // Which record each change names, and how much the data grows or shrinks.
    std::vector<std::size_t> recordOf(changes.size());
    std::int64_t newLength = image.MeshLength;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const std::int32_t offset = changes[i].recordOffset;
        if (i > 0 && changes[i - 1].recordOffset == offset)
            return refuse(RecordFault::DuplicateChange, offset);
        const TTextureRef* found = FindRecord(records, offset);
        if (found == nullptr) return refuse(RecordFault::NotARecord, offset);
        recordOf[i] = static_cast<std::size_t>(found - records.data());
        const std::size_t oldSize = ScannedName(*found).size();
        if (changes[i].name.size() == oldSize) continue;
        if (faults.empty()) faults = CheckTextureRecords(image, records);
        if (faults[recordOf[i]] != RecordFault::None) return refuse(faults[recordOf[i]], offset);
        newLength += static_cast<std::int64_t>(changes[i].name.size()) - static_cast<std::int64_t>(oldSize);
        if (newLength > std::numeric_limits<std::int32_t>::max() - MeshSpareBytes) {
            return refuse(RecordFault::TooLarge, offset);
        }
    }

    // Copy the bytes between renamed records as they are; a name of another
    // length takes its length field with it. Same-length names are patched
    // afterwards, exactly as an in-place save does.
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(newLength) + MeshSpareBytes);
    const std::uint8_t* in = image.MeshBytes.data();
    std::int64_t copied = 0;
    std::int64_t shift = 0;
    std::vector<std::int64_t> newOffsets(changes.size());
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const NameChange& change = changes[i];
        newOffsets[i] = change.recordOffset + shift;
        const std::size_t oldSize = ScannedName(records[recordOf[i]]).size();
        if (change.name.size() == oldSize) continue;
        const std::int64_t lengthField = std::int64_t{change.recordOffset} + NameLengthOffset;
        out.insert(out.end(), in + copied, in + lengthField);
        AppendInt32(out, static_cast<std::int32_t>(change.name.size()));
        out.insert(out.end(), change.name.begin(), change.name.end());
        copied = lengthField + 4 + static_cast<std::int64_t>(oldSize);
        shift += static_cast<std::int64_t>(change.name.size()) - static_cast<std::int64_t>(oldSize);
    }
    out.insert(out.end(), in + copied, in + image.MeshLength);
    out.resize(static_cast<std::size_t>(newLength) + MeshSpareBytes, 0);
    result.image.MeshBytes = std::move(out);
    result.image.MeshLength = static_cast<std::int32_t>(newLength);
    for (std::size_t i = 0; i < changes.size(); ++i) {
        if (changes[i].name.size() == ScannedName(records[recordOf[i]]).size()) {
            PatchTextureName(result.image, static_cast<std::int32_t>(newOffsets[i]), changes[i].name);
        }
    }

    // The same records, in the same order, at the shifted offsets, with the new
    // names where they were given one.
    const std::vector<TTextureRef> again = FindTextureRecords(result.image);
    if (again.size() != records.size()) return refuse(RecordFault::ReScanMismatch, -1);
    std::size_t next = 0;
    shift = 0;
    for (std::size_t r = 0; r < records.size(); ++r) {
        std::string_view expected = ScannedName(records[r]);
        std::int64_t grows = 0;
        if (next < changes.size() && recordOf[next] == r) {
            expected = changes[next].name;
            grows = static_cast<std::int64_t>(expected.size()) -
                    static_cast<std::int64_t>(ScannedName(records[r]).size());
            ++next;
        }
        if (again[r].RecordOffset != records[r].RecordOffset + shift || ScannedName(again[r]) != expected) {
            return refuse(RecordFault::ReScanMismatch, records[r].RecordOffset);
        }
        shift += grows;
    }
    return result;
}

}  // namespace velmora
