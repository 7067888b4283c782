#include "core/NifRecord.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/NifBlocks.h"

namespace velmora {

namespace {

std::uint32_t ReadUInt32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::uint32_t ReadUInt32(const TMeshImage& image, std::int64_t at) {
    return ReadUInt32(image.MeshBytes.data() + at);
}

std::int32_t ReadInt32(const TMeshImage& image, std::int64_t at) {
    return static_cast<std::int32_t>(ReadUInt32(image, at));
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

// Whether the walk of the mesh's blocks has an external texture block start at
// offset; otherwise why not.
RecordFault ProveByBlocks(const NifBlockWalk& walk, std::int32_t offset) {
    if (std::binary_search(walk.externalTextures.begin(), walk.externalTextures.end(), offset))
        return RecordFault::None;
    // Where the walk stopped early, what lies behind is not known.
    const bool readAll = static_cast<std::int64_t>(walk.blocks.size()) == walk.blockCount;
    if (!readAll && offset >= walk.stoppedAt) return RecordFault::BlockUnread;
    return RecordFault::NotABlock;
}

RecordFault CheckRecord(const TMeshImage& image, const NifBlockWalk& walk, std::int32_t offset) {
    const std::int64_t blocks = walk.blockCount;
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
    return ProveByBlocks(walk, offset);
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
        case RecordFault::BlockUnread:
            return "a block before the texture record could not be read";
        case RecordFault::NotABlock:
            return "the texture record lies inside another block of the mesh";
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
    return CheckRecord(image, WalkNifBlocks(image), recordOffset);
}

std::vector<RecordFault> CheckTextureRecords(const TMeshImage& image,
                                             const std::vector<TTextureRef>& records) {
    std::vector<RecordFault> faults;
    faults.reserve(records.size());
    if (records.empty()) return faults;
    const NifBlockWalk walk = WalkNifBlocks(image);
    // The scan gives records in file order, so the furthest end of the records
    // before this one tells whether it starts inside one of them.
    std::int64_t reach = -1;
    for (const TTextureRef& record : records) {
        RecordFault fault = CheckRecord(image, walk, record.RecordOffset);
        if (fault == RecordFault::None && record.RecordOffset < reach) fault = RecordFault::InsideRecord;
        faults.push_back(fault);
        reach = std::max(reach, RecordEnd(image, record.RecordOffset));
    }
    return faults;
}

std::vector<NameChange> NameChangesOf(const std::vector<TTextureEntry>& entries) {
    std::vector<NameChange> changes;
    changes.reserve(entries.size());
    for (const TTextureEntry& entry : entries)
        changes.push_back({entry.RecordOffset, std::string(entry.Name)});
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

std::vector<MeshPiece> RewrittenPieces(const TMeshImage& image, const RewriteResult& rewrite) {
    std::vector<MeshPiece> pieces;
    if (rewrite.fault != RecordFault::None) return pieces;
    pieces.reserve(2 * rewrite.edits.size() + 1);
    auto keep = [&pieces](const void* data, std::size_t size) {
        if (size > 0) pieces.push_back({static_cast<const std::uint8_t*>(data), size});
    };
    std::int32_t kept = 0;
    for (const MeshEdit& edit : rewrite.edits) {
        keep(image.MeshBytes.data() + kept, static_cast<std::size_t>(edit.from - kept));
        keep(edit.bytes.data(), edit.bytes.size());
        kept = edit.to;
    }
    keep(image.MeshBytes.data() + kept, static_cast<std::size_t>(std::max(image.MeshLength - kept, 0)));
    return pieces;
}

TMeshImage RewrittenImage(const TMeshImage& image, const RewriteResult& rewrite) {
    TMeshImage built;
    if (rewrite.fault != RecordFault::None) return built;
    std::size_t length = 0;
    const std::vector<MeshPiece> pieces = RewrittenPieces(image, rewrite);
    for (const MeshPiece& piece : pieces) length += piece.size;
    built.MeshBytes.resize(length + MeshSpareBytes);
    std::uint8_t* to = built.MeshBytes.data();
    for (const MeshPiece& piece : pieces) {
        // An empty piece may point at nothing at all.
        if (piece.size > 0) std::memcpy(to, piece.data, piece.size);
        to += piece.size;
    }
    std::memset(to, 0, MeshSpareBytes);
    built.MeshLength = static_cast<std::int32_t>(length);
    return built;
}

void WriteRewrittenMesh(const TMeshImage& image, const RewriteResult& rewrite, const std::string& path) {
    WriteMeshPieces(RewrittenPieces(image, rewrite), path);
}

namespace {

// A record the rewritten mesh must hold: where, and with which name.
struct ExpectedRecord {
    std::int64_t offset = 0;
    std::string_view name;
};

// The records of the original at the offsets the edits shift them to, with the
// new names where they were given one. A record moves by what the names of
// the records before it grew.
std::vector<ExpectedRecord> ExpectedRecords(const std::vector<TTextureRef>& records,
                                            const std::vector<NameChange>& changes,
                                            const std::vector<std::size_t>& recordOf) {
    std::vector<ExpectedRecord> expected;
    expected.reserve(records.size());
    std::size_t next = 0;
    std::int64_t shift = 0;
    for (std::size_t r = 0; r < records.size(); ++r) {
        ExpectedRecord record{records[r].RecordOffset + shift, ScannedName(records[r])};
        if (next < changes.size() && recordOf[next] == r) {
            record.name = changes[next].name;
            shift += static_cast<std::int64_t>(record.name.size()) -
                     static_cast<std::int64_t>(ScannedName(records[r]).size());
            ++next;
        }
        expected.push_back(record);
    }
    return expected;
}

bool FullReScanMatches(const TMeshImage& image, const RewriteResult& rewrite,
                       const std::vector<ExpectedRecord>& expected) {
    const TMeshImage built = RewrittenImage(image, rewrite);
    const std::vector<TTextureRef> again = FindTextureRecords(built);
    if (again.size() != expected.size()) return false;
    for (std::size_t r = 0; r < again.size(); ++r) {
        if (again[r].RecordOffset != expected[r].offset || ScannedName(again[r]) != expected[r].name)
            return false;
    }
    return true;
}

// The rewritten mesh read where it is needed, without building it: zeros past
// its end, as behind a loaded image.
class RewrittenReader {
  public:
    RewrittenReader(const TMeshImage& image, const RewriteResult& rewrite)
        : pieces_(RewrittenPieces(image, rewrite)), length_(rewrite.length) {
        starts_.reserve(pieces_.size());
        std::int64_t at = 0;
        for (const MeshPiece& piece : pieces_) {
            starts_.push_back(at);
            at += static_cast<std::int64_t>(piece.size);
        }
    }

    std::int64_t Length() const { return length_; }

    void Read(std::int64_t from, std::size_t count, std::uint8_t* out) const {
        Visit(from, count, [&out](const std::uint8_t* bytes, std::size_t size) {
            if (bytes != nullptr) {
                std::memcpy(out, bytes, size);
            } else {
                std::memset(out, 0, size);
            }
            out += size;
            return true;
        });
    }

    bool Equals(std::int64_t from, std::string_view text) const {
        std::size_t done = 0;
        return Visit(from, text.size(), [&](const std::uint8_t* bytes, std::size_t size) {
            const std::string_view part = text.substr(done, size);
            done += size;
            if (bytes != nullptr) return std::memcmp(bytes, part.data(), size) == 0;
            return part.find_first_not_of('\0') == std::string_view::npos;
        });
    }

  private:
    // Hands [from, from + count) to visit piece by piece (nullptr for the zeros
    // past the end) while it answers true.
    template <typename Visitor>
    bool Visit(std::int64_t from, std::size_t count, Visitor visit) const {
        auto piece = static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), from) -
                                              starts_.begin());
        if (piece > 0) --piece;
        for (; count > 0 && piece < pieces_.size(); ++piece) {
            const std::int64_t within = from - starts_[piece];
            if (within >= static_cast<std::int64_t>(pieces_[piece].size)) continue;
            const std::size_t size = std::min(count, pieces_[piece].size - static_cast<std::size_t>(within));
            if (!visit(pieces_[piece].data + within, size)) return false;
            from += static_cast<std::int64_t>(size);
            count -= size;
        }
        return count == 0 || visit(nullptr, count);
    }

    std::vector<MeshPiece> pieces_;
    std::vector<std::int64_t> starts_;
    std::int64_t length_;
};

// How far before the end of what it reads a record may start when its name is
// one the scan takes whatever follows it (48 bytes or fewer).
constexpr std::int64_t kShortRecordReach = NameOffset + MaxTextureNameLength;

// A record of the scan depends only on the bytes from its tag to the end of its
// name (and, for a long name, on where the data ends). So outside the edits,
// wherever those bytes lie in one unchanged stretch, the rewritten mesh holds
// exactly the records of the original there, shifted. Only the rest is
// scanned again: every position within a short record's reach before an edit
// or the end of the data, the edits themselves, and the tags whose long names
// reach past an edit, those the original's scan cut off at its end included.
bool WindowedReScanMatches(const TMeshImage& image, const std::vector<TTextureRef>& records,
                           const std::vector<std::int32_t>& cutOff, const RewriteResult& rewrite,
                           const std::vector<ExpectedRecord>& expected) {
    // The scan gives records in file order; so must the expected ones be.
    for (std::size_t r = 1; r < expected.size(); ++r) {
        if (expected[r].offset <= expected[r - 1].offset) return false;
    }
    const std::vector<MeshEdit>& edits = rewrite.edits;
    const std::int64_t length = image.MeshLength;

    struct Stretch {
        std::int64_t from;
        std::int64_t to;
    };
    std::vector<Stretch> dirty;
    for (const MeshEdit& edit : edits)
        dirty.push_back({std::max<std::int64_t>(edit.from - kShortRecordReach, 0), edit.to});
    dirty.push_back({std::max<std::int64_t>(length - kShortRecordReach, 0), length});
    // Whether an edit starts at or after position and before end.
    auto editBefore = [&edits](std::int64_t position, std::int64_t end) {
        const auto next =
            std::lower_bound(edits.begin(), edits.end(), position,
                             [](const MeshEdit& edit, std::int64_t at) { return edit.from < at; });
        return next != edits.end() && next->from < end;
    };
    for (const TTextureRef& record : records) {
        const std::int64_t end = std::int64_t{record.RecordOffset} + NameOffset +
                                 static_cast<std::int64_t>(ScannedName(record).size());
        if (editBefore(record.RecordOffset, end))
            dirty.push_back({record.RecordOffset, record.RecordOffset + 1});
    }
    for (const std::int32_t tag : cutOff) {
        if (editBefore(tag, std::numeric_limits<std::int64_t>::max())) dirty.push_back({tag, tag + 1});
    }
    std::sort(dirty.begin(), dirty.end(), [](const Stretch& a, const Stretch& b) { return a.from < b.from; });
    std::vector<Stretch> merged;
    for (const Stretch& stretch : dirty) {
        if (!merged.empty() && stretch.from <= merged.back().to) {
            merged.back().to = std::max(merged.back().to, stretch.to);
        } else {
            merged.push_back(stretch);
        }
    }

    // Where a position of the original that lies in no edit is in the
    // rewritten mesh: shifted by what the edits before it added.
    std::vector<std::int64_t> grownBy(edits.size() + 1, 0);
    for (std::size_t e = 0; e < edits.size(); ++e) {
        grownBy[e + 1] = grownBy[e] + static_cast<std::int64_t>(edits[e].bytes.size()) -
                         (std::int64_t{edits[e].to} - edits[e].from);
    }
    auto moved = [&](std::int64_t position) {
        const auto before =
            std::upper_bound(edits.begin(), edits.end(), position,
                             [](std::int64_t at, const MeshEdit& edit) { return at < edit.to; });
        return position + grownBy[static_cast<std::size_t>(before - edits.begin())];
    };

    const RewrittenReader rewritten(image, rewrite);
    const std::int64_t lastTag = rewritten.Length() - TextureTagLength;
    std::vector<std::uint8_t> window;
    auto next = expected.begin();
    auto recordIn = records.begin();
    for (const Stretch& stretch : merged) {
        // The original's records here must be exactly the rewritten mesh's
        // records in the stretch the edits move this one to, in order.
        std::vector<ExpectedRecord> wanted;
        for (; recordIn != records.end() && recordIn->RecordOffset < stretch.to; ++recordIn, ++next) {
            if (recordIn->RecordOffset >= stretch.from) wanted.push_back(*next);
        }
        const std::int64_t from = moved(stretch.from);
        const std::int64_t to = moved(stretch.to);
        window.resize(static_cast<std::size_t>(to - from) + NameOffset);
        rewritten.Read(from, window.size(), window.data());
        std::size_t found = 0;
        for (std::int64_t at = from; at < to && at <= lastTag; ++at) {
            const std::uint8_t* tag = window.data() + (at - from);
            if (std::memcmp(tag, TextureTag, sizeof TextureTag) != 0) continue;
            const auto nameLength = static_cast<std::int32_t>(ReadUInt32(tag + NameLengthOffset));
            if (!ScanTakesRecord(at, nameLength, tag[kExternalFlagOffset], rewritten.Length())) continue;
            if (found == wanted.size() || wanted[found].offset != at ||
                wanted[found].name.size() != static_cast<std::size_t>(nameLength) ||
                !rewritten.Equals(at + NameOffset, wanted[found].name)) {
                return false;
            }
            ++found;
        }
        if (found != wanted.size()) return false;
    }
    return true;
}

}  // namespace

RewriteResult RewriteTextureNames(const TMeshImage& image, std::vector<NameChange> changes, ReScan check) {
    auto refuse = [](RecordFault fault, std::int32_t offset) {
        RewriteResult refused;
        refused.fault = fault;
        refused.recordOffset = offset;
        return refused;
    };

    std::stable_sort(changes.begin(), changes.end(), [](const NameChange& a, const NameChange& b) {
        return a.recordOffset < b.recordOffset;
    });
    // Without its spare area the image is none a load gives, and nothing in it is proven.
    if (image.MeshLength < 0 ||
        image.MeshBytes.size() < static_cast<std::size_t>(image.MeshLength) + MeshSpareBytes) {
        return refuse(RecordFault::NotARecord, changes.empty() ? -1 : changes.front().recordOffset);
    }
    std::vector<std::int32_t> cutOff;
    const std::vector<TTextureRef> records = FindTextureRecords(image, cutOff);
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

    // A name of another length takes its length field with it; one of the same
    // length is patched over the old, as far as the data goes (a name the end
    // of the data cuts off keeps the cut).
    RewriteResult result;
    result.length = static_cast<std::int32_t>(newLength);
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const NameChange& change = changes[i];
        const std::string_view oldName = ScannedName(records[recordOf[i]]);
        MeshEdit edit;
        if (change.name.size() != oldName.size()) {
            edit.from = change.recordOffset + NameLengthOffset;
            edit.bytes.resize(4);
            const auto size = static_cast<std::uint32_t>(change.name.size());
            for (int b = 0; b < 4; ++b)
                edit.bytes[static_cast<std::size_t>(b)] = static_cast<char>(size >> (8 * b));
            edit.bytes += change.name;
        } else {
            if (change.name == oldName) continue;
            edit.from = change.recordOffset + NameOffset;
            if (edit.from >= image.MeshLength) continue;
            edit.bytes = change.name.substr(0, static_cast<std::size_t>(image.MeshLength - edit.from));
        }
        edit.to = static_cast<std::int32_t>(std::min<std::int64_t>(
            std::int64_t{change.recordOffset} + NameOffset + static_cast<std::int64_t>(oldName.size()),
            image.MeshLength));
        // Two names that share bytes cannot both be given.
        if (!result.edits.empty() && edit.from < result.edits.back().to)
            return refuse(RecordFault::InsideRecord, change.recordOffset);
        result.edits.push_back(std::move(edit));
    }

    const std::vector<ExpectedRecord> expected = ExpectedRecords(records, changes, recordOf);
    const bool matches = check == ReScan::Full
                             ? FullReScanMatches(image, result, expected)
                             : WindowedReScanMatches(image, records, cutOff, result, expected);
    if (!matches) return refuse(RecordFault::ReScanMismatch, -1);
    return result;
}

}  // namespace velmora
