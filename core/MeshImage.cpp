#include "core/MeshImage.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/Error.h"
#include "platform/File.h"

// The vector kernels need SSE2 at build time; AVX2 and AVX-512 are chosen at run
// time where the processor has them.
#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#define VELMORA_SCAN_SSE2 1
#include <immintrin.h>
#else
#define VELMORA_SCAN_SSE2 0
#endif

namespace velmora {

namespace {

// How much larger than a mesh needs the array of the last one may be and still
// serve it: a huge mesh's memory is not kept for the small ones after it.
constexpr std::size_t kMeshReuseSlack = std::size_t{16} << 20;

}  // namespace

void LoadMeshImage(TMeshImage& image, const std::string& path) {
    std::int64_t size = 0;
    File file = File::OpenForReading(path, size);
    if (size < 0 || size > std::numeric_limits<std::int32_t>::max() - MeshSpareBytes) {
        throw IoError(kErrorFileTooLarge);
    }
    // Not zeroed: the reads fill the front, and what they leave is zeroed below.
    const auto needed = static_cast<std::size_t>(size + MeshSpareBytes);
    if (image.MeshBytes.capacity() >= needed && image.MeshBytes.capacity() - needed <= kMeshReuseSlack) {
        // The array in hand serves: loads one after another reuse memory already
        // touched, rather than have fresh pages mapped and faulted in for each.
        image.MeshBytes.resize(needed);
    } else {
        MeshByteArray bytes(needed);
        image.MeshBytes.swap(bytes);
        MeshByteArray().swap(bytes);
    }
    image.MeshLength = 0;

    // Everything the reads did not fill is zero when the load ends, however it
    // ends: the spare area, and after a short read or a failed one the rest.
    const auto zeroUnread = [&image] {
        std::memset(image.MeshBytes.data() + image.MeshLength, 0,
                    image.MeshBytes.size() - static_cast<std::size_t>(image.MeshLength));
    };
    try {
        // Reading stops at the size found at opening, so a file that grows
        // meanwhile never reaches the spare area.
        const auto limit = static_cast<std::int32_t>(size);
        for (;;) {
            const std::int32_t wanted = std::min(MeshBlockSize, limit - image.MeshLength);
            const std::size_t got = wanted > 0 ? file.Read(image.MeshBytes.data() + image.MeshLength,
                                                           static_cast<std::size_t>(wanted))
                                               : 0;
            image.MeshLength += static_cast<std::int32_t>(got);
            if (got < static_cast<std::size_t>(MeshBlockSize)) break;
        }
    } catch (...) {
        zeroUnread();
        throw;
    }
    zeroUnread();
    file.Close();
}

bool IsTextureTag(const TMeshImage& image, std::int32_t position) {
    return std::memcmp(image.MeshBytes.data() + position, TextureTag, sizeof TextureTag) == 0;
}

namespace {

std::int32_t ReadInt32(const std::uint8_t* bytes) {
    const std::uint32_t value =
        static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
        static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    return static_cast<std::int32_t>(value);
}

// What a scan gives: the records, and where asked for, the tags cut off by the
// end of the data.
struct ScanOutput {
    std::vector<TTextureRef> records;
    std::vector<std::int32_t>* cutOff = nullptr;
};

// Appends the record whose tag starts at position, if its name can be read.
void TakeRecord(const TMeshImage& image, std::int32_t position, ScanOutput& found) {
    const std::uint8_t* record = image.MeshBytes.data() + position;
    const std::int32_t length = ReadInt32(record + NameLengthOffset);
    const std::uint8_t external = record[kExternalFlagOffset];
    if (!ScanTakesRecord(position, length, external, image.MeshLength)) {
        if (found.cutOff != nullptr && length > MaxTextureNameLength && external == 1)
            found.cutOff->push_back(position);
        return;
    }
    // Names of up to 48 bytes may run into the spare area, which reads as zeros.
    found.records.push_back({std::string_view(reinterpret_cast<const char*>(record + NameOffset),
                                              static_cast<std::size_t>(length)),
                             position});
}

#if VELMORA_SCAN_SSE2
// IsTextureTag in two overlapping 16-byte compares.
inline bool HoldsTag(const std::uint8_t* at) {
    const auto load = [](const std::uint8_t* bytes) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    };
    constexpr int kBack = TextureTagLength - 16;
    const __m128i front = _mm_cmpeq_epi8(load(at), load(TextureTag));
    const __m128i back = _mm_cmpeq_epi8(load(at + kBack), load(TextureTag + kBack));
    return _mm_movemask_epi8(_mm_and_si128(front, back)) == 0xFFFF;
}

// Positions from..last (all in one 64-byte stretch) flagged in mask: each is
// compared in full and taken when it holds a tag.
void TakeCandidates(const TMeshImage& image, std::int32_t from, std::uint64_t mask, std::int32_t last,
                    ScanOutput& found) {
    while (mask != 0) {
        const std::int32_t position = from + static_cast<std::int32_t>(__builtin_ctzll(mask));
        mask &= mask - 1;
        if (position > last) return;
        if (HoldsTag(image.MeshBytes.data() + position)) TakeRecord(image, position, found);
    }
}
#endif

// One memchr per 0x0F: the fallback where no vector unit is known.
void ScanPlain(const TMeshImage& image, std::int32_t last, ScanOutput& found) {
    const std::uint8_t* bytes = image.MeshBytes.data();
    for (std::int32_t i = 0; i <= last;) {
        const void* hit = std::memchr(bytes + i, 0x0F, static_cast<std::size_t>(last - i + 1));
        if (hit == nullptr) break;
        const auto position = static_cast<std::int32_t>(static_cast<const std::uint8_t*>(hit) - bytes);
        if (IsTextureTag(image, position)) TakeRecord(image, position, found);
        i = position + 1;
    }
}

// The vector kernels look at 64 positions per step: a tag starts with 0x0F and
// its 19th byte is 'e', so only positions where both match are compared in full.
// Loads reach at most 18 + 63 bytes past `last`, inside the spare area.
// (TakeCandidates above reads 3 + 16 bytes from a position up to `last`.)
constexpr std::int32_t kScanStep = 64;
static_assert(TextureTagLength - 1 + kScanStep + NameOffset + MaxTextureNameLength < MeshSpareBytes);

#if VELMORA_SCAN_SSE2
void ScanSse2(const TMeshImage& image, std::int32_t last, ScanOutput& found) {
    const std::uint8_t* bytes = image.MeshBytes.data();
    const __m128i first = _mm_set1_epi8(0x0F);
    const __m128i lastByte = _mm_set1_epi8('e');
    auto match = [&](std::int32_t at) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        const __m128i b =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + TextureTagLength - 1));
        return _mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, lastByte));
    };
    for (std::int32_t i = 0; i <= last; i += kScanStep) {
        const __m128i m0 = match(i), m1 = match(i + 16), m2 = match(i + 32), m3 = match(i + 48);
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(m0, m1), _mm_or_si128(m2, m3))) == 0) continue;
        const auto bits = [](__m128i m) {
            return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m)));
        };
        TakeCandidates(image, i, bits(m0) | bits(m1) << 16 | bits(m2) << 32 | bits(m3) << 48, last, found);
    }
}

// Lambdas would not inherit the target, so the steps are spelt out.
__attribute__((target("avx2"))) void ScanAvx2(const TMeshImage& image, std::int32_t last, ScanOutput& found) {
    const std::uint8_t* bytes = image.MeshBytes.data();
    const __m256i first = _mm256_set1_epi8(0x0F);
    const __m256i lastByte = _mm256_set1_epi8('e');
    constexpr std::int32_t ahead = TextureTagLength - 1;
    for (std::int32_t i = 0; i <= last; i += kScanStep) {
        const auto* p = reinterpret_cast<const __m256i*>(bytes + i);
        const auto* q = reinterpret_cast<const __m256i*>(bytes + i + ahead);
        const auto* p1 = reinterpret_cast<const __m256i*>(bytes + i + 32);
        const auto* q1 = reinterpret_cast<const __m256i*>(bytes + i + 32 + ahead);
        const __m256i m0 = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(p), first),
                                            _mm256_cmpeq_epi8(_mm256_loadu_si256(q), lastByte));
        const __m256i m1 = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(p1), first),
                                            _mm256_cmpeq_epi8(_mm256_loadu_si256(q1), lastByte));
        const __m256i any = _mm256_or_si256(m0, m1);
        if (_mm256_testz_si256(any, any)) continue;
        const auto low = static_cast<std::uint32_t>(_mm256_movemask_epi8(m0));
        const auto high = static_cast<std::uint32_t>(_mm256_movemask_epi8(m1));
        TakeCandidates(image, i, std::uint64_t{low} | std::uint64_t{high} << 32, last, found);
    }
}

// One 64-byte compare per byte tested: the masks come out as bit masks, so no
// movemask is needed, and the 'e' compare is made only where the 0x0F one
// matched. The bytes at each position are loaded at a 64-byte boundary (the
// positions before the first boundary of the image's address are tested apart),
// so that only the load 18 bytes on spans two cache lines; four steps share one
// branch.
__attribute__((target("avx512f,avx512bw"))) inline __mmask64 MatchAvx512(const __m512i at,
                                                                         const std::uint8_t* ahead,
                                                                         __m512i first, __m512i lastByte) {
    return _mm512_mask_cmpeq_epi8_mask(_mm512_cmpeq_epi8_mask(at, first), _mm512_loadu_si512(ahead),
                                       lastByte);
}

__attribute__((target("avx512f,avx512bw"))) inline __mmask64 AlignedAvx512(const std::uint8_t* at,
                                                                           __m512i first, __m512i lastByte) {
    return MatchAvx512(_mm512_load_si512(at), at + TextureTagLength - 1, first, lastByte);
}

__attribute__((target("avx512f,avx512bw"))) void ScanAvx512(const TMeshImage& image, std::int32_t last,
                                                            ScanOutput& found) {
    const std::uint8_t* bytes = image.MeshBytes.data();
    const __m512i first = _mm512_set1_epi8(0x0F);
    const __m512i lastByte = _mm512_set1_epi8('e');
    const auto misalign = static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(bytes) % kScanStep);
    std::int32_t i = misalign == 0 ? 0 : kScanStep - misalign;
    if (i > 0) {
        const __mmask64 head =
            MatchAvx512(_mm512_loadu_si512(bytes), bytes + TextureTagLength - 1, first, lastByte);
        TakeCandidates(image, 0, head & ((std::uint64_t{1} << i) - 1), last, found);
    }
    for (; i + 3 * kScanStep <= last; i += 4 * kScanStep) {
        const __mmask64 m0 = AlignedAvx512(bytes + i, first, lastByte);
        const __mmask64 m1 = AlignedAvx512(bytes + i + kScanStep, first, lastByte);
        const __mmask64 m2 = AlignedAvx512(bytes + i + 2 * kScanStep, first, lastByte);
        const __mmask64 m3 = AlignedAvx512(bytes + i + 3 * kScanStep, first, lastByte);
        if ((m0 | m1 | m2 | m3) == 0) continue;
        TakeCandidates(image, i, m0, last, found);
        TakeCandidates(image, i + kScanStep, m1, last, found);
        TakeCandidates(image, i + 2 * kScanStep, m2, last, found);
        TakeCandidates(image, i + 3 * kScanStep, m3, last, found);
    }
    for (; i <= last; i += kScanStep)
        TakeCandidates(image, i, AlignedAvx512(bytes + i, first, lastByte), last, found);
}
#endif

}  // namespace

bool ScanKernelAvailable(ScanKernel kernel) {
    switch (kernel) {
        case ScanKernel::Plain:
            return true;
#if VELMORA_SCAN_SSE2
        case ScanKernel::Sse2:
            return true;
        case ScanKernel::Avx2: {
            static const bool avx2 = __builtin_cpu_supports("avx2");
            return avx2;
        }
        case ScanKernel::Avx512: {
            static const bool avx512 =
                __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
            return avx512;
        }
#else
        default:
            return false;
#endif
    }
    return false;
}

namespace {

std::vector<TTextureRef> Scan(const TMeshImage& image, ScanKernel kernel, std::vector<std::int32_t>* cutOff) {
    ScanOutput found;
    found.cutOff = cutOff;
    if (image.MeshLength < TextureTagLength) return {};
    if (image.MeshBytes.size() < static_cast<std::size_t>(image.MeshLength) + MeshSpareBytes) return {};
    // Room for a record in every 2 KiB from the start: the result rarely grows
    // (pages of the room that no record reaches are never touched).
    found.records.reserve(static_cast<std::size_t>(image.MeshLength) / 2048 + 8);
    const std::int32_t last = image.MeshLength - TextureTagLength;  // last position a tag may start at
    if (!ScanKernelAvailable(kernel)) kernel = ScanKernel::Plain;
    switch (kernel) {
#if VELMORA_SCAN_SSE2
        case ScanKernel::Avx512:
            ScanAvx512(image, last, found);
            break;
        case ScanKernel::Avx2:
            ScanAvx2(image, last, found);
            break;
        case ScanKernel::Sse2:
            ScanSse2(image, last, found);
            break;
#endif
        default:
            ScanPlain(image, last, found);
            break;
    }
    return std::move(found.records);
}

ScanKernel BestKernel() {
    static const ScanKernel best = ScanKernelAvailable(ScanKernel::Avx512) ? ScanKernel::Avx512
                                   : ScanKernelAvailable(ScanKernel::Avx2) ? ScanKernel::Avx2
                                   : ScanKernelAvailable(ScanKernel::Sse2) ? ScanKernel::Sse2
                                                                           : ScanKernel::Plain;
    return best;
}

}  // namespace

std::vector<TTextureRef> FindTextureRecordsWith(const TMeshImage& image, ScanKernel kernel) {
    return Scan(image, kernel, nullptr);
}

std::vector<TTextureRef> FindTextureRecords(const TMeshImage& image) {
    return Scan(image, BestKernel(), nullptr);
}

std::vector<TTextureRef> FindTextureRecords(const TMeshImage& image, std::vector<std::int32_t>& cutOff) {
    cutOff.clear();
    return Scan(image, BestKernel(), &cutOff);
}

void PatchTextureName(TMeshImage& image, std::int32_t recordOffset, const std::string& name) {
    const std::size_t start = static_cast<std::size_t>(recordOffset) + NameOffset;
    if (recordOffset < 0 || start + name.size() > image.MeshBytes.size()) {
        throw std::out_of_range("texture name outside the mesh image");
    }
    std::memcpy(image.MeshBytes.data() + start, name.data(), name.size());
}

void WriteMeshImage(const TMeshImage& image, const std::string& path) {
    WriteMeshPieces({{image.MeshBytes.data(), static_cast<std::size_t>(std::max(image.MeshLength, 0))}},
                    path);
}

void WriteMeshPieces(const std::vector<MeshPiece>& pieces, const std::string& path) {
    ReplacingFileWriter writer(path);
    // Whole blocks go straight from the pieces; only a block that spans the end
    // of a piece is gathered first.
    std::uint8_t gathered[MeshBlockSize];
    std::size_t held = 0;
    constexpr auto block = static_cast<std::size_t>(MeshBlockSize);
    for (const MeshPiece& piece : pieces) {
        const std::uint8_t* from = piece.data;
        std::size_t left = piece.size;
        if (held > 0) {
            const std::size_t take = std::min(left, block - held);
            // An empty piece may have no bytes at all to point at.
            if (take > 0) std::memcpy(gathered + held, from, take);
            held += take;
            from += take;
            left -= take;
            if (held < block) continue;
            writer.WriteAll(gathered, block);
            held = 0;
        }
        for (; left >= block; from += block, left -= block) writer.WriteAll(from, block);
        if (left > 0) std::memcpy(gathered, from, left);
        held = left;
    }
    if (held > 0) writer.WriteAll(gathered, held);
    writer.Commit();
}

}  // namespace velmora
