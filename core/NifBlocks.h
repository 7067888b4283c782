#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/MeshImage.h"

namespace velmora {

// A Morrowind mesh (NetImmerse 4.0.0.2) is its header, the blocks one after the
// other, each its type name (a length and the letters) and that type's fields,
// and a footer that lists the roots. No block says how long it is: only a reader
// that knows every field of a type finds where the next block starts. The walk
// below knows the types Morrowind's meshes use and reads them as the game's
// reader does; where it meets a type it does not know, or a block whose fields
// run past the end of the data, it stops, and nothing after that is known.

// One block the walk read: where its type name's length field starts, and its type.
struct NifBlock {
    std::int32_t offset = 0;
    std::string_view type;  // one of the walk's own names, never a view into the mesh
};

struct NifBlockWalk {
    std::int64_t blockCount = -1;  // as the header says; -1 when the file is no 4.0.0.2 mesh
    std::vector<NifBlock> blocks;  // the blocks read, in file order
    // Where the walk stopped: the start of the first block it could not read, or
    // where the footer starts when it read every block; -1 for no 4.0.0.2 mesh.
    std::int64_t stoppedAt = -1;
    // Every block read and a footer with roots in range that ends the data exactly.
    bool complete = false;
    // The starts of the texture blocks that name a file of their own, in file order.
    std::vector<std::int32_t> externalTextures;
};

// Walks the blocks of the image from its header. Every length and count is
// checked against the data before it is used; the image's spare area is never read.
NifBlockWalk WalkNifBlocks(const TMeshImage& image);

// Whether the walk knows the block type of that name.
bool IsKnownNifBlockType(std::string_view type);

}  // namespace velmora
