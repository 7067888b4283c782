/*
 * Builds small meshes byte by byte and checks how texture records are found, judged and renamed.
 * The path is the same in most tests: writers fill a byte vector, ImageOf turns it into an image,
 * FindTextureRecords gives record offsets, and those offsets go to the checks or to
 * RewriteTextureNames. A rename is applied through RewrittenImage and compared with a mesh written
 * from scratch with the new names. Finding a tag does not make a record sound: the later checks
 * also look at its fields, at what follows it and at whether the walk over the blocks reaches it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>

#include "core/NifRecord.h"

namespace velmora {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes a signed value so that callers can write -1 for no reference, and shifts it as unsigned:
// -1 becomes FF FF FF FF and 5 becomes 05 00 00 00.
void PutInt32(Bytes& bytes, std::int32_t value) {
    const auto raw = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(raw >> shift));
}

void PutText(Bytes& bytes, std::string_view text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
}

// Overwrites four bytes in place and never grows the vector, so at + 3 must lie inside it. Nothing
// behind the field moves, which lets a test falsify one number in a finished mesh.
void SetInt32(Bytes& bytes, std::size_t at, std::int32_t value) {
    const auto raw = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(raw >> (8 * i));
}

// The fields of one texture record, as Morrowind's meshes hold them.
struct Record {
    // The name comes first so that Record{"a.dds"} sets it alone and leaves the other fields at
    // their defaults, which together make a sound record.
    std::string Name;
    // Just the length is written, never a name to go with it, so any value other than 0 makes the
    // reader take the fields behind it for the name.
    std::int32_t ObjectNameLength = 0;
    std::int32_t ExtraData = -1;
    std::int32_t Controller = -1;
    std::uint8_t External = 1;
    std::int32_t PixelLayout = 5;
    std::int32_t MipmapUse = 1;
    std::int32_t AlphaFormat = 3;
    std::uint8_t Static = 1;
};

// An external record takes 49 bytes plus its name: 19 for the tag, 12 for three numbers, 1 for the
// flag, 4 for the name's length and 13 behind the name. With "tx_wood.dds" that makes 60 bytes.
void PutRecord(Bytes& bytes, const Record& record) {
    bytes.insert(bytes.end(), std::begin(TextureTag), std::end(TextureTag));
    PutInt32(bytes, record.ObjectNameLength);
    PutInt32(bytes, record.ExtraData);
    PutInt32(bytes, record.Controller);
    bytes.push_back(record.External);
    // Only 0 selects the embedded form. A flag of 2 is written with a name like an external
    // record, so that case differs from a sound one in the flag alone. In the embedded form Name
    // is not written at all.
    if (record.External == 0) {
        // Pixels kept in the mesh: a flag and the block that holds them.
        bytes.push_back(1);
        PutInt32(bytes, 0);
    } else {
        PutInt32(bytes, static_cast<std::int32_t>(record.Name.size()));
        PutText(bytes, record.Name);
    }
    PutInt32(bytes, record.PixelLayout);
    PutInt32(bytes, record.MipmapUse);
    PutInt32(bytes, record.AlphaFormat);
    bytes.push_back(record.Static);
}

void PutFloats(Bytes& bytes, std::initializer_list<float> values) {
    for (const float value : values) {
        std::uint32_t raw = 0;
        // Copies the bits of the float, so 1.0 becomes 0x3F800000 and is stored as 00 00 80 3F; a
        // cast to an integer would store 1 instead.
        std::memcpy(&raw, &value, sizeof raw);
        PutInt32(bytes, static_cast<std::int32_t>(raw));
    }
}

// Another block as the game's meshes hold it: its type name, its own name, and
// that type's fields, all empty.
void PutBlock(Bytes& bytes, std::string_view type, std::string_view name) {
    // The type name and the block's own name both carry a length and no terminator. A NiNode takes
    // 104 bytes plus its name, of which the last 16 are the four counts and flags that other tests
    // overwrite from the end.
    PutInt32(bytes, static_cast<std::int32_t>(type.size()));
    PutText(bytes, type);
    PutInt32(bytes, static_cast<std::int32_t>(name.size()));
    PutText(bytes, name);
    PutInt32(bytes, -1);                      // extra data
    PutInt32(bytes, -1);                      // controller
    bytes.insert(bytes.end(), {0x0C, 0x00});  // flags
    if (type == "NiNode") {
        PutFloats(bytes, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0});  // place, turn, scale, speed
        PutInt32(bytes, 0);                                                  // properties
        PutInt32(bytes, 0);                                                  // no bounding volume
        PutInt32(bytes, 0);                                                  // children
        PutInt32(bytes, 0);                                                  // effects
    } else if (type == "NiMaterialProperty") {
        PutFloats(bytes, {1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 10, 1});
    } else if (type == "NiTexturingProperty") {
        // A count of seven texture slots follows the apply mode, and each slot is a single 0 for
        // unused, so no further fields come behind it.
        PutInt32(bytes, 2);  // apply mode
        PutInt32(bytes, 7);
        for (int texture = 0; texture < 7; ++texture) PutInt32(bytes, 0);
    } else {
        // A type without fields here would yield a block cut short and confuse the checks far from
        // the cause. The failure is recorded, but the function returns normally and the test goes
        // on.
        ADD_FAILURE() << "no fields known for " << type;
    }
}

// The same with a name of nameSize bytes.
void PutBlock(Bytes& bytes, std::string_view type, std::size_t nameSize = 24) {
    // The filler cannot contain a texture tag, so the scan finds nothing inside it. A literal 0 as
    // the third argument selects this overload, since converting it to a size ranks above building
    // a string_view.
    PutBlock(bytes, type, std::string(nameSize, '<'));
}

// The text takes 40 bytes, the version number starts at byte 40 and the block count at 44, so the
// first block starts at 48. Tests that damage the version rely on these positions.
void PutHeader(Bytes& bytes, std::int32_t blocks) {
    PutText(bytes, kNifHeaderText);
    PutInt32(bytes, static_cast<std::int32_t>(kNifVersion4002));
    PutInt32(bytes, blocks);
}

void PutFooter(Bytes& bytes) {
    PutInt32(bytes, 1);  // one root: block 0
    PutInt32(bytes, 0);
}

// A mesh of five blocks: a node, a texture record, a material, a second texture
// record as the last block, and the footer.
Bytes Mesh(const Record& first, const Record& last = Record{"tx_last.tga"}) {
    Bytes bytes;
    // The count must stay equal to the blocks written below, as both the walk and the range check
    // on references depend on it. With "tx_wood.dds" and the default last name, the records start
    // at 176 and 449 and the mesh is 517 bytes long.
    PutHeader(bytes, 5);
    PutBlock(bytes, "NiNode");
    PutRecord(bytes, first);
    PutBlock(bytes, "NiMaterialProperty");
    PutBlock(bytes, "NiTexturingProperty");
    PutRecord(bytes, last);
    PutFooter(bytes);
    return bytes;
}

// The zeros behind the mesh are not counted in MeshLength. Tests that cut or extend the bytes must
// do so before this call, since the length is fixed here.
TMeshImage ImageOf(const Bytes& bytes) {
    TMeshImage image;
    image.MeshBytes.assign(bytes.begin(), bytes.end());
    image.MeshBytes.resize(bytes.size() + MeshSpareBytes, 0);
    image.MeshLength = static_cast<std::int32_t>(bytes.size());
    return image;
}

// Leaves the spare bytes out, so that an image can be compared with a plain byte vector from the
// writers.
Bytes ContentOf(const TMeshImage& image) {
    return Bytes(image.MeshBytes.begin(), image.MeshBytes.begin() + image.MeshLength);
}

// Scans the image afresh and returns the offsets in the order found. Tests index the result, so a
// tag hidden inside a name shifts the numbers of the records behind it.
std::vector<std::int32_t> Offsets(const TMeshImage& image) {
    std::vector<std::int32_t> offsets;
    for (const TTextureRef& ref : FindTextureRecords(image)) offsets.push_back(ref.RecordOffset);
    return offsets;
}

TEST(NifRecordTest, EachFieldOutOfRangeFailsTheRecord) {
    struct Case {
        const char* what;
        std::function<void(Record&)> change;
        RecordFault expected;
        // The record after it: a length with no name behind it leaves the
        // blocks unreadable from there on.
        RecordFault second = RecordFault::None;
    };
    // With five blocks a reference may be -1 or 0 to 4, so 0 and 4 pass while -2 and 5 fail. A bad
    // value leaves the record's size unchanged, which is why the second record still passes in
    // those cases.
    const Case cases[] = {
        {"ordinary record", [](Record&) {}, RecordFault::None},
        {"empty name", [](Record& r) { r.Name.clear(); }, RecordFault::None},
        {"references to the first and last block", [](Record& r) { r.ExtraData = 0, r.Controller = 4; },
         RecordFault::None},
        {"name of its own", [](Record& r) { r.ObjectNameLength = 4; }, RecordFault::ObjectName,
         RecordFault::BlockUnread},
        {"extra data past the blocks", [](Record& r) { r.ExtraData = 5; }, RecordFault::Reference},
        {"extra data below -1", [](Record& r) { r.ExtraData = -2; }, RecordFault::Reference},
        {"controller past the blocks", [](Record& r) { r.Controller = 5; }, RecordFault::Reference},
        {"embedded texture", [](Record& r) { r.External = 0; }, RecordFault::NotExternal},
        {"external flag 2", [](Record& r) { r.External = 2; }, RecordFault::NotExternal},
        {"pixel layout 7", [](Record& r) { r.PixelLayout = 7; }, RecordFault::PixelLayout},
        {"pixel layout -1", [](Record& r) { r.PixelLayout = -1; }, RecordFault::PixelLayout},
        {"mipmap use 3", [](Record& r) { r.MipmapUse = 3; }, RecordFault::MipmapUse},
        {"alpha format 4", [](Record& r) { r.AlphaFormat = 4; }, RecordFault::AlphaFormat},
        {"static flag 2", [](Record& r) { r.Static = 2; }, RecordFault::StaticFlag},
    };
    for (const Case& c : cases) {
        Record first{"tx_wood.dds"};
        c.change(first);
        const TMeshImage image = ImageOf(Mesh(first));
        const std::vector<std::int32_t> offsets = Offsets(image);
        // Both records must be found even when the first is unsound, because the scan does not
        // judge these fields. The assertion also protects the two index accesses below.
        ASSERT_EQ(offsets.size(), 2u) << c.what;
        EXPECT_EQ(CheckTextureRecord(image, offsets[0]), c.expected) << c.what;
        // Checks that a fault stays with its own record, unless it throws the walk off course for
        // everything behind it.
        EXPECT_EQ(CheckTextureRecord(image, offsets[1]), c.second) << c.what;
    }
}

TEST(NifRecordTest, WhatFollowsTheRecordMustBeABlockOrTheFooter) {
    // Writes the same start as Mesh does, to learn where the first record ends: 48 + 128 + 60 =
    // 236. It has to follow any change to the first blocks of Mesh, or the cases would damage the
    // wrong bytes.
    const std::size_t recordEnd = [] {
        Bytes bytes;
        PutHeader(bytes, 5);
        PutBlock(bytes, "NiNode");
        PutRecord(bytes, Record{"tx_wood.dds"});
        return bytes.size();
    }();
    struct Case {
        const char* what;
        std::function<void(Bytes&)> change;
        RecordFault expected;
    };
    // At recordEnd stands the length of the next type name, so recordEnd + 6 is that name's third
    // letter. Cutting to recordEnd - 20 removes the 13 bytes behind the texture name and 7 of its
    // 11 letters, leaving "tx_w" inside the data.
    const Case cases[] = {
        {"one byte between record and block",
         [&](Bytes& b) { b.insert(b.begin() + static_cast<std::ptrdiff_t>(recordEnd), 0); },
         RecordFault::NextBlock},
        {"type name of length 0", [&](Bytes& b) { SetInt32(b, recordEnd, 0); }, RecordFault::NextBlock},
        {"type name longer than any", [&](Bytes& b) { SetInt32(b, recordEnd, 1000); },
         RecordFault::NextBlock},
        {"unprintable type name", [&](Bytes& b) { b[recordEnd + 6] = 0x01; }, RecordFault::NextBlock},
        {"type name with a space", [&](Bytes& b) { b[recordEnd + 6] = ' '; }, RecordFault::NextBlock},
        {"not a 4.0.0.2 mesh", [](Bytes& b) { b[38] = '3'; }, RecordFault::NotVersion4002},
        {"version number of another mesh", [](Bytes& b) { SetInt32(b, 40, 0x04000001); },
         RecordFault::NotVersion4002},
        {"name runs past the end", [&](Bytes& b) { b.resize(recordEnd - 20); }, RecordFault::PastEnd},
        {"record at the very end, no footer", [&](Bytes& b) { b.resize(recordEnd); }, RecordFault::NextBlock},
        {"record at the end, then a footer", [&](Bytes& b) { b.resize(recordEnd), PutFooter(b); },
         RecordFault::None},
        {"footer with a root past the blocks",
         [&](Bytes& b) { b.resize(recordEnd), PutInt32(b, 1), PutInt32(b, 5); }, RecordFault::NextBlock},
        {"footer with a bytes left over",
         [&](Bytes& b) { b.resize(recordEnd), PutFooter(b), b.push_back(0); }, RecordFault::NextBlock},
    };
    for (const Case& c : cases) {
        Bytes bytes = Mesh(Record{"tx_wood.dds"});
        // The change comes before ImageOf so that MeshLength follows any cut or insertion.
        c.change(bytes);
        const TMeshImage image = ImageOf(bytes);
        const std::vector<std::int32_t> offsets = Offsets(image);
        // Just one record is required here, since several cases cut off the second one.
        ASSERT_FALSE(offsets.empty()) << c.what;
        EXPECT_EQ(CheckTextureRecord(image, offsets[0]), c.expected) << c.what;
    }
}

TEST(NifRecordTest, RecordInsideAnotherRecordsNameFails) {
    // A complete record, block behind it included, spelt out inside the name of
    // another: on its own it looks sound.
    Bytes inner;
    // The record for "inner.tga" is 58 bytes and the unnamed node 104, so the outer name is 162
    // bytes long. The node is there to give the inner record a valid block behind it, which leaves
    // the walk as the one thing that can tell it apart.
    PutRecord(inner, Record{"inner.tga"});
    PutBlock(inner, "NiNode", 0);
    // The mesh's blocks pass over it.
    const TMeshImage image = ImageOf(Mesh(Record{std::string(inner.begin(), inner.end())}));
    const std::vector<TTextureRef> records = FindTextureRecords(image);
    // The order is outer, inner, last: the inner tag lies behind the outer one and before the
    // mesh's final record.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(CheckTextureRecord(image, records[1].RecordOffset), RecordFault::NotABlock);
    EXPECT_EQ(CheckTextureRecords(image, records),
              (std::vector<RecordFault>{RecordFault::None, RecordFault::NotABlock, RecordFault::None}));
}

TEST(NifRecordTest, RecordCopiedIntoAnotherBlocksNameIsNoBlockOfTheMesh) {
    // A whole texture record and the type name of a block behind it, spelt out
    // in a node's name: every field of the copy, and what follows it, look like
    // a texture block's. Given a name of another length, the node's own name
    // length would no longer fit and the game could not read the mesh.
    Bytes copy;
    PutRecord(copy, Record{"tx_copy.dds"});
    // Just the length and letters of a type name follow the copied record, which is enough for the
    // look at what comes next. The copy is 70 bytes in all: 60 + 4 + 6.
    PutInt32(copy, 6);
    PutText(copy, "NiNode");
    Bytes bytes;
    PutHeader(bytes, 4);
    // The view is given an explicit size because the copy contains zero bytes, at which a view
    // made from a plain pointer would end.
    PutBlock(bytes, "NiNode", std::string_view(reinterpret_cast<const char*>(copy.data()), copy.size()));
    PutRecord(bytes, Record{"tx_wood.dds"});
    PutBlock(bytes, "NiMaterialProperty");
    PutRecord(bytes, Record{"tx_last.tga"});
    PutFooter(bytes);
    const TMeshImage image = ImageOf(bytes);
    const std::vector<TTextureRef> records = FindTextureRecords(image);
    ASSERT_EQ(records.size(), 3u);
    // Makes sure that index 0 is the copy in the node's name; the real texture blocks are 1 and 2.
    ASSERT_EQ(records[0].Name, "tx_copy.dds");

    EXPECT_EQ(CheckTextureRecord(image, records[0].RecordOffset), RecordFault::NotABlock);
    EXPECT_EQ(CheckTextureRecords(image, records),
              (std::vector<RecordFault>{RecordFault::NotABlock, RecordFault::None, RecordFault::None}));
    // Each change is judged by itself, so naming one record twice is accepted here. "tx_copy.tga"
    // has the 11 bytes of the old name and moves nothing, so the record need not be a block; the
    // 17 bytes of the other name would stretch the node's name.
    EXPECT_EQ(CheckNameChanges(image, {{records[0].RecordOffset, "mymod\\tx_copy.dds"},
                                       {records[0].RecordOffset, "tx_copy.tga"}}),
              (std::vector<RecordFault>{RecordFault::NotABlock, RecordFault::None}));
    const RewriteResult refused =
        RewriteTextureNames(image, {{records[0].RecordOffset, "mymod\\tx_copy.dds"}});
    EXPECT_EQ(refused.fault, RecordFault::NotABlock);
    EXPECT_EQ(refused.recordOffset, records[0].RecordOffset);
    // A refusal carries no edits at all, so a caller cannot apply part of it by mistake.
    EXPECT_TRUE(refused.edits.empty());

    // The mesh's own texture blocks still take names of any length; the copy stays as it was.
    const RewriteResult result = RewriteTextureNames(
        image, {{records[1].RecordOffset, "mymod\\tx_wood.dds"}, {records[2].RecordOffset, "a.tga"}});
    ASSERT_EQ(result.fault, RecordFault::None);
    // The expected mesh is written anew and not patched, so the comparison also catches damage to
    // bytes that no rename should touch, such as the copy in the node's name.
    Bytes expected;
    PutHeader(expected, 4);
    PutBlock(expected, "NiNode", std::string_view(reinterpret_cast<const char*>(copy.data()), copy.size()));
    PutRecord(expected, Record{"mymod\\tx_wood.dds"});
    PutBlock(expected, "NiMaterialProperty");
    PutRecord(expected, Record{"a.tga"});
    PutFooter(expected);
    EXPECT_EQ(ContentOf(RewrittenImage(image, result)), expected);
}

TEST(NifRecordTest, ABlockTheWalkCannotReadHidesTheRecordsBehindIt) {
    struct Case {
        const char* what;
        std::function<void(Bytes&)> block;
    };
    const Case cases[] = {
        {"a kind of block the game's reader does not know",
         [](Bytes& b) {
             // The type name is well formed, so the record in front of it still has a valid block
             // behind it. The walk stops because it does not know the fields, and so cannot tell
             // where the block ends.
             PutInt32(b, 11);
             PutText(b, "NiBltSource");
             PutInt32(b, 0);
         }},
        {"a node whose property count runs past the end",
         [](Bytes& b) {
             PutBlock(b, "NiNode", 0);
             // The last 16 bytes of the unnamed node are property count, volume flag, children and
             // effects, so this hits the property count. At four bytes for each reference,
             // 0x10000000 properties would need a gigabyte.
             SetInt32(b, b.size() - 16, 0x10000000);
         }},
        {"a node with a bounding volume the walk cannot read",
         [](Bytes& b) {
             PutBlock(b, "NiNode", 0);
             // Removes the volume flag and the two counts behind it, then writes them again with a
             // lozenge in between. The block is complete, but the walk does not read that kind of
             // volume.
             b.resize(b.size() - 12);
             PutInt32(b, 1);
             PutInt32(b, 3);  // a lozenge
             b.insert(b.end(), 40, 0);
             PutInt32(b, 0);
             PutInt32(b, 0);
         }},
    };
    for (const Case& c : cases) {
        Bytes bytes;
        PutHeader(bytes, 5);
        PutRecord(bytes, Record{"tx_before.dds"});
        c.block(bytes);
        PutRecord(bytes, Record{"tx_after.dds"});
        PutBlock(bytes, "NiMaterialProperty");
        PutRecord(bytes, Record{"tx_last.tga"});
        PutFooter(bytes);
        const TMeshImage image = ImageOf(bytes);
        const std::vector<TTextureRef> records = FindTextureRecords(image);
        ASSERT_EQ(records.size(), 3u) << c.what;
        // The records behind the block have sound fields. They fail because nothing shows that
        // they are blocks once the walk has stopped, while the record before the block has already
        // been reached.
        EXPECT_EQ(
            CheckTextureRecords(image, records),
            (std::vector<RecordFault>{RecordFault::None, RecordFault::BlockUnread, RecordFault::BlockUnread}))
            << c.what;
        EXPECT_EQ(RewriteTextureNames(image, {{records[2].RecordOffset, "b.tga"}}).fault,
                  RecordFault::BlockUnread)
            << c.what;
        // A longer name is accepted here although the later blocks cannot be read: the record
        // itself is proved, and what lies behind it just moves along unchanged.
        EXPECT_EQ(RewriteTextureNames(image, {{records[0].RecordOffset, "mymod\\tx_before.dds"}}).fault,
                  RecordFault::None)
            << c.what;
    }
}

TEST(NifRecordTest, OffsetWithoutATagIsNoRecord) {
    const TMeshImage image = ImageOf(Mesh(Record{"tx_wood.dds"}));
    // One byte past a real tag, and the header text at 0. An offset is tested for the tag before
    // any field is read from it, so a stale offset is reported and not misread.
    EXPECT_EQ(CheckTextureRecord(image, Offsets(image)[0] + 1), RecordFault::NotARecord);
    EXPECT_EQ(CheckTextureRecord(image, 0), RecordFault::NotARecord);
}

TEST(NifRecordTest, RewriteGivesTheMeshBuiltWithTheNewNames) {
    struct Case {
        std::string first;
        std::string last;
    };
    // The old names have 11 bytes each and the mesh 517. The first case adds 6 bytes for 523, the
    // second removes 6 twice for 505, and the third removes 11 and adds 202 for 708.
    const Case cases[] = {
        {"mymod\\tx_wood.dds", "tx_last.tga"},  // longer, then unchanged
        {"a.dds", "b.tga"},                     // both shorter
        {"", "textures\\" + std::string(200, 'x') + ".tga"},
        {"tx_wood.tga", "tx_last.dds"},  // same lengths: patched in place
        {"tx_wood.dds", "mymod\\longer\\tx_last.tga"},
    };
    const Bytes original = Mesh(Record{"tx_wood.dds"});
    for (const Case& c : cases) {
        const TMeshImage image = ImageOf(original);
        const std::vector<std::int32_t> offsets = Offsets(image);
        // The later record is given first, so the result must not depend on the order of the
        // changes. Both offsets refer to the mesh before the rewrite, even though the first rename
        // moves the second record.
        const RewriteResult result =
            RewriteTextureNames(image, {{offsets[1], c.last}, {offsets[0], c.first}});
        ASSERT_EQ(result.fault, RecordFault::None) << c.first << " " << c.last;
        const TMeshImage rewritten = RewrittenImage(image, result);
        EXPECT_EQ(ContentOf(rewritten), Mesh(Record{c.first}, Record{c.last})) << c.first << " " << c.last;
        // The new image must have its own full spare area behind the new length, as code that
        // takes an image expects the padding that ImageOf provides.
        EXPECT_EQ(rewritten.MeshBytes.size(),
                  static_cast<std::size_t>(rewritten.MeshLength) + MeshSpareBytes);
        EXPECT_EQ(rewritten.MeshLength, result.length);
        // The rewrite must leave its input untouched, since the result's edits are applied to that
        // same image afterwards.
        EXPECT_EQ(ContentOf(image), original);
    }
}

TEST(NifRecordTest, SameLengthNameNeedsNoSoundRecord) {
    Record odd{"tx_wood.dds"};
    // 9 is outside the range of alpha formats, so this record fails CheckTextureRecord while its
    // name can still be found.
    odd.AlphaFormat = 9;
    const Bytes original = Mesh(odd);
    const TMeshImage image = ImageOf(original);
    const std::vector<std::int32_t> offsets = Offsets(image);

    // The first name keeps its 11 bytes and is accepted in spite of the bad field. The second
    // shrinks to 5, which is allowed because that record is sound: one record's fault does not
    // block changes to another.
    const RewriteResult result =
        RewriteTextureNames(image, {{offsets[0], "tx_rock.dds"}, {offsets[1], "b.tga"}});
    ASSERT_EQ(result.fault, RecordFault::None);
    odd.Name = "tx_rock.dds";
    EXPECT_EQ(ContentOf(RewrittenImage(image, result)), Mesh(odd, Record{"b.tga"}));

    // Twelve bytes instead of eleven: the record now has to be sound, and the bad alpha format
    // that was tolerated above is reported along with the record's offset.
    const RewriteResult refused = RewriteTextureNames(image, {{offsets[0], "tx_rock.tga!"}});
    EXPECT_EQ(refused.fault, RecordFault::AlphaFormat);
    EXPECT_EQ(refused.recordOffset, offsets[0]);
    EXPECT_EQ(refused.length, 0);
    EXPECT_TRUE(refused.edits.empty());
    EXPECT_TRUE(RewrittenPieces(image, refused).empty());
}

TEST(NifRecordTest, OnlyNamesOfAnotherLengthNeedASoundRecord) {
    Record odd{"tx_wood.dds"};
    odd.MipmapUse = 7;
    const TMeshImage image = ImageOf(Mesh(odd));
    const std::vector<std::int32_t> offsets = Offsets(image);
    // The answers come in the order of the changes, one for each. "rock.dds" has 8 bytes where the
    // old name has 11, so it meets the bad mipmap use that "tx_rock.dds" passes by; the last
    // offset is not at a tag.
    EXPECT_EQ(CheckNameChanges(image, {{offsets[0], "tx_rock.dds"},
                                       {offsets[1], "mymod\\tx_last.tga"},
                                       {offsets[0], "rock.dds"},
                                       {offsets[0] + 2, "x"}}),
              (std::vector<RecordFault>{RecordFault::None, RecordFault::None, RecordFault::MipmapUse,
                                        RecordFault::NotARecord}));
}

TEST(NifRecordTest, RewriteRefusesWhatItCannotProve) {
    const TMeshImage image = ImageOf(Mesh(Record{"tx_wood.dds"}));
    const std::vector<std::int32_t> offsets = Offsets(image);
    const std::string tag(std::begin(TextureTag), std::end(TextureTag));
    struct Case {
        // The offset is that of the change at fault. It is -1 for a mismatch found by scanning the
        // result, where no single change is named.
        const char* what;
        std::vector<NameChange> changes;
        RecordFault expected;
        std::int32_t offset;
    };
    // In the last case the 13 letters stand for the three numbers and the flag behind the tag, and
    // the four zeros for a name of length 0. The scan does not test those fields, so it would find
    // a record there.
    const Case cases[] = {
        {"no record there", {{offsets[0] + 1, "x"}}, RecordFault::NotARecord, offsets[0] + 1},
        {"two names for one record",
         {{offsets[1], "a"}, {offsets[1], "b"}},
         RecordFault::DuplicateChange,
         offsets[1]},
        // A name that holds a record would read back as one more record.
        {"a record inside the new name",
         {{offsets[0], tag + std::string(13, 'z') + std::string(4, '\0')}},
         RecordFault::ReScanMismatch,
         -1},
    };
    for (const Case& c : cases) {
        const RewriteResult result = RewriteTextureNames(image, c.changes);
        EXPECT_EQ(result.fault, c.expected) << c.what;
        EXPECT_EQ(result.recordOffset, c.offset) << c.what;
    }
}

TEST(NifRecordTest, RecordInsideARewrittenNameIsAMismatch) {
    // The outer record is sound, but rewriting its name removes the record the
    // scan found inside it.
    Bytes inner;
    PutRecord(inner, Record{"inner.tga"});
    // The outer name is 3 + 58 = 61 bytes long, and the inner tag starts at its fourth byte. The
    // scan lists outer, inner and last.
    const TMeshImage image = ImageOf(Mesh(Record{"pre" + std::string(inner.begin(), inner.end())}));
    const std::vector<std::int32_t> offsets = Offsets(image);
    ASSERT_EQ(offsets.size(), 3u);
    const RewriteResult result = RewriteTextureNames(image, {{offsets[0], "plain.dds"}});
    EXPECT_EQ(result.fault, RecordFault::ReScanMismatch);

    // Both renamed, the inner name would be patched over the outer one.
    const std::string outer = "PRE" + std::string(inner.begin(), inner.end());
    // Both new names keep their length, so each change would pass by itself. Together they claim
    // the same bytes, and the inner record is the one reported.
    const RewriteResult both = RewriteTextureNames(image, {{offsets[0], outer}, {offsets[1], "INNER.TGA"}});
    EXPECT_EQ(both.fault, RecordFault::InsideRecord);
    EXPECT_EQ(both.recordOffset, offsets[1]);
}

// Runs each mesh through RewriteTextureNames twice, once checking windows around the edits and
// once scanning the whole result, and demands the same answer. The cases put tags where a window
// could miss them: in length fields, across the end of a name, far inside a long name, and in
// names that reach past the end of the data. A change to the window's size or borders should be
// tried against these first.
TEST(NifRecordTest, CheckAroundTheEditsAgreesWithAScanOfTheWholeRewrittenMesh) {
    const std::string tag(std::begin(TextureTag), std::end(TextureTag));
    Bytes inner;
    PutRecord(inner, Record{"inner.tga"});
    // Built from a range and not from a pointer, so the zero bytes inside the record are kept.
    const std::string innerRecord(inner.begin(), inner.end());
    struct Case {
        const char* what;
        Bytes mesh;
        // The new names, by the index of the record the scan finds.
        std::vector<std::pair<std::size_t, std::string>> names;
        RecordFault expected;
        // Prepares the image before it is scanned; by default it does nothing. It is for states
        // that a byte vector cannot express, such as data in the spare area.
        std::function<void(TMeshImage&)> before = [](TMeshImage&) {};
    };
    std::vector<Case> cases;
    {
        // Texture records back to back: each one's tag is the block that follows
        // the one before, so the windows around their names meet.
        Bytes bytes;
        PutHeader(bytes, 5);
        PutBlock(bytes, "NiNode");
        for (const char* name : {"a.dds", "tx_b.dds", "c.tga"}) PutRecord(bytes, Record{name});
        PutBlock(bytes, "NiNode");
        PutFooter(bytes);
        // The names change by +6, -3 and 0 bytes, so the second record moves by 6 and the third by
        // 3, while their tags lie close to the neighbouring edits.
        cases.push_back({"records back to back, all renamed",
                         bytes,
                         {{0, "mymod\\a.dds"}, {1, "b.dds"}, {2, "C.TGA"}},
                         RecordFault::None});
        cases.push_back({"records back to back, the middle one longer",
                         bytes,
                         {{1, "mymod\\textures\\" + std::string(100, 'b') + ".dds"}},
                         RecordFault::None});
    }
    cases.push_back({"a new name that holds a whole record",
                     Mesh(Record{"tx_wood.dds"}),
                     {{0, innerRecord + std::string(13, '\0')}},
                     RecordFault::ReScanMismatch});
    cases.push_back({"a record inside the old name",
                     Mesh(Record{"pre" + innerRecord}),
                     {{0, "plain.dds"}},
                     RecordFault::ReScanMismatch});
    {
        // The name "NiSourceTexture" turns its own length field into a tag: a
        // record that starts four bytes before the name and reads the next block
        // as its name.
        const Bytes bytes = Mesh(Record{"NiSourceTexture"});
        cases.push_back({"a tag that starts in a length field, name longer",
                         bytes,
                         {{0, "NiSourceTextures"}},
                         RecordFault::ReScanMismatch});
        cases.push_back({"a tag that starts in a length field, name of the same length",
                         bytes,
                         {{0, "NiSourceTexturE"}},
                         RecordFault::ReScanMismatch});
        cases.push_back({"a tag that starts in a length field, only the next record renamed",
                         bytes,
                         {{2, "mymod\\tx_last.tga"}},
                         RecordFault::None});
    }
    {
        // A name whose last bytes begin a tag that the bytes behind it complete:
        // the record straddles the end of the name (which makes the first record
        // unsound, so only a name of the same length can be given).
        Bytes bytes;
        PutHeader(bytes, 3);
        PutBlock(bytes, "NiNode");
        // The name is 11 bytes: "tx_", then the first 8 bytes of a tag, which are its length field
        // and "NiSo".
        Record straddled{"tx_" + tag.substr(0, 8)};
        bytes.insert(bytes.end(), std::begin(TextureTag), std::end(TextureTag));
        PutInt32(bytes, 0);
        PutInt32(bytes, -1);
        PutInt32(bytes, -1);
        bytes.push_back(1);
        PutInt32(bytes, static_cast<std::int32_t>(straddled.Name.size()));
        PutText(bytes, straddled.Name);
        // The remaining 11 bytes of the tag, "urceTexture", stand where the first record's closing
        // fields belong. PutRecord would write those fields itself, which is why this record is
        // spelt out by hand.
        PutText(bytes, tag.substr(8));
        PutInt32(bytes, 0);
        PutInt32(bytes, -1);
        PutInt32(bytes, -1);
        bytes.push_back(1);
        PutInt32(bytes, 4);
        PutText(bytes, "abcd");
        PutRecord(bytes, Record{"tx_last.tga"});
        PutFooter(bytes);
        // The new name changes just the three letters before the tag's first half, so the
        // straddling record survives. The next case replaces the "o" of "NiSo" with "N", and the
        // record is lost.
        cases.push_back({"a tag across the end of a name, kept",
                         bytes,
                         {{0, "TX_" + tag.substr(0, 8)}, {2, "tx_last.dds"}},
                         RecordFault::None});
        cases.push_back({"a tag across the end of a name, broken",
                         bytes,
                         {{0, "tx_" + tag.substr(0, 7) + "N"}},
                         RecordFault::ReScanMismatch});
    }
    {
        // A sound record whose long name holds another record far from its
        // start: renaming the inner one changes the outer one's name.
        const Bytes bytes = Mesh(Record{std::string(150, 'x') + innerRecord + std::string(50, 'y')});
        cases.push_back(
            {"a record inside a long name, renamed", bytes, {{1, "INNER.TGA"}}, RecordFault::ReScanMismatch});
        cases.push_back({"a record after a long name, renamed longer",
                         bytes,
                         {{2, "mymod\\tx_last.tga"}},
                         RecordFault::None});
    }
    {
        // A tag early on whose long name runs 3 bytes past the end of the data:
        // no record, until the data grows by 3 bytes or more.
        Bytes bytes;
        PutHeader(bytes, 4);
        // The tag lies in a node's name, so the blocks around it are still read.
        Bytes cut(std::begin(TextureTag), std::end(TextureTag));
        cut.insert(cut.end(), 12, 0);
        cut.push_back(1);
        // The 14 bytes are the node's type length, its six letters and its name length. With 48
        // bytes of header and 32 in cut so far, the length field lies at 94.
        const std::size_t lengthAt = bytes.size() + 14 + cut.size();
        PutInt32(cut, 0);
        PutBlock(bytes, "NiNode", std::string_view(reinterpret_cast<const char*>(cut.data()), cut.size()));
        PutBlock(bytes, "NiNode", 200);
        PutRecord(bytes, Record{"tx_wood.dds"});
        PutBlock(bytes, "NiNode");
        PutFooter(bytes);
        // Set last, because it depends on the finished size. The mesh has 688 bytes and the name
        // would start at 98, so a length of 593 ends it at 691. Growth by 2 gives 690 and is still
        // too short; growth by 3 reaches 691 and brings a new record into being.
        SetInt32(bytes, lengthAt, static_cast<std::int32_t>(bytes.size() + 3 - (lengthAt + 4)));
        cases.push_back(
            {"a name cut off by the end, data grown by 2", bytes, {{0, "tx_wood_2.dds"}}, RecordFault::None});
        cases.push_back({"a name cut off by the end, data grown by 3",
                         bytes,
                         {{0, "tx_wood_3.ddsx"}},
                         RecordFault::ReScanMismatch});
        cases.push_back(
            {"a name cut off by the end, data shrunk", bytes, {{0, "wood.dds"}}, RecordFault::None});
    }
    {
        // The last record's short name runs past the end of the data: renamed,
        // only the part inside the data could be written.
        Bytes bytes = Mesh(Record{"tx_wood.dds"});
        // Drops the footer, the 13 bytes behind the last name and 4 bytes of the name itself. The
        // data ends at 492 with "tx_last" inside it, while ".tga" is gone and zeros from the spare
        // area stand in its place.
        bytes.resize(bytes.size() - 8 - 13 - 4);
        cases.push_back({"a short name cut off by the end, renamed",
                         bytes,
                         {{1, "tx_last.dds"}},
                         RecordFault::ReScanMismatch});
        cases.push_back({"a short name cut off by the end, another renamed",
                         bytes,
                         {{0, "mymod\\tx_wood.dds"}},
                         RecordFault::None});
        // As an earlier save of the same length leaves it: the patch went on
        // into the spare area, which no file holds.
        cases.push_back({"a short name cut off by the end, patched before, another renamed",
                         bytes,
                         {{0, "mymod\\tx_wood.dds"}},
                         RecordFault::ReScanMismatch,
                         [](TMeshImage& image) {
                             PatchTextureName(image, FindTextureRecords(image)[1].RecordOffset,
                                              "tx_last.dds");
                         }});
    }

    for (const Case& c : cases) {
        TMeshImage image = ImageOf(c.mesh);
        // Has to come before the scan, since the offsets and old names must be taken from the
        // image as the rewrite will see it.
        c.before(image);
        const std::vector<std::int32_t> offsets = Offsets(image);
        std::vector<NameChange> changes;
        for (const auto& [index, name] : c.names) {
            // Stops before an index past the end if the scan finds fewer records than the case was
            // written for.
            ASSERT_LT(index, offsets.size()) << c.what;
            changes.push_back({offsets[index], name});
        }
        const RewriteResult windowed = RewriteTextureNames(image, changes, ReScan::Windowed);
        const RewriteResult full = RewriteTextureNames(image, changes, ReScan::Full);
        // The full scan is held to the expected fault, and the windowed one to the full scan.
        // Comparing the two alone would not notice if both were wrong in the same way.
        EXPECT_EQ(full.fault, c.expected) << c.what;
        EXPECT_EQ(windowed.fault, full.fault) << c.what;
        EXPECT_EQ(windowed.recordOffset, full.recordOffset) << c.what;
        // The answers must match in full, not just in the fault, so that either mode can stand in
        // for the other without a change in the bytes written.
        EXPECT_EQ(windowed.edits, full.edits) << c.what;
        EXPECT_EQ(windowed.length, full.length) << c.what;
    }
}

}  // namespace
}  // namespace velmora
