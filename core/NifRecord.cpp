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
    if (image.MeshLength < NifHeaderLength) return -1;
    if (std::memcmp(image.MeshBytes.data(), NifHeaderText.data(), NifHeaderText.size()) != 0) return -1;
    if (ReadUInt32(image, NifHeaderText.size()) != NifVersion4002) return -1;
    return ReadUInt32(image, NifHeaderText.size() + 4);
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
    if (count < 1 || count > static_cast<std::uint32_t>(MaxBlockTypeNameLength) || at + 4 + count > end)
        return false;
    const std::uint8_t* name = image.MeshBytes.data() + at + 4;
    return std::all_of(name, name + count, IsTypeNameCharacter);
}

TRecordFault CheckRecord(const TMeshImage& image, std::int64_t blocks, std::int32_t offset) {
    if (blocks < 0) return TRecordFault::NotVersion4002;
    const std::int64_t T = offset;
    if (T < NifHeaderLength || T + TextureTagLength > image.MeshLength || !IsTextureTag(image, offset)) {
        return TRecordFault::NotARecord;
    }
    if (T + NameOffset > image.MeshLength) return TRecordFault::PastEnd;
    if (ReadInt32(image, T + ObjectNameLengthOffset) != 0) return TRecordFault::ObjectName;
    if (!ReferenceInRange(ReadInt32(image, T + ExtraDataOffset), blocks) ||
        !ReferenceInRange(ReadInt32(image, T + ControllerOffset), blocks)) {
        return TRecordFault::Reference;
    }
    if (image.MeshBytes[static_cast<std::size_t>(T + ExternalFlagOffset)] != 1)
        return TRecordFault::NotExternal;
    const std::int32_t length = ReadInt32(image, T + NameLengthOffset);
    const std::int64_t tail = T + NameOffset + std::int64_t{length};
    if (length < 0 || tail + RecordTailLength > image.MeshLength) return TRecordFault::PastEnd;
    if (ReadUInt32(image, tail) > 6) return TRecordFault::PixelLayout;
    if (ReadUInt32(image, tail + 4) > 2) return TRecordFault::MipmapUse;
    if (ReadUInt32(image, tail + 8) > 3) return TRecordFault::AlphaFormat;
    if (image.MeshBytes[static_cast<std::size_t>(tail + 12)] > 1) return TRecordFault::StaticFlag;
    if (!BlockOrFooterAt(image, tail + RecordTailLength, blocks)) return TRecordFault::NextBlock;
    return TRecordFault::None;
}

// Where the bytes a record claims end: its tail when its name length is
// plausible, its name length field otherwise; never past the data.
std::int64_t RecordEnd(const TMeshImage& image, std::int32_t offset) {
    const std::int64_t T = offset;
    if (T + NameOffset > image.MeshLength) return image.MeshLength;
    const std::int32_t length = ReadInt32(image, T + NameLengthOffset);
    const std::int64_t end = T + NameOffset + std::max(length, 0) + RecordTailLength;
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
const std::string& ScannedName(const TTextureRef& record) {
    return record.Name;
}

}  // namespace

std::string_view RecordFaultText(TRecordFault fault) {
    switch (fault) {
        case TRecordFault::None:
            return "the texture record is sound";
        case TRecordFault::NotVersion4002:
            return "the mesh is not a NetImmerse 4.0.0.2 file";
        case TRecordFault::NotARecord:
            return "no texture record starts there";
        case TRecordFault::PastEnd:
            return "the texture record runs past the end of the mesh";
        case TRecordFault::ObjectName:
            return "the texture record has a name of its own";
        case TRecordFault::Reference:
            return "the texture record refers to a block the mesh does not have";
        case TRecordFault::NotExternal:
            return "the texture is not kept in a file of its own";
        case TRecordFault::PixelLayout:
            return "the texture record's pixel layout is out of range";
        case TRecordFault::MipmapUse:
            return "the texture record's mipmap setting is out of range";
        case TRecordFault::AlphaFormat:
            return "the texture record's alpha format is out of range";
        case TRecordFault::StaticFlag:
            return "the texture record's static flag is out of range";
        case TRecordFault::NextBlock:
            return "no block follows where the texture record ends";
        case TRecordFault::InsideRecord:
            return "the texture record lies inside another record";
        case TRecordFault::DuplicateChange:
            return "the texture record was given two names";
        case TRecordFault::TooLarge:
            return "the mesh would grow too large";
        case TRecordFault::ReScanMismatch:
            return "the rewritten mesh does not read back as expected";
    }
    return "unknown fault";
}

TRecordFault CheckTextureRecord(const TMeshImage& image, std::int32_t recordOffset) {
    return CheckRecord(image, BlockCount(image), recordOffset);
}

std::vector<TRecordFault> CheckTextureRecords(const TMeshImage& image,
                                              const std::vector<TTextureRef>& records) {
    const std::int64_t blocks = BlockCount(image);
    std::vector<TRecordFault> faults;
    faults.reserve(records.size());
    // The scan gives records in file order, so the furthest end of the records
    // before this one tells whether it starts inside one of them.
    std::int64_t reach = -1;
    for (const TTextureRef& record : records) {
        TRecordFault fault = CheckRecord(image, blocks, record.RecordOffset);
        if (fault == TRecordFault::None && record.RecordOffset < reach) fault = TRecordFault::InsideRecord;
        faults.push_back(fault);
        reach = std::max(reach, RecordEnd(image, record.RecordOffset));
    }
    return faults;
}

std::vector<TNameChange> NameChangesOf(const std::vector<TTextureEntry>& entries) {
    std::vector<TNameChange> changes;
    changes.reserve(entries.size());
    for (const TTextureEntry& entry : entries) changes.push_back({entry.RecordOffset, entry.Name});
    return changes;
}

std::vector<TRecordFault> CheckNameChanges(const TMeshImage& image, const std::vector<TNameChange>& changes) {
    const std::vector<TTextureRef> records = FindTextureRecords(image);
    const std::vector<TRecordFault> faults = CheckTextureRecords(image, records);
    std::vector<TRecordFault> verdicts;
    verdicts.reserve(changes.size());
    for (const TNameChange& change : changes) {
        const TTextureRef* record = FindRecord(records, change.RecordOffset);
        if (record == nullptr) {
            verdicts.push_back(TRecordFault::NotARecord);
        } else if (change.Name.size() == ScannedName(*record).size()) {
            verdicts.push_back(TRecordFault::None);
        } else {
            verdicts.push_back(faults[static_cast<std::size_t>(record - records.data())]);
        }
    }
    return verdicts;
}

TRewriteResult RewriteTextureNames(const TMeshImage& image, std::vector<TNameChange> changes) {
    TRewriteResult result;
    auto refuse = [&result](TRecordFault fault, std::int32_t offset) {
        result.Fault = fault;
        result.RecordOffset = offset;
        result.Image = TMeshImage{};
        return std::move(result);
    };

    std::stable_sort(changes.begin(), changes.end(), [](const TNameChange& a, const TNameChange& b) {
        return a.RecordOffset < b.RecordOffset;
    });
    const std::vector<TTextureRef> records = FindTextureRecords(image);
    std::vector<TRecordFault> faults;  // checked only once a length changes

    // Which record each change names, and how much the data grows or shrinks.
    std::vector<std::size_t> recordOf(changes.size());
    std::int64_t newLength = image.MeshLength;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const std::int32_t offset = changes[i].RecordOffset;
        if (i > 0 && changes[i - 1].RecordOffset == offset)
            return refuse(TRecordFault::DuplicateChange, offset);
        const TTextureRef* found = FindRecord(records, offset);
        if (found == nullptr) return refuse(TRecordFault::NotARecord, offset);
        recordOf[i] = static_cast<std::size_t>(found - records.data());
        const std::size_t oldSize = ScannedName(*found).size();
        if (changes[i].Name.size() == oldSize) continue;
        if (faults.empty()) faults = CheckTextureRecords(image, records);
        if (faults[recordOf[i]] != TRecordFault::None) return refuse(faults[recordOf[i]], offset);
        newLength += static_cast<std::int64_t>(changes[i].Name.size()) - static_cast<std::int64_t>(oldSize);
        if (newLength > std::numeric_limits<std::int32_t>::max() - MeshSpareBytes) {
            return refuse(TRecordFault::TooLarge, offset);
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
        const TNameChange& change = changes[i];
        newOffsets[i] = change.RecordOffset + shift;
        const std::size_t oldSize = ScannedName(records[recordOf[i]]).size();
        if (change.Name.size() == oldSize) continue;
        const std::int64_t lengthField = std::int64_t{change.RecordOffset} + NameLengthOffset;
        out.insert(out.end(), in + copied, in + lengthField);
        AppendInt32(out, static_cast<std::int32_t>(change.Name.size()));
        out.insert(out.end(), change.Name.begin(), change.Name.end());
        copied = lengthField + 4 + static_cast<std::int64_t>(oldSize);
        shift += static_cast<std::int64_t>(change.Name.size()) - static_cast<std::int64_t>(oldSize);
    }
    out.insert(out.end(), in + copied, in + image.MeshLength);
    out.resize(static_cast<std::size_t>(newLength) + MeshSpareBytes, 0);
    result.Image.MeshBytes = std::move(out);
    result.Image.MeshLength = static_cast<std::int32_t>(newLength);
    for (std::size_t i = 0; i < changes.size(); ++i) {
        if (changes[i].Name.size() == ScannedName(records[recordOf[i]]).size()) {
            PatchTextureName(result.Image, static_cast<std::int32_t>(newOffsets[i]), changes[i].Name);
        }
    }

    // The same records, in the same order, at the shifted offsets, with the new
    // names where they were given one.
    const std::vector<TTextureRef> again = FindTextureRecords(result.Image);
    if (again.size() != records.size()) return refuse(TRecordFault::ReScanMismatch, -1);
    std::size_t next = 0;
    shift = 0;
    for (std::size_t r = 0; r < records.size(); ++r) {
        const std::string* expected = &ScannedName(records[r]);
        std::int64_t grows = 0;
        if (next < changes.size() && recordOf[next] == r) {
            expected = &changes[next].Name;
            grows = static_cast<std::int64_t>(expected->size()) -
                    static_cast<std::int64_t>(ScannedName(records[r]).size());
            ++next;
        }
        if (again[r].RecordOffset != records[r].RecordOffset + shift || ScannedName(again[r]) != *expected) {
            return refuse(TRecordFault::ReScanMismatch, records[r].RecordOffset);
        }
        shift += grows;
    }
    return result;
}

}  // namespace velmora
