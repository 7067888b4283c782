/*
 * Builds or reads mesh data, hands it to WalkNifBlocks as a TMeshImage, and compares the blocks,
 * the stopping offset and the completeness reported by the walk with what the bytes hold. Small
 * writers append little-endian fields, so a synthetic mesh is always header, blocks, then footer,
 * in that order. The sources are stretches of one large mesh, real mesh files from two folders,
 * every shorter cut of one mesh, and hand-written one-block meshes. In all of them stoppedAt is
 * the start of the first block not read, or of the footer once the blocks are done.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/NifBlocks.h"
#include "core/NifRecord.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives an empty vector and no error, so a caller that needs the
// contents has to check the size or the walk's result itself.
Bytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The image holds the mesh followed by MeshSpareBytes zeros, while MeshLength counts the mesh
// alone. The length must come from bytes and not from MeshBytes, or the walk would take the zero
// padding for mesh data.
TMeshImage ImageOf(const Bytes& bytes) {
    TMeshImage image;
    image.MeshBytes.assign(bytes.begin(), bytes.end());
    image.MeshBytes.resize(bytes.size() + MeshSpareBytes, 0);
    image.MeshLength = static_cast<std::int32_t>(bytes.size());
    return image;
}

// Writes the lowest byte first, whatever the byte order of the machine: 0x04000002 is appended as
// 02 00 00 04. A reference of -1 is passed as 0xFFFFFFFF, since the parameter is unsigned.
void PutInt32(Bytes& bytes, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

void PutType(Bytes& bytes, std::string_view type) {
    PutInt32(bytes, static_cast<std::uint32_t>(type.size()));
    bytes.insert(bytes.end(), type.begin(), type.end());
}

// The count given here has to match the number of blocks the caller appends, because the walk
// reads that many blocks before it expects the footer.
Bytes Header(std::uint32_t blocks) {
    Bytes bytes(kNifHeaderText.begin(), kNifHeaderText.end());
    PutInt32(bytes, kNifVersion4002);
    PutInt32(bytes, blocks);
    return bytes;
}

std::vector<std::string> TypesOf(const NifBlockWalk& walk) {
    std::vector<std::string> types;
    for (const NifBlock& block : walk.blocks) types.emplace_back(block.type);
    return types;
}

// A missing folder gives an empty list, so the test still runs where one of the two folders is
// absent. Subfolders are not entered, the extension must be lower case, and the order is whatever
// the file system returns.
std::vector<fs::path> MeshesIn(const fs::path& folder) {
    std::vector<fs::path> meshes;
    if (!fs::is_directory(folder)) return meshes;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".nif") meshes.push_back(entry.path());
    }
    return meshes;
}

// The blocks of a mesh written by another program, in stretches between the
// blocks of kinds the game's reader does not know: each stretch, behind a
// header and before a footer, must walk to its end as exactly these blocks.
TEST(NifBlocksTest, EveryKindOfBlockWalksAsAnotherProgramWroteIt) {
    const Bytes allTypes =
        ReadBytes(fs::path(VELMORA_TEST_DATA_DIR) / "Greatness7-tes3__libs_nif_tests_assets_all_types.nif");
    // The offsets below are positions in this exact file; with another size, or with an empty
    // result from ReadBytes, the slices would be wrong or out of bounds.
    ASSERT_EQ(allTypes.size(), 15877u);
    struct Stretch {
        // The range is half open: from is the first byte of the first listed block and to is one
        // past the last byte of the last. The first stretch, 192 to 1817, is therefore 1625 bytes
        // long.
        std::size_t from;
        std::size_t to;
        std::vector<std::string> types;
    };
    const Stretch stretches[] = {
        {192,
         1817,
         {"NiTexturingProperty", "NiZBufferProperty", "NiStencilProperty", "NiVertexColorProperty",
          "NiFogProperty", "NiAlphaProperty", "NiDitherProperty", "NiBSPArrayController",
          "NiDirectionalLight", "NiSpotLight", "NiAmbientLight", "NiPointLight", "NiTextureEffect",
          "NiSourceTexture", "NiSequenceStreamHelper"}},
        {1834,
         2195,
         {"NiNode", "NiExtraData", "NiStringExtraData", "NiTextKeyExtraData", "NiVertWeightsExtraData"}},
        {2254, 2471, {"NiFlipController", "NiKeyframeController", "NiAlphaController", "NiRollController"}},
        {2527, 2812, {"NiLookAtController", "NiMaterialColorController", "NiKeyframeData"}},
        {3144,
         3768,
         {"NiFltAnimationNode", "NiLODNode", "NiSwitchNode", "NiSortAdjustNode", "NiBillboardNode"}},
        {3891,
         5668,
         {"NiBSParticleNode", "NiCollisionSwitch", "NiBSAnimationNode", "RootCollisionNode", "AvoidNode",
          "NiAutoNormalParticles", "NiParticleSystemController", "NiParticleColorModifier",
          "NiParticleGrowFade", "NiParticleRotation", "NiColorData", "NiAutoNormalParticlesData",
          "NiTriShape", "NiPathController", "NiUVController", "NiVisController", "NiVisData", "NiUVData"}},
        {6174,
         7514,
         {"NiParticles", "NiParticleSystemController", "NiGravity", "NiSphericalCollider", "NiParticlesData",
          "NiRotatingParticles", "NiParticleSystemController"}},
        {7588,
         9195,
         {"NiPlanarCollider", "NiRotatingParticlesData", "NiTriShape", "NiGeomMorpherController",
          "NiMorphData", "NiTriShapeData", "NiTriStrips", "NiTriStripsData", "NiSourceTexture", "NiPixelData",
          "NiPalette"}},
    };
    for (const Stretch& stretch : stretches) {
        Bytes bytes = Header(static_cast<std::uint32_t>(stretch.types.size()));
        bytes.insert(bytes.end(), allTypes.begin() + static_cast<std::ptrdiff_t>(stretch.from),
                     allTypes.begin() + static_cast<std::ptrdiff_t>(stretch.to));
        // The footer is a count of one root followed by the root's block index, 0. Without it the
        // walk could read all the blocks and still not be complete.
        PutInt32(bytes, 1);
        PutInt32(bytes, 0);
        const NifBlockWalk walk = WalkNifBlocks(ImageOf(bytes));
        EXPECT_TRUE(walk.complete) << stretch.from;
        EXPECT_EQ(TypesOf(walk), stretch.types) << stretch.from;
    }

    // Its camera lists two screen polygons, which the game's reader would take
    // for an unused field: no walk goes past it.
    Bytes camera = Header(1);
    // The camera's 158 bytes start at 2812, where the fourth stretch above ends.
    camera.insert(camera.end(), allTypes.begin() + 2812, allTypes.begin() + 2970);
    PutInt32(camera, 1);
    PutInt32(camera, 0);
    const NifBlockWalk walk = WalkNifBlocks(ImageOf(camera));
    EXPECT_TRUE(walk.blocks.empty());
    // The camera is the first block, so a walk that stops at its start has not moved beyond the
    // header.
    EXPECT_EQ(walk.stoppedAt, kNifHeaderLength);
}

// Every Morrowind mesh at hand walks to its footer, unless a block of a kind the
// game's reader does not know stops it; and then the scan's texture records are
// exactly the texture blocks of the walk.
TEST(NifBlocksTest, RealMeshesWalkToTheirFooter) {
    std::vector<fs::path> meshes = MeshesIn(VELMORA_TEST_DATA_DIR);
    const std::vector<fs::path> corpus = MeshesIn(VELMORA_CORPUS_DIR);
    meshes.insert(meshes.end(), corpus.begin(), corpus.end());
    std::size_t complete = 0;
    for (const fs::path& path : meshes) {
        const Bytes bytes = ReadBytes(path);
        const TMeshImage image = ImageOf(bytes);
        const NifBlockWalk walk = WalkNifBlocks(image);
        // A negative blockCount means that the header was not accepted, so there are no blocks to
        // judge. Such files do not count towards the minimum at the end.
        if (walk.blockCount < 0) continue;  // another version
        if (!walk.complete) {
            // These three bounds are asserted, not just expected, because the lines between and
            // after them read the length and the type name straight from bytes at stoppedAt. A
            // failure has to leave the test before those reads.
            ASSERT_GE(walk.stoppedAt + 4, kNifHeaderLength) << path;
            ASSERT_LE(walk.stoppedAt + 4, image.MeshLength) << path;
            std::uint32_t length = 0;
            std::memcpy(&length, bytes.data() + walk.stoppedAt, 4);
            ASSERT_LE(walk.stoppedAt + 4 + length, static_cast<std::uint64_t>(image.MeshLength)) << path;
            const std::string type(reinterpret_cast<const char*>(bytes.data() + walk.stoppedAt + 4), length);
            // A real mesh may stop the walk at an unfamiliar type, but a known type here would
            // mean that the walk misjudged the fields of a block it claims to read.
            EXPECT_FALSE(IsKnownNifBlockType(type)) << path << " stops at a " << type;
            continue;
        }
        ++complete;
        EXPECT_EQ(static_cast<std::int64_t>(walk.blocks.size()), walk.blockCount) << path;
        std::vector<std::int32_t> tags;
        // Both lists are compared as they stand, so the scan and the walk must agree on the order
        // of the textures as well as on their offsets.
        for (const TTextureRef& record : FindTextureRecords(image)) tags.push_back(record.RecordOffset);
        EXPECT_EQ(walk.externalTextures, tags) << path;
    }
    // Guards against passing on nothing: with both folders missing or empty the loop would never
    // run.
    EXPECT_GE(complete, 30u);
}

// Cut off anywhere, a mesh walks as far as its whole blocks go and no further.
TEST(NifBlocksTest, AMeshCutShortWalksItsWholeBlocksOnly) {
    const Bytes bytes =
        ReadBytes(fs::path(VELMORA_TEST_DATA_DIR) / "rfuzzo-tes3-mods__Flin_meshes_rf_acorns.ace.nif");
    const NifBlockWalk whole = WalkNifBlocks(ImageOf(bytes));
    ASSERT_TRUE(whole.complete);
    ASSERT_GE(whole.blocks.size(), 5u);
    // Tries each length from 0 up to one byte short of the whole mesh. Even the longest cut lacks
    // the last byte of the footer, so no cut may be complete, although all its blocks may have
    // been read.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        const NifBlockWalk cut =
            WalkNifBlocks(ImageOf(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length))));
        ASSERT_FALSE(cut.complete) << length;
        if (length < static_cast<std::size_t>(kNifHeaderLength)) {
            EXPECT_EQ(cut.blockCount, -1) << length;
            continue;
        }
        // The blocks read are those that end within the data.
        std::size_t fits = 0;
        while (fits < whole.blocks.size()) {
            // A block ends where the next one starts, and the last one ends where the footer
            // starts, which is stoppedAt for a complete walk. A block whose end equals the cut
            // length still fits.
            const std::int64_t end =
                fits + 1 < whole.blocks.size() ? whole.blocks[fits + 1].offset : whole.stoppedAt;
            if (end > static_cast<std::int64_t>(length)) break;
            ++fits;
        }
        ASSERT_EQ(cut.blocks.size(), fits) << length;
        EXPECT_EQ(cut.stoppedAt, fits < whole.blocks.size() ? whole.blocks[fits].offset : whole.stoppedAt)
            << length;
    }
}

// What stops a walk: anything the game's reader would read otherwise, or not at all.
TEST(NifBlocksTest, WhatTheWalkCannotReadStopsIt) {
    // A node with no name, no properties and no children, whose bounding volume
    // the case writes; then the footer.
    auto nodeWith = [](const std::function<void(Bytes&)>& volume) {
        // One block is declared and one is written, so the only thing that varies between these
        // cases is what volume appends in the middle.
        Bytes bytes = Header(1);
        PutType(bytes, "NiNode");
        PutInt32(bytes, 0);
        PutInt32(bytes, 0xFFFFFFFF);
        PutInt32(bytes, 0xFFFFFFFF);
        // Two bytes of flags, then 64 bytes for sixteen floats: position, rotation matrix, scale
        // and velocity.
        bytes.insert(bytes.end(), 2 + 64, 0);
        PutInt32(bytes, 0);  // properties
        volume(bytes);
        PutInt32(bytes, 0);  // children
        PutInt32(bytes, 0);  // effects
        PutInt32(bytes, 1);
        PutInt32(bytes, 0);
        return bytes;
    };
    // A volume starts with its kind, here 0, and a sphere has four floats behind it. The flag that
    // says a volume is present is not written here, so that a union can hold several spheres
    // behind a single flag.
    auto sphere = [](Bytes& b) { PutInt32(b, 0), b.insert(b.end(), 16, 0); };
    // Keyframes whose rotations, translations and scales the case writes.
    auto keyframes = [](const std::function<void(Bytes&)>& keys) {
        Bytes bytes = Header(1);
        PutType(bytes, "NiKeyframeData");
        keys(bytes);
        PutInt32(bytes, 1);
        PutInt32(bytes, 0);
        return bytes;
    };
    // keySize covers the key's time as well as its value and any tangents. A count of 0 leaves out
    // the interpolation field too, so an empty group is just four bytes and the interpolation
    // argument is ignored.
    auto floatKeys = [](Bytes& b, std::uint32_t count, std::uint32_t interpolation, std::size_t keySize) {
        PutInt32(b, count);
        if (count > 0) PutInt32(b, interpolation);
        b.insert(b.end(), count * keySize, 0);
    };
    struct Case {
        const char* what;
        Bytes mesh;
        bool complete;
    };
    const Case cases[] = {
        {"no bounding volume", nodeWith([](Bytes& b) { PutInt32(b, 0); }), true},
        {"a sphere", nodeWith([&](Bytes& b) { PutInt32(b, 1), sphere(b); }), true},
        {"a box", nodeWith([](Bytes& b) { PutInt32(b, 1), PutInt32(b, 1), b.insert(b.end(), 60, 0); }), true},
        {"a capsule", nodeWith([](Bytes& b) { PutInt32(b, 1), PutInt32(b, 2), b.insert(b.end(), 32, 0); }),
         true},
        {"a union of two spheres",
         nodeWith([&](Bytes& b) { PutInt32(b, 1), PutInt32(b, 4), PutInt32(b, 2), sphere(b), sphere(b); }),
         true},
        {"unions nested eight deep", nodeWith([&](Bytes& b) {
             // The flag comes once, then each level adds kind 4 and a count of 1, and the sphere
             // closes the chain: 4 + 8 * 8 + 20 = 88 bytes.
             PutInt32(b, 1);
             for (int depth = 0; depth < 8; ++depth) PutInt32(b, 4), PutInt32(b, 1);
             sphere(b);
         }),
         true},
        {"unions nested nine deep", nodeWith([&](Bytes& b) {
             // One level more than the case before, and otherwise just as well formed. The pair
             // fixes the limit at eight nested unions, so a change to the walk's depth check has
             // to keep both results.
             PutInt32(b, 1);
             for (int depth = 0; depth < 9; ++depth) PutInt32(b, 4), PutInt32(b, 1);
             sphere(b);
         }),
         false},
        {"a lozenge", nodeWith([](Bytes& b) { PutInt32(b, 1), PutInt32(b, 3), b.insert(b.end(), 40, 0); }),
         false},
        {"a half space", nodeWith([](Bytes& b) { PutInt32(b, 1), PutInt32(b, 5), b.insert(b.end(), 16, 0); }),
         false},
        {"no known volume", nodeWith([](Bytes& b) { PutInt32(b, 1), PutInt32(b, 6); }), false},
        {"linear, quadratic and TBC keys", keyframes([&](Bytes& b) {
             floatKeys(b, 2, 2, 4 + 16);       // quadratic rotations: no tangents
             floatKeys(b, 3, 3, 4 + 12 + 12);  // TBC translations
             floatKeys(b, 1, 5, 4 + 4);        // constant scales
         }),
         true},
        {"rotations about each axis", keyframes([&](Bytes& b) {
             // Interpolation 4 for rotations means separate groups for each axis. With a key size
             // of 0 this writes just the numbers 7 and 4; after the axis order come three axis
             // groups, then the translations and the scales, of which the last two are empty.
             floatKeys(b, 7, 4, 0);  // the count of the rotations reads no keys
             PutInt32(b, 0);         // axis order
             floatKeys(b, 2, 1, 8);
             floatKeys(b, 0, 0, 0);
             floatKeys(b, 1, 2, 16);
             floatKeys(b, 0, 0, 0);
             floatKeys(b, 0, 0, 0);
         }),
         true},
        {"translations about each axis", keyframes([&](Bytes& b) {
             floatKeys(b, 0, 0, 0);
             floatKeys(b, 1, 4, 0);
             floatKeys(b, 0, 0, 0);
         }),
         false},
        {"keys of no known interpolation", keyframes([&](Bytes& b) { floatKeys(b, 1, 6, 20); }), false},
        {"a type the walk does not know",
         [] {
             Bytes b = Header(1);
             PutType(b, "NiBltSource");
             PutInt32(b, 1);
             PutInt32(b, 0);
             return b;
         }(),
         false},
        {"a type name of length 0",
         [] {
             Bytes b = Header(1);
             PutInt32(b, 0);
             PutInt32(b, 1);
             PutInt32(b, 0);
             return b;
         }(),
         false},
    };
    for (const Case& c : cases) {
        const NifBlockWalk walk = WalkNifBlocks(ImageOf(c.mesh));
        EXPECT_EQ(walk.complete, c.complete) << c.what;
        // Each case has a single block, so a walk that stops in it must report none: a block read
        // halfway is not listed.
        EXPECT_EQ(walk.blocks.size(), c.complete ? 1u : 0u) << c.what;
    }

    // Every block read, but the footer names a root the mesh does not have, or
    // leaves a byte over.
    for (const std::uint32_t root : {1u, 0xFFFFFFFFu}) {
        for (const bool byteOver : {false, true}) {
            Bytes b = Header(1);
            PutType(b, "NiZBufferProperty");
            PutInt32(b, 0);
            PutInt32(b, 0xFFFFFFFF), PutInt32(b, 0xFFFFFFFF), b.insert(b.end(), 2, 0);
            PutInt32(b, 1);
            PutInt32(b, root);
            if (byteOver) b.push_back(0);
            const NifBlockWalk walk = WalkNifBlocks(ImageOf(b));
            EXPECT_FALSE(walk.complete) << root;
            // The block stays listed although the footer is refused, so a caller cannot take a
            // full list of blocks as a sign of a complete walk.
            EXPECT_EQ(walk.blocks.size(), 1u) << root;
        }
    }
}

}  // namespace
}  // namespace velmora
