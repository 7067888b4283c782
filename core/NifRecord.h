#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/MeshImage.h"
#include "core/TextureList.h"

namespace velmora {

// Morrowind's meshes (NetImmerse 4.0.0.2) keep no table of block sizes or
// offsets, so a texture's file name may change length when its length field
// changes with it. That is safe only where the bytes at a tag really are a
// texture block; the checks below prove it from the mesh's blocks, read one
// after the other from the header (core/NifBlocks.h), from the record's own
// fields and from what follows it. Bytes that only look like a record, inside
// another block's name or data, prove nothing.

// The text that starts every 4.0.0.2 mesh, line feed included; the version as a
// number and the number of blocks follow it.
inline constexpr std::string_view kNifHeaderText = "NetImmerse File Format, Version 4.0.0.2\n";
inline constexpr std::uint32_t kNifVersion4002 = 0x04000002;
inline constexpr std::int32_t kNifHeaderLength = 48;

// Offsets from a record's tag.
inline constexpr std::int32_t kObjectNameLengthOffset = 19;
inline constexpr std::int32_t kExtraDataOffset = 23;
inline constexpr std::int32_t kControllerOffset = 27;
// Pixel layout, mipmap use and alpha format (32 bits each) and the static flag
// (one byte) follow the file name.
inline constexpr std::int32_t kRecordTailLength = 13;
// The longest block type name taken as one.
inline constexpr std::int32_t kMaxBlockTypeNameLength = 64;

// Why a record may not take a name of another length, or why a rewrite stopped.
enum class RecordFault {
    None,
    NotVersion4002,  // the file does not start with the 4.0.0.2 header
    NotARecord,      // no texture record starts at that offset
    PastEnd,         // the record runs past the end of the data
    ObjectName,      // the record has a name of its own
    Reference,       // a reference to another block is out of range
    NotExternal,     // the texture is not kept in a file of its own
    PixelLayout,     // an enumeration after the name is out of range
    MipmapUse,
    AlphaFormat,
    StaticFlag,
    NextBlock,        // neither a block nor the footer starts where the record ends
    InsideRecord,     // the record lies inside another record
    BlockUnread,      // a block before the record could not be read
    NotABlock,        // the blocks of the mesh pass over the record: it lies inside another block
    DuplicateChange,  // the same record was given two names
    TooLarge,         // the rewritten mesh would be too large to hold
    ReScanMismatch,   // the rewritten mesh does not hold the records expected
};

// A short reason for a message ("the texture record has a name of its own").
std::string_view RecordFaultText(RecordFault fault);

// Checks the record whose tag starts at recordOffset against everything the
// format says about it: its fields, and that the mesh's blocks, read from the
// header, have a texture block start there. The position among the other
// records the scan found is not looked at (see CheckTextureRecords).
RecordFault CheckTextureRecord(const TMeshImage& image, std::int32_t recordOffset);

// One verdict per record of the scan, in the same order; a record that starts
// inside another record also fails.
std::vector<RecordFault> CheckTextureRecords(const TMeshImage& image,
                                             const std::vector<TTextureRef>& records);

// A new name for the record whose tag starts at recordOffset.
struct NameChange {
    std::int32_t recordOffset = 0;
    std::string name;
};

// The changes that give each entry its name.
std::vector<NameChange> NameChangesOf(const std::vector<TTextureEntry>& entries);

// One verdict per change, in the same order: None where the name keeps its
// length or the record validates; otherwise why the record cannot take it.
std::vector<RecordFault> CheckNameChanges(const TMeshImage& image, const std::vector<NameChange>& changes);

// One stretch [from, to) of a mesh and the bytes that stand in its place.
struct MeshEdit {
    std::int32_t from = 0;
    std::int32_t to = 0;
    std::string bytes;

    friend bool operator==(const MeshEdit&, const MeshEdit&) = default;
};

struct RewriteResult {
    RecordFault fault = RecordFault::None;  // None when the rewrite holds
    std::int32_t recordOffset = -1;         // the record concerned, where there is one
    // The rewritten mesh as edits to the image it was made from, which must stay
    // as it is while they are used: the image's bytes with each edit's stretch
    // replaced by its bytes. In file order, never overlapping; none, and length
    // 0, when refused.
    std::vector<MeshEdit> edits;
    std::int32_t length = 0;
};

// How a rewrite is checked before it is trusted: by scanning only around the
// edits, or by building the rewritten mesh whole and scanning all of it. Both
// give the same verdict; the whole scan is kept for tests and fuzzing.
enum class ReScan { Windowed, Full };

// The mesh with each record's name replaced: a name of the same length is
// patched in place; a name of another length needs a record that validates,
// and its length field changes with it. Every other byte is kept in order. The
// rewritten mesh must scan as the same records with the new names at the
// shifted offsets; otherwise, or when a record refuses, fault says why. Nothing
// is copied: the result holds only the edits. The image passed in is not
// changed.
RewriteResult RewriteTextureNames(const TMeshImage& image, std::vector<NameChange> changes,
                                  ReScan check = ReScan::Windowed);

// The rewritten mesh as pieces in order: views into the image and into the
// edits' bytes.
std::vector<MeshPiece> RewrittenPieces(const TMeshImage& image, const RewriteResult& rewrite);

// The rewritten mesh built whole, spare area included.
TMeshImage RewrittenImage(const TMeshImage& image, const RewriteResult& rewrite);

// Writes the rewritten mesh to path, straight from the image and the edits,
// exactly as WriteMeshImage would write it built whole.
void WriteRewrittenMesh(const TMeshImage& image, const RewriteResult& rewrite, const std::string& path);

}  // namespace velmora
