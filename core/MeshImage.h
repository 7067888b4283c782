#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace velmora {

// The 19 bytes that start a texture record: the length 15 and "NiSourceTexture".
inline constexpr std::uint8_t TextureTag[19] = {0x0F, 0x00, 0x00, 0x00, 'N', 'i', 'S', 'o', 'u', 'r',
                                                'c',  'e',  'T',  'e',  'x', 't', 'u', 'r', 'e'};
inline constexpr std::int32_t TextureTagLength = 19;
inline constexpr std::int32_t kExternalFlagOffset = 31;
inline constexpr std::int32_t NameLengthOffset = 32;
inline constexpr std::int32_t NameOffset = 36;
inline constexpr std::int32_t MaxTextureNameLength = 48;
inline constexpr std::int32_t MeshBlockSize = 4096;
inline constexpr std::int32_t MeshSpareBytes = 4096;

// An allocator that leaves elements made without a value uninitialised, where
// std::allocator would zero them: resize(n) of a byte array then costs no pass
// over bytes that are about to be overwritten. resize(n, 0) and assign(n, 0)
// still zero.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
    using value_type = T;
    template <typename U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <typename U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}

    template <typename U>
    void construct(U* at) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

using MeshByteArray = std::vector<std::uint8_t, UninitialisedAllocator<std::uint8_t>>;

// A mesh file held in memory. After a load MeshBytes holds the file's bytes and
// MeshSpareBytes zero bytes behind them, so that a record cut off by the end of
// the file reads as zeros without a bounds test.
struct TMeshImage {
    MeshByteArray MeshBytes;
    std::int32_t MeshLength = 0;
};

// One texture record found by the scan. Name views the name's bytes inside the
// image's MeshBytes, so a scan copies no name and holds a fixed few bytes per
// record whatever the names' lengths: it stays valid until the image is loaded
// again, and shows a patch made to those bytes. Callers copy a name out where
// they keep it.
struct TTextureRef {
    std::string_view Name;
    std::int32_t RecordOffset = 0;

    friend bool operator==(const TTextureRef&, const TTextureRef&) = default;
};

// Reads the file at path whole. Raises IoError (or std::bad_alloc) on failure;
// the image is replaced only once the file is open and its size known.
void LoadMeshImage(TMeshImage& image, const std::string& path);

// True when the 19 bytes at position are TextureTag; position + 19 <= MeshLength.
bool IsTextureTag(const TMeshImage& image, std::int32_t position);

// Whether the scan takes the texture record whose tag starts at position, given
// the name length and external flag behind the tag: a name of up to 48 bytes
// always (it may run into the spare area), a longer one only for an external
// file whose whole name lies inside the data.
inline bool ScanTakesRecord(std::int64_t position, std::int32_t nameLength, std::uint8_t external,
                            std::int64_t meshLength) {
    if (nameLength >= 0 && nameLength <= MaxTextureNameLength) return true;
    return nameLength >= 0 && external == 1 && position + NameOffset + nameLength <= meshLength;
}

// Every texture record of the image, in file order.
std::vector<TTextureRef> FindTextureRecords(const TMeshImage& image);

// The same, and in cutOff the tags (in file order) of external textures whose
// name is longer than 48 bytes and runs past the end of the data: no record
// now, but one where the data grew before the name's end.
std::vector<TTextureRef> FindTextureRecords(const TMeshImage& image, std::vector<std::int32_t>& cutOff);

// The ways the scan can run; FindTextureRecords takes the fastest this processor
// has. All give the same records; tests, fuzzing and benchmarks compare them.
enum class ScanKernel { Plain, Sse2, Avx2, Avx512 };
bool ScanKernelAvailable(ScanKernel kernel);
// FindTextureRecords with the given kernel (Plain where it is not available).
std::vector<TTextureRef> FindTextureRecordsWith(const TMeshImage& image, ScanKernel kernel);

// Copies the name's bytes over the name of the record whose tag starts at
// recordOffset; nothing else changes.
void PatchTextureName(TMeshImage& image, std::int32_t recordOffset, const std::string& name);

// Writes MeshBytes[0, MeshLength) to path in MeshBlockSize blocks. The old file
// is replaced only once the new content was written whole; on failure it stays
// as it was, and IoError is raised.
void WriteMeshImage(const TMeshImage& image, const std::string& path);

// Bytes held elsewhere (a stretch of an image, an inserted name); they must stay
// as they are while written.
struct MeshPiece {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

// Writes the pieces one after the other as one file, exactly as WriteMeshImage
// writes an image holding the same bytes: the same blocks, the same replacement.
void WriteMeshPieces(const std::vector<MeshPiece>& pieces, const std::string& path);

}  // namespace velmora
