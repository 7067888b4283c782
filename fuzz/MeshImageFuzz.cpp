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
// - what is written and loaded back is the first MeshLength bytes followed by
//   zeros.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/MeshImage.h"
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
        FUZZ_CHECK(std::memcmp(image.MeshBytes.data() + nameStart, ref.Name.data(), ref.Name.size()) == 0);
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxMeshInput) return 0;
    TMeshImage image = ImageOf(data, size);
    const std::vector<TTextureRef> refs = velmora::FindTextureRecords(image);
    CheckScan(image, refs);
    for (const auto kernel :
         {velmora::ScanKernel::Plain, velmora::ScanKernel::Sse2, velmora::ScanKernel::Avx2}) {
        FUZZ_CHECK(velmora::FindTextureRecordsWith(image, kernel) == refs);
    }

    // Patch every record, in list order, as a save does.
    const TMeshImage before = image;
    struct Patch {
        std::int32_t offset;
        Range range;
        std::string name;
    };
    std::vector<Patch> patches;
    for (const TTextureRef& ref : refs) {
        const std::string name = NewName(ref.Name.size(), ref.RecordOffset);
        velmora::PatchTextureName(image, ref.RecordOffset, name);
        const std::int64_t start = std::int64_t{ref.RecordOffset} + velmora::NameOffset;
        patches.push_back({ref.RecordOffset, {start, start + static_cast<std::int64_t>(name.size())}, name});
    }
    FUZZ_CHECK(image.MeshLength == before.MeshLength && image.MeshBytes.size() == before.MeshBytes.size());
    for (std::size_t i = 0; i < image.MeshBytes.size(); ++i) {
        if (image.MeshBytes[i] == before.MeshBytes[i]) continue;
        const Range byte{static_cast<std::int64_t>(i), static_cast<std::int64_t>(i) + 1};
        bool inName = false;
        for (const Patch& patch : patches) inName = inName || patch.range.Meets(byte);
        FUZZ_CHECK(inName);
    }

    // Re-scan: a record that no other record's patch wrote into is still there,
    // with its new name if it was patched and its old one otherwise.
    const std::vector<TTextureRef> again = velmora::FindTextureRecords(image);
    CheckScan(image, again);
    std::map<std::int32_t, std::string> oldNames, newNames;
    for (const TTextureRef& ref : refs) oldNames[ref.RecordOffset] = ref.Name;
    for (const TTextureRef& ref : again) newNames[ref.RecordOffset] = ref.Name;
    std::map<std::int32_t, std::string> patchedNames;
    for (const Patch& patch : patches) patchedNames[patch.offset] = patch.name;
    auto checkPosition = [&](std::int32_t offset) {
        const Range was = Extent(before, offset);
        const Range is = Extent(image, offset);
        for (const Patch& patch : patches) {
            if (patch.offset != offset && (patch.range.Meets(was) || patch.range.Meets(is))) return;
        }
        const auto oldName = oldNames.find(offset);
        const auto newName = newNames.find(offset);
        FUZZ_CHECK((oldName == oldNames.end()) == (newName == newNames.end()));
        if (newName == newNames.end()) return;
        const auto patched = patchedNames.find(offset);
        FUZZ_CHECK(newName->second == (patched != patchedNames.end() ? patched->second : oldName->second));
    };
    for (const auto& [offset, name] : oldNames) checkPosition(offset);
    for (const auto& [offset, name] : newNames) checkPosition(offset);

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
