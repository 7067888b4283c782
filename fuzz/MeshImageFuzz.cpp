// Scans any bytes as a mesh, patches every record found with a new name of the
// same length, writes the image to a file and loads it back.
//
// Invariants:
// - the scan reads nothing outside the image (the image has exactly the size a
//   load gives it, so AddressSanitizer sees any read past the spare area);
// - every way of scanning finds the same records;
// - every record found starts with the tag, in increasing order, its name is the
//   bytes behind its length field; every tag with a usual name length is found;
// - a patch changes only the bytes of the name it replaces;
// - a re-scan finds the same records, apart from those a patch wrote into;
// - the names found are views into the image, never copies;
// - the texture list built from them holds the same names, and keeps them when
//   the image is patched afterwards (its names are a copy of their own).
//
// A mesh may name far more bytes than it holds (long names that contain further
// records), so the checks below cost time in proportion to the input and to the
// bytes actually patched, which a budget bounds.
// - what is written and loaded back is the first MeshLength bytes followed by
//   zeros.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/MeshImage.h"
#include "core/TextureList.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzImage.h"
#include "fuzz/ScratchFile.h"

namespace {

using velmora::TMeshImage;
using velmora::TTextureRef;

using velmora::fuzz::ImageOf;
using velmora::fuzz::kMaxMeshInput;

std::int32_t LengthField(const TMeshImage& image, std::int32_t offset) {
    std::int32_t length;
    std::memcpy(&length, image.MeshBytes.data() + offset + velmora::NameLengthOffset, sizeof length);
    return length;
}

// The bytes a record at offset depends on: its tag, the 13 bytes behind it, the
// length field and, for a plausible length, the name.
struct Range {
    std::int64_t begin;
    std::int64_t end;
    bool Meets(const Range& other) const { return begin < other.end && other.begin < end; }
};

Range Extent(const TMeshImage& image, std::int32_t offset) {
    const std::int64_t length = std::max(LengthField(image, offset), 0);
    return {offset, offset + velmora::NameOffset + length};
}

void CheckScan(const TMeshImage& image, const std::vector<TTextureRef>& refs) {
    std::int64_t previous = -1;
    for (const TTextureRef& ref : refs) {
        FUZZ_CHECK(ref.RecordOffset > previous);
        FUZZ_CHECK(ref.RecordOffset + velmora::TextureTagLength <= image.MeshLength);
        FUZZ_CHECK(velmora::IsTextureTag(image, ref.RecordOffset));
        FUZZ_CHECK(static_cast<std::int64_t>(ref.Name.size()) == LengthField(image, ref.RecordOffset));
        const std::size_t nameStart = static_cast<std::size_t>(ref.RecordOffset) + velmora::NameOffset;
        FUZZ_CHECK(nameStart + ref.Name.size() <= image.MeshBytes.size());
        FUZZ_CHECK(reinterpret_cast<const std::uint8_t*>(ref.Name.data()) ==
                   image.MeshBytes.data() + nameStart);
        previous = ref.RecordOffset;
    }
    // A plain byte-by-byte search: every tag whose name length is a usual one is
    // a record, whichever fast path the scan takes.
    std::size_t next = 0;
    for (std::int32_t i = 0; i + velmora::TextureTagLength <= image.MeshLength; ++i) {
        // The first byte alone first: memcmp at every position would be traced by
        // the fuzzer and slow every run down.
        if (image.MeshBytes[static_cast<std::size_t>(i)] != velmora::TextureTag[0] ||
            std::memcmp(image.MeshBytes.data() + i, velmora::TextureTag, sizeof velmora::TextureTag) != 0) {
            continue;
        }
        while (next < refs.size() && refs[next].RecordOffset < i) ++next;
        const bool found = next < refs.size() && refs[next].RecordOffset == i;
        const std::int32_t length = LengthField(image, i);
        if (length >= 0 && length <= velmora::MaxTextureNameLength) FUZZ_CHECK(found);
    }
}

// A name of the given length that differs from most names and holds no 0x0F,
// so a patch can complete a tag only by lower-case letters.
std::string NewName(std::size_t length, std::int32_t offset) {
    std::string name(length, 'a');
    for (std::size_t i = 0; i < length; ++i)
        name[i] = static_cast<char>('a' + (i + static_cast<std::size_t>(offset)) % 26);
    return name;
}

// How many patches cover each byte, as prefix counts of the bytes covered at
// least once and at least twice, so that "does a patch other than a record's own
// meet this range" costs two look-ups.
class Coverage {
  public:
    explicit Coverage(std::size_t size) : once_(size + 1, 0), twice_(size + 1, 0), delta_(size + 1, 0) {}
    void Add(const Range& range) {
        delta_[Clamp(range.begin)] += 1;
        delta_[Clamp(range.end)] -= 1;
    }
    void Finish() {
        std::int64_t depth = 0;
        for (std::size_t i = 0; i + 1 < once_.size(); ++i) {
            depth += delta_[i];
            once_[i + 1] = once_[i] + (depth >= 1 ? 1 : 0);
            twice_[i + 1] = twice_[i] + (depth >= 2 ? 1 : 0);
        }
    }
    bool Covered(std::size_t i) const { return once_[i + 1] != once_[i]; }
    // Whether a patch other than `own` (empty when the record has none) meets range.
    bool OtherMeets(const Range& range, const Range& own) const {
        const std::size_t b = Clamp(range.begin), e = Clamp(range.end);
        const std::size_t ob = std::clamp(Clamp(own.begin), b, e), oe = std::clamp(Clamp(own.end), ob, e);
        return (once_[e] - once_[b]) - (once_[oe] - once_[ob]) > 0 || twice_[oe] - twice_[ob] > 0;
    }

  private:
    std::size_t Clamp(std::int64_t at) const {
        return static_cast<std::size_t>(
            std::clamp<std::int64_t>(at, 0, static_cast<std::int64_t>(once_.size() - 1)));
    }
    std::vector<std::int64_t> once_, twice_, delta_;
};

// Every entry holds its record's name, found in the mesh and not yet renamed.
// Names may sum to far more than the input: whole names are compared while the
// bytes compared stay within a few times the input, the ends of the rest.
void CheckEntries(const velmora::TextureList& list, const TMeshImage& original,
                  const std::vector<TTextureRef>& refs, std::size_t size) {
    FUZZ_CHECK(list.Count() == refs.size());
    std::size_t budget = 8 * size + 4096;
    for (std::size_t i = 0; i < refs.size() && i < list.Count(); ++i) {
        const velmora::TTextureEntry& entry = list[i];
        const std::size_t length = refs[i].Name.size();
        const std::uint8_t* name =
            original.MeshBytes.data() + static_cast<std::size_t>(refs[i].RecordOffset) + velmora::NameOffset;
        FUZZ_CHECK(entry.RecordOffset == refs[i].RecordOffset && entry.State == velmora::tsUnchanged);
        FUZZ_CHECK(entry.Name.size() == length && entry.OrigName.size() == length);
        if (length == 0) continue;
        const std::string_view orig = entry.OrigName;
        if (length <= budget) {
            budget -= length;
            FUZZ_CHECK(std::memcmp(orig.data(), name, length) == 0);
            FUZZ_CHECK(entry.Name == orig);
        } else {
            FUZZ_CHECK(static_cast<std::uint8_t>(orig.front()) == name[0] &&
                       static_cast<std::uint8_t>(orig.back()) == name[length - 1]);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxMeshInput) return 0;
    TMeshImage image = ImageOf(data, size);
    const std::vector<TTextureRef> refs = velmora::FindTextureRecords(image);
    CheckScan(image, refs);
    for (const auto kernel : {velmora::ScanKernel::Plain, velmora::ScanKernel::Sse2,
                              velmora::ScanKernel::Avx2, velmora::ScanKernel::Avx512}) {
        FUZZ_CHECK(velmora::FindTextureRecordsWith(image, kernel) == refs);
    }

    velmora::TextureList list;
    velmora::BuildTextureEntries(list, refs);
    CheckEntries(list, image, refs, size);

    // Patch records in list order, as a save does, as long as the bytes written
    // stay within a few times the input.
    const TMeshImage before = image;
    struct Patch {
        Range range;
        std::string name;
    };
    std::map<std::int32_t, Patch> patches;
    std::size_t budget = 8 * size + 4096;
    for (const TTextureRef& ref : refs) {
        if (ref.Name.size() > budget) continue;
        budget -= ref.Name.size();
        std::string name = NewName(ref.Name.size(), ref.RecordOffset);
        velmora::PatchTextureName(image, ref.RecordOffset, name);
        const std::int64_t start = std::int64_t{ref.RecordOffset} + velmora::NameOffset;
        patches[ref.RecordOffset] = {{start, start + static_cast<std::int64_t>(name.size())},
                                     std::move(name)};
    }
    FUZZ_CHECK(image.MeshLength == before.MeshLength && image.MeshBytes.size() == before.MeshBytes.size());
    Coverage coverage(image.MeshBytes.size());
    for (const auto& [offset, patch] : patches) coverage.Add(patch.range);
    coverage.Finish();
    for (std::size_t i = 0; i < image.MeshBytes.size(); ++i) {
        if (image.MeshBytes[i] != before.MeshBytes[i]) FUZZ_CHECK(coverage.Covered(i));
    }

    // Re-scan: a record that no other record's patch wrote into is still there,
    // with its new name if it was patched and its old one otherwise. The bytes
    // outside patches were checked above, so an unpatched name whose length field
    // is unchanged is the old name.
    const std::vector<TTextureRef> again = velmora::FindTextureRecords(image);
    CheckScan(image, again);
    std::map<std::int32_t, std::size_t> oldLengths, newLengths;
    for (const TTextureRef& ref : refs) oldLengths[ref.RecordOffset] = ref.Name.size();
    for (const TTextureRef& ref : again) newLengths[ref.RecordOffset] = ref.Name.size();
    auto checkPosition = [&](std::int32_t offset) {
        const auto patched = patches.find(offset);
        const Range own = patched != patches.end() ? patched->second.range : Range{0, 0};
        if (coverage.OtherMeets(Extent(before, offset), own) ||
            coverage.OtherMeets(Extent(image, offset), own)) {
            return;
        }
        const auto oldLength = oldLengths.find(offset);
        const auto newLength = newLengths.find(offset);
        FUZZ_CHECK((oldLength == oldLengths.end()) == (newLength == newLengths.end()));
        if (newLength == newLengths.end()) return;
        FUZZ_CHECK(newLength->second == oldLength->second);
        if (patched != patches.end()) {
            const std::string& name = patched->second.name;
            FUZZ_CHECK(std::memcmp(image.MeshBytes.data() + patched->second.range.begin, name.data(),
                                   name.size()) == 0);
        }
    };
    for (const auto& [offset, length] : oldLengths) checkPosition(offset);
    for (const auto& [offset, length] : newLengths) checkPosition(offset);
    // The list still holds the names as they were before the patches.
    CheckEntries(list, before, refs, size);

    // Written and loaded back: the content, then zeros; patches that fell into
    // the spare area stay behind.
    velmora::WriteMeshImage(image, ScratchFile(".nif"));
    TMeshImage loaded;
    velmora::LoadMeshImage(loaded, ScratchFile(".nif"));
    FUZZ_CHECK(loaded.MeshLength == image.MeshLength);
    FUZZ_CHECK(loaded.MeshBytes.size() == image.MeshBytes.size());
    FUZZ_CHECK(std::memcmp(loaded.MeshBytes.data(), image.MeshBytes.data(), size) == 0);
    for (std::size_t i = size; i < loaded.MeshBytes.size(); ++i) FUZZ_CHECK(loaded.MeshBytes[i] == 0);
    return 0;
}
