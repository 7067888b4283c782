#include "core/MeshImage.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/Error.h"
#include "platform/File.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velmora {

void LoadMeshImage(TMeshImage& image, const std::string& path) {
    File file = File::OpenForReading(path);
    const std::int64_t size = file.Size();
    if (size < 0 || size > std::numeric_limits<std::int32_t>::max() - MeshSpareBytes) {
        throw IoError(kErrorFileTooLarge);
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size + MeshSpareBytes), 0);
    image.MeshBytes.swap(bytes);
    image.MeshLength = 0;
    std::vector<std::uint8_t>().swap(bytes);

    // Reading stops at the size found at opening, so a file that grows meanwhile
    // never reaches the spare area.
    const auto limit = static_cast<std::int32_t>(size);
    for (;;) {
        const std::int32_t wanted = std::min(MeshBlockSize, limit - image.MeshLength);
        const std::size_t got =
            wanted > 0 ? file.Read(image.MeshBytes.data() + image.MeshLength, static_cast<std::size_t>(wanted)) : 0;
        image.MeshLength += static_cast<std::int32_t>(got);
        if (got < static_cast<std::size_t>(MeshBlockSize)) break;
    }
    file.Close();
}

bool IsTextureTag(const TMeshImage& image, std::int32_t position) {
    return std::memcmp(image.MeshBytes.data() + position, TextureTag, sizeof TextureTag) == 0;
}

namespace {

std::int32_t ReadInt32(const std::uint8_t* bytes) {
    const std::uint32_t value = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                                static_cast<std::uint32_t>(bytes[2]) << 16 |
                                static_cast<std::uint32_t>(bytes[3]) << 24;
    return static_cast<std::int32_t>(value);
}

// Appends the record whose tag starts at position, if its name can be read.
void TakeRecord(const TMeshImage& image, std::int32_t position, std::vector<TTextureRef>& found) {
    const std::uint8_t* record = image.MeshBytes.data() + position;
    const std::int32_t length = ReadInt32(record + NameLengthOffset);
    if (length < 0 || length > MaxTextureNameLength) {
        // A record of another shape (an embedded texture, a name of its own) or a
        // damaged one: taken only when it is an external file whose whole name
        // lies inside the data.
        const std::int64_t end = std::int64_t{position} + NameOffset + std::int64_t{length};
        if (length < 0 || end > image.MeshLength || record[ExternalFlagOffset] != 1) return;
    }
    // Names of up to 48 bytes may run into the spare area, which reads as zeros.
    found.push_back({std::string(reinterpret_cast<const char*>(record + NameOffset), static_cast<std::size_t>(length)),
                     position});
}

}  // namespace

std::vector<TTextureRef> FindTextureRecords(const TMeshImage& image) {
    std::vector<TTextureRef> found;
    if (image.MeshLength < TextureTagLength) return found;
    // The scan may look this far ahead of a tag; the spare area guarantees it.
    static_assert(TextureTagLength + 16 + NameOffset + MaxTextureNameLength < MeshSpareBytes);
    if (image.MeshBytes.size() < static_cast<std::size_t>(image.MeshLength) + MeshSpareBytes) return found;

    const std::uint8_t* bytes = image.MeshBytes.data();
    const std::int32_t last = image.MeshLength - TextureTagLength;  // last position a tag may start at
    std::int32_t i = 0;
#if defined(__SSE2__)
    // Sixteen positions at a time: a tag starts with 0x0F and its 19th byte is 'e',
    // so only positions where both match are compared in full. Loads reach at most
    // 34 bytes past `last`, inside the spare area.
    const __m128i first = _mm_set1_epi8(0x0F);
    const __m128i lastByte = _mm_set1_epi8('e');
    for (; i <= last; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + TextureTagLength - 1));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first),
                                                                            _mm_cmpeq_epi8(b, lastByte))));
        while (mask != 0) {
            const auto bit = static_cast<std::int32_t>(__builtin_ctz(mask));
            mask &= mask - 1;
            const std::int32_t position = i + bit;
            if (position > last) break;
            if (IsTextureTag(image, position)) TakeRecord(image, position, found);
        }
    }
#else
    while (i <= last) {
        const void* hit = std::memchr(bytes + i, 0x0F, static_cast<std::size_t>(last - i + 1));
        if (hit == nullptr) break;
        const auto position = static_cast<std::int32_t>(static_cast<const std::uint8_t*>(hit) - bytes);
        if (IsTextureTag(image, position)) TakeRecord(image, position, found);
        i = position + 1;
    }
#endif
    return found;
}

void PatchTextureName(TMeshImage& image, std::int32_t recordOffset, const std::string& name) {
    const std::size_t start = static_cast<std::size_t>(recordOffset) + NameOffset;
    if (recordOffset < 0 || start + name.size() > image.MeshBytes.size()) {
        throw std::out_of_range("texture name outside the mesh image");
    }
    std::memcpy(image.MeshBytes.data() + start, name.data(), name.size());
}

void WriteMeshImage(const TMeshImage& image, const std::string& path) {
    ReplacingFileWriter writer(path);
    for (std::int32_t done = 0; done < image.MeshLength;) {
        const std::int32_t block = std::min(MeshBlockSize, image.MeshLength - done);
        writer.WriteAll(image.MeshBytes.data() + done, static_cast<std::size_t>(block));
        done += block;
    }
    writer.Commit();
}

}  // namespace velmora
