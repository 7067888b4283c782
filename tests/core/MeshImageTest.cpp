/*
 * Puts mesh images through loading, scanning, patching and writing with real files in a temporary
 * folder, then compares bytes, record offsets and error codes with expected values. Small builders
 * put together tags, records and filler as raw bytes. The fixture's scan helper writes such bytes
 * to a file, loads it into the fixture's image and returns the records found. A patch needs an
 * image loaded beforehand, because it addresses a record by its offset in the loaded bytes.
 * Several tests load twice into the same image on purpose, to show that nothing of the earlier
 * mesh survives a good load and nothing is lost in a failed one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>

#include "core/MeshImage.h"
#include "platform/Error.h"
#include "support/TempDir.h"

#ifndef _WIN32
#include "support/FileSizeLimit.h"
#endif

namespace velmora {
namespace {

using test::DataFile;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;
using Bytes = std::vector<unsigned char>;

Bytes Tag() {
    return Bytes(std::begin(TextureTag), std::end(TextureTag));
}

// Appends the value low byte first. The cast to unsigned keeps the shifts free of sign trouble: -1
// gives FF FF FF FF and -5 gives FB FF FF FF.
void AppendInt32(Bytes& bytes, std::int32_t value) {
    const auto raw = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<unsigned char>(raw >> shift));
}

// A texture record of the ordinary Morrowind shape: empty own name, two
// references of -1, the external-file flag, the name length and the name.
Bytes Record(const std::string& name, unsigned char externalFlag = 1, std::int32_t length = -2) {
    Bytes bytes = Tag();
    AppendInt32(bytes, 0);
    AppendInt32(bytes, -1);
    AppendInt32(bytes, -1);
    bytes.push_back(externalFlag);
    // A length of -2 means "use the name's real size". Every other value is written as given, even
    // when it disagrees with the name, which is how the tests make lengths that lie. A field that
    // really holds -2 can't be made with this helper.
    AppendInt32(bytes, length == -2 ? static_cast<std::int32_t>(name.size()) : length);
    bytes.insert(bytes.end(), name.begin(), name.end());
    return bytes;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The default 0xAB lies outside ASCII, so filler can't be mistaken for a letter of the tag.
Bytes Filler(std::size_t count, unsigned char value = 0xAB) {
    return Bytes(count, value);
}

// GoogleTest builds a fresh fixture for each test, so the folder and the image start out empty.
// Within one test the image is kept from one scan to the next.
class MeshImageTest : public ::testing::Test {
  protected:
    // Loads the bytes from a file and scans them.
    std::vector<TTextureRef> Scan(const Bytes& content) {
        // The file name is fixed, so a second scan overwrites the first file. Tests that list the
        // folder count on finding this "mesh.nif".
        WriteBytes(dir_.Path() / "mesh.nif", content);
        LoadMeshImage(image_, dir_.File("mesh.nif"));
        return FindTextureRecords(image_);
    }

    TempDir dir_;
    TMeshImage image_;
};

// Loads one after another reuse the array where it serves: growing and shrinking,
// each mesh is its own bytes followed by a spare area of zeros, with none of the
// bytes of a larger mesh before.
TEST_F(MeshImageTest, LoadHoldsContentFollowedByZeroSpareAreaWhateverCameBefore) {
    // The order matters as much as the values: the sizes climb past 4096 and 8192, come down
    // again, reach zero and then grow once more, so both reuse and growth of the array are met.
    const std::size_t sizes[] = {0u,     1u,     18u,   19u,   4095u, 4096u, 4097u, 8192u, 10000u,
                                 20000u, 10000u, 8192u, 4097u, 4096u, 100u,  0u,    9000u};
    for (std::size_t load = 0; load < std::size(sizes); ++load) {
        const std::size_t size = sizes[load];
        Bytes content(size);
        // The load number shifts the pattern, so a byte left from the load before differs at the
        // same index: byte 0 is 2 in load 1 and 3 in load 2.
        for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<unsigned char>(i * 7 + load + 1);
        WriteBytes(dir_.Path() / "mesh.nif", content);
        LoadMeshImage(image_, dir_.File("mesh.nif"));
        // These two checks stop the test on failure, because the comparisons below would otherwise
        // read outside the array.
        ASSERT_EQ(image_.MeshLength, static_cast<std::int32_t>(size)) << size;
        ASSERT_EQ(image_.MeshBytes.size(), size + MeshSpareBytes) << size;
        EXPECT_TRUE(std::equal(content.begin(), content.end(), image_.MeshBytes.begin())) << size;
        EXPECT_TRUE(std::all_of(image_.MeshBytes.begin() + static_cast<std::ptrdiff_t>(size),
                                image_.MeshBytes.end(), [](std::uint8_t b) { return b == 0; }))
            << size;
    }
}

TEST_F(MeshImageTest, ShortFilesHaveNoRecords) {
    EXPECT_TRUE(Scan({}).empty());
    const Bytes tag = Tag();
    // One byte short of a tag. The zeros of the spare area follow it and must not complete a
    // match.
    EXPECT_TRUE(Scan(Bytes(tag.begin(), tag.end() - 1)).empty());
}

// Nothing follows the tag in the file, so the length is read from the zeros of the spare area and
// comes out as 0, which is a valid empty name.
TEST_F(MeshImageTest, BareTagIsOneRecordWithEmptyName) {
    EXPECT_EQ(Scan(Tag()), (std::vector<TTextureRef>{{"", 0}}));
}

TEST_F(MeshImageTest, FindsRecordsInFileOrderIncludingAdjacentOnes) {
    const Bytes content =
        Concat({Filler(5), Record("a.dds"), Record("second.tga"), Filler(3), Record("", 1, 0)});
    // A record is the tag, three 4-byte numbers, a flag byte, a 4-byte length and the name. With a
    // 19-byte tag that is 36 bytes plus the name, so the records start at 5, at 5 + 41 = 46 and at
    // 46 + 46 + 3 = 95.
    const auto first = static_cast<std::int32_t>(5);
    const auto second = first + static_cast<std::int32_t>(Record("a.dds").size());
    const auto third = second + static_cast<std::int32_t>(Record("second.tga").size()) + 3;
    EXPECT_EQ(Scan(content),
              (std::vector<TTextureRef>{{"a.dds", first}, {"second.tga", second}, {"", third}}));
}

// The vector kernels step over 64 positions at a time and read ahead of the
// position they test: tags at every offset from a step's start, and right at the
// end of the data, must be found the same way by every kernel.
TEST_F(MeshImageTest, EveryScanKernelFindsTheSameRecords) {
    std::vector<ScanKernel> kernels;
    for (const ScanKernel kernel :
         {ScanKernel::Plain, ScanKernel::Sse2, ScanKernel::Avx2, ScanKernel::Avx512}) {
        // A kernel the processor can't run is left out, since calling it would stop the whole test
        // program.
        if (ScanKernelAvailable(kernel)) kernels.push_back(kernel);
    }
    // Positions 0 to 139 cover two whole steps of 64 and the first 12 positions of a third.
    for (std::size_t at = 0; at < 140; ++at) {
        for (const std::size_t after : {std::size_t{0}, std::size_t{5}, std::size_t{70}}) {
            TMeshImage image;
            // The filler bytes are chosen to tempt the scan: 0x0F equals 15, the number of letters
            // in NiSourceTexture, and 'e' is its last letter.
            const Bytes content =
                Concat({Filler(at, 0x0F), Record("tx_" + std::to_string(at) + ".dds"), Filler(after, 'e')});
            image.MeshBytes.assign(content.begin(), content.end());
            // An image built by hand needs the same zeroed spare area that a load gives, because
            // the kernels read ahead. The length set below leaves that area out.
            image.MeshBytes.resize(content.size() + MeshSpareBytes, 0);
            image.MeshLength = static_cast<std::int32_t>(content.size());
            const std::string name = "tx_" + std::to_string(at) + ".dds";
            const std::vector<TTextureRef> expected{{name, static_cast<std::int32_t>(at)}};
            for (const ScanKernel kernel : kernels) {
                EXPECT_EQ(FindTextureRecordsWith(image, kernel), expected)
                    << "kernel " << static_cast<int>(kernel) << ", tag at " << at << ", " << after
                    << " bytes after";
            }
        }
    }
}

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer with a macro of its own, Clang through __has_feature. That call sits
// on a separate line because a preprocessor that lacks it could not parse it, even behind a
// defined() test.
#define VELMORA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef VELMORA_ADDRESS_SANITIZER
// The macro has a value in either case, so the test below can use it with a plain #if.
#define VELMORA_ADDRESS_SANITIZER 0
#endif

// The AVX2 and AVX-512 kernels test the positions before the first 64-byte
// boundary of the image's address apart and load at boundaries from there: tags
// before, on and after that boundary, with the image's bytes at every address
// the allocator gives (16-byte steps), found the same way by every kernel.
TEST_F(MeshImageTest, EveryScanKernelFindsTheSameRecordsWhereverTheBytesLie) {
    std::vector<ScanKernel> kernels;
    for (const ScanKernel kernel :
         {ScanKernel::Plain, ScanKernel::Sse2, ScanKernel::Avx2, ScanKernel::Avx512}) {
        if (ScanKernelAvailable(kernel)) kernels.push_back(kernel);
    }
    // Images that are not tested are held as well. If they were freed, the allocator could hand
    // out the same block again and again.
    std::vector<std::unique_ptr<TMeshImage>> kept;  // new addresses for every try
    std::vector<std::uintptr_t> offsets;
    // With 16-byte steps a 64-byte line has four possible starts, so four different offsets end
    // the search. The limit of 4096 tries ends it where the allocator never gives them all.
    for (int tries = 0; tries < 4096 && offsets.size() < 4; ++tries) {
        auto image = std::make_unique<TMeshImage>();
        // 400 bytes hold the longest content, 139 + 46 + 70 = 255 bytes. The changing extra of 0
        // to 96 bytes varies the block size to coax out different addresses.
        image->MeshBytes.resize(400 + MeshSpareBytes + static_cast<std::size_t>(tries % 7) * 16);
        const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(image->MeshBytes.data()) % 64;
        const bool seen = std::find(offsets.begin(), offsets.end(), offset) != offsets.end();
        kept.push_back(std::move(image));
        if (seen) continue;
        offsets.push_back(offset);
        TMeshImage& tested = *kept.back();
        for (std::size_t at = 0; at < 140; ++at) {
            for (const std::size_t after : {std::size_t{0}, std::size_t{5}, std::size_t{70}}) {
                const std::string name = "tx_" + std::to_string(at) + ".dds";
                const Bytes content = Concat({Filler(at, 0x0F), Record(name), Filler(after, 'e')});
                // The array is reused without resizing, so that its address stays put. Contents
                // get shorter when the filler after the record goes from 70 back to 0, and the old
                // tail would then lie where zeros must be.
                std::fill(tested.MeshBytes.begin(), tested.MeshBytes.end(), 0);
                std::copy(content.begin(), content.end(), tested.MeshBytes.begin());
                tested.MeshLength = static_cast<std::int32_t>(content.size());
                const std::vector<TTextureRef> expected{{name, static_cast<std::int32_t>(at)}};
                for (const ScanKernel kernel : kernels) {
                    EXPECT_EQ(FindTextureRecordsWith(tested, kernel), expected)
                        << "kernel " << static_cast<int>(kernel) << ", bytes at " << offset
                        << " past 64, tag at " << at << ", " << after << " bytes after";
                }
            }
        }
    }
#if !VELMORA_ADDRESS_SANITIZER
    // (AddressSanitizer's allocator starts every block of these sizes on a 64-byte
    // line, after a red zone of its own: there the one place it gives is tested.)
    EXPECT_GE(offsets.size(), 2u) << "the allocator gave the bytes one place in a 64-byte line only";
#endif
}

TEST_F(MeshImageTest, OnlyTheExactTagCounts) {
    // Sixteen letters with a matching count of 0x10: the text starts with the full name of the
    // tag, and only the count and the extra letter set it apart.
    Bytes longer = {0x10, 0, 0, 0};
    const std::string letters = "NiSourceTextures";
    longer.insert(longer.end(), letters.begin(), letters.end());
    Bytes lower = Record("x.dds");
    std::memcpy(lower.data() + 4, "nisourcetexture", 15);
    Bytes nearMiss = Record("y.dds");
    // The count takes bytes 0 to 3 and the fifteen letters bytes 4 to 18, so this changes just the
    // last byte of the tag.
    nearMiss[18] = 'E';
    EXPECT_TRUE(Scan(Concat({longer, Filler(40), lower, Filler(40), nearMiss, Filler(40)})).empty());
}

TEST_F(MeshImageTest, NameCutOffByTheEndReadsZerosEvenAfterALargerMesh) {
    // Fills the reused array with 0x5A well past the end of the next mesh. If the load did not
    // clear the spare area, the cut name below would end in "ZZZZ".
    Bytes big = Filler(20000, 0x5A);
    Scan(big);
    Bytes cut = Record("textures\\cut_off.dds");
    // The length field still says 20, but only the 16 bytes of "textures\cut_off" are left in the
    // file.
    cut.resize(cut.size() - 4);
    const auto refs = Scan(Concat({Filler(3), cut}));
    ASSERT_EQ(refs.size(), 1u);
    // The four zeros count as part of the name, so they are added with an explicit count; a string
    // literal would end at the first of them.
    EXPECT_EQ(refs[0].Name, std::string("textures\\cut_off") + std::string(4, '\0'));

    // A tag right at the end: its length field lies wholly in the spare area.
    EXPECT_EQ(Scan(Concat({Filler(1), Tag()})), (std::vector<TTextureRef>{{"", 1}}));
}

TEST_F(MeshImageTest, LengthsOutsideTheUsualRangeNeedAnExternalNameInsideTheData) {
    const std::string longName(60, 'L');
    struct Case {
        const char* what;
        Bytes content;
        std::vector<std::string> names;
    };
    // Lengths from 0 to 48 are taken as they are; outside that range the flag and the end of the
    // data decide. The third case claims 61 bytes where 60 remain, so it misses by one. The huge
    // length is the largest 32-bit signed value: added to the name's start at 36 it no longer fits
    // in 32 bits, so the bounds check must not wrap.
    const Case cases[] = {
        {"long external name inside the data", Concat({Record(longName), Filler(4)}), {longName}},
        {"long name of an embedded texture", Concat({Record(longName, 0), Filler(4)}), {}},
        {"long name running past the end", Record(longName, 1, 61), {}},
        {"negative length", Concat({Record("abc", 1, -5), Filler(40)}), {}},
        {"huge length", Concat({Record("abc", 1, 0x7FFFFFFF), Filler(40)}), {}},
        {"48 bytes, the longest usual name", Record(std::string(48, 'n')), {std::string(48, 'n')}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names;
        for (const auto& ref : Scan(c.content)) names.emplace_back(ref.Name);
        EXPECT_EQ(names, c.names) << c.what;
    }
}

TEST_F(MeshImageTest, EmbeddedTextureOfARealMeshGivesNoRecord) {
    LoadMeshImage(image_, DataFile("Greatness7-tes3__libs_nif_tests_assets_all_types.nif").string());
    EXPECT_EQ(FindTextureRecords(image_), (std::vector<TTextureRef>{{"g7\\textests\\light07_0.bmp", 1705}}));
}

// Later versions keep texture names elsewhere; where the tag stands at all it is
// an entry of the header's table of record types, followed by the next type's
// name, and must not become a row.
TEST_F(MeshImageTest, MeshesOfLaterVersionsGiveNoRecords) {
    for (const char* name : {"niftools-pyffi__tests_spells_nif_files_test_dump_tex.nif",
                             "niftools-blender_niftools_addon__todo_old_nifs_fo3_textureslots.nif"}) {
        LoadMeshImage(image_, DataFile(name).string());
        // Shows that the whole file was loaded, so that the empty result below can't come from an
        // empty image.
        EXPECT_EQ(image_.MeshLength, static_cast<std::int32_t>(ReadBytes(DataFile(name)).size())) << name;
        EXPECT_TRUE(FindTextureRecords(image_).empty()) << name;
    }
}

TEST_F(MeshImageTest, PatchAndWriteChangeExactlyTheNameBytesOfARealMesh) {
    const auto source = DataFile("rfuzzo-tes3-mods__Flin_meshes_rf_flin_deck_20.nif");
    const Bytes original = ReadBytes(source);
    LoadMeshImage(image_, source.string());
    const auto refs = FindTextureRecords(image_);
    ASSERT_FALSE(refs.empty());
    // As long as the old name, so neither the length field nor the file size has to change.
    const std::string newName(refs[0].Name.size(), 'Q');
    PatchTextureName(image_, refs[0].RecordOffset, newName);
    WriteMeshImage(image_, dir_.File("patched.nif"));

    const Bytes patched = ReadBytes(dir_.Path() / "patched.nif");
    ASSERT_EQ(patched.size(), original.size());
    const auto nameStart = static_cast<std::size_t>(refs[0].RecordOffset + NameOffset);
    for (std::size_t i = 0; i < patched.size(); ++i) {
        // Inside the name's range each byte must be the new letter; everywhere else it must equal
        // the original, which also covers the record's own length field.
        const bool inName = i >= nameStart && i < nameStart + newName.size();
        ASSERT_EQ(patched[i], inName ? static_cast<unsigned char>('Q') : original[i]) << "byte " << i;
    }
    // The scan of the written file finds the new name at the same place.
    LoadMeshImage(image_, dir_.File("patched.nif"));
    EXPECT_EQ(FindTextureRecords(image_)[0], (TTextureRef{newName, refs[0].RecordOffset}));
}

// The record claims a 10-byte name, but the file holds only its first 6 bytes. The patch writes
// all 10 into the image, the last 4 into the spare area, and the write stops at the mesh length,
// so ".DDS" never reaches the file.
TEST_F(MeshImageTest, PatchBeyondTheDataStaysInTheSpareArea) {
    Bytes cut = Record("abcdef.dds");
    cut.resize(cut.size() - 4);
    Scan(cut);
    PatchTextureName(image_, 0, "ABCDEF.DDS");
    WriteMeshImage(image_, dir_.File("out.nif"));
    const Bytes written = ReadBytes(dir_.Path() / "out.nif");
    ASSERT_EQ(written.size(), cut.size());
    EXPECT_EQ(std::string(written.end() - 6, written.end()), "ABCDEF");
}

TEST_F(MeshImageTest, WriteOfEmptyImageCreatesEmptyFile) {
    TMeshImage empty;
    WriteMeshImage(empty, dir_.File("empty.nif"));
    EXPECT_TRUE(ReadBytes(dir_.Path() / "empty.nif").empty());

    // An existing file of 100 bytes must end up empty too, not keep its old content because there
    // was nothing to write.
    WriteBytes(dir_.Path() / "old.nif", Filler(100));
    WriteMeshImage(empty, dir_.File("old.nif"));
    EXPECT_TRUE(ReadBytes(dir_.Path() / "old.nif").empty());
}

TEST_F(MeshImageTest, PiecesAreWrittenAsOneFileWhateverTheirSizesAndBlocks) {
    // Sizes around the block size, so that pieces end inside blocks, on their
    // edges, and several blocks on; each piece's bytes differ from the next one's.
    const std::vector<std::vector<std::size_t>> cases = {
        {}, {0}, {1, 0, 2}, {4096}, {4095, 1, 4096}, {3, 8190, 4097, 0, 5000}, {4096 * 3 + 7, 9, 4087, 4096},
    };
    for (const std::vector<std::size_t>& sizes : cases) {
        std::vector<Bytes> parts;
        std::vector<MeshPiece> pieces;
        Bytes expected;
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            Bytes part(sizes[i]);
            // Piece 0 counts up from 0, piece 1 from 37, piece 2 from 74, so swapped, repeated or
            // shifted pieces show up in the comparison.
            for (std::size_t b = 0; b < part.size(); ++b) part[b] = static_cast<unsigned char>(i * 37 + b);
            expected.insert(expected.end(), part.begin(), part.end());
            parts.push_back(std::move(part));
        }
        // The pieces refer to the bytes in parts by address, so parts has to stay alive and
        // unchanged until the write is done.
        for (const Bytes& part : parts) pieces.push_back({part.data(), part.size()});
        // The old file is put back before each case. At 10000 bytes it is longer than most
        // results, so a tail left over from it would be noticed, for instance behind the 3 bytes
        // of the third case.
        WriteBytes(dir_.Path() / "old.nif", Filler(10000));
        WriteMeshPieces(pieces, dir_.File("old.nif"));
        EXPECT_EQ(ReadBytes(dir_.Path() / "old.nif"), expected) << sizes.size() << " pieces";
    }
    EXPECT_EQ(test::ListFiles(dir_.Path()), std::vector<std::string>{"old.nif"});
}

TEST_F(MeshImageTest, SaveOverTheLoadedFileReplacesItAndLeavesNoTemporaryFile) {
    // The record starts at 4097, one byte past a 4096-byte block, so the patched name lies in the
    // second block.
    Scan(Concat({Filler(4097), Record("abc.dds")}));
    PatchTextureName(image_, 4097, "xyz.dds");
    WriteMeshImage(image_, dir_.File("mesh.nif"));
    EXPECT_EQ(ReadBytes(dir_.Path() / "mesh.nif"), Concat({Filler(4097), Record("xyz.dds")}));
    EXPECT_EQ(test::ListFiles(dir_.Path()), std::vector<std::string>{"mesh.nif"});
}

TEST_F(MeshImageTest, ReadOnlyMeshLoadsButRefusesToBeReplaced) {
    const auto path = dir_.Path() / "mesh.nif";
    WriteBytes(path, Record("abc.dds"));
    std::filesystem::permissions(path,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    LoadMeshImage(image_, path.string());
    ASSERT_EQ(FindTextureRecords(image_).size(), 1u);
    // Patching first makes the image differ from the file, so a replacement that went through in
    // spite of the error would show in the bytes read back.
    PatchTextureName(image_, 0, "xyz.dds");
    try {
        WriteMeshImage(image_, path.string());
        // FAIL returns from the test and by default throws nothing, so the handler below can't
        // swallow it.
        FAIL() << "a read-only target was replaced";
    } catch (const IoError& error) {
        EXPECT_EQ(error.Code(), kErrorAccessDenied);
        EXPECT_STREQ(error.what(), "File access denied");
    }
    EXPECT_EQ(ReadBytes(path), Record("abc.dds"));
    EXPECT_EQ(test::ListFiles(dir_.Path()), std::vector<std::string>{"mesh.nif"});
}

TEST_F(MeshImageTest, FailedLoadKeepsThePreviousImage) {
    Scan(Record("keep.dds"));
    // A full copy, so the checks below compare with the state before the first failure. The image
    // is not reloaded between cases: each failure must leave it whole for the next.
    const TMeshImage before = image_;
    struct Case {
        std::string path;
        std::uint32_t code;
    };
    const Case cases[] = {
        {dir_.File("missing.nif"), kErrorFileNotFound},
        {dir_.File("no-folder/missing.nif"), kErrorPathNotFound},
        {dir_.Path().string(), kErrorAccessDenied},
    };
    for (const Case& c : cases) {
        try {
            LoadMeshImage(image_, c.path);
            // Unlike FAIL, this records the failure and goes on, so the remaining paths are still
            // tried.
            ADD_FAILURE() << c.path << " loaded";
        } catch (const IoError& error) {
            EXPECT_EQ(error.Code(), c.code) << c.path;
        }
        EXPECT_EQ(image_.MeshLength, before.MeshLength);
        EXPECT_EQ(image_.MeshBytes, before.MeshBytes);
    }
}

TEST_F(MeshImageTest, WriteIntoMissingFolderFailsWithPathNotFound) {
    Scan(Record("abc.dds"));
    try {
        WriteMeshImage(image_, dir_.File("no-folder/out.nif"));
        FAIL();
    } catch (const IoError& error) {
        EXPECT_EQ(error.Code(), kErrorPathNotFound);
    }
}

TEST_F(MeshImageTest, FileTooLargeForTheImageFailsAndKeepsThePreviousImage) {
    Scan(Record("keep.dds"));
    const auto before = image_.MeshBytes;
    const auto huge = dir_.Path() / "huge.nif";
    WriteBytes(huge, {});
    std::error_code error;
    // 1 << 31 is 2147483648, one more than the largest length a 32-bit signed field can hold, so
    // this is the smallest size that must be refused.
    std::filesystem::resize_file(huge, std::uintmax_t{1} << 31, error);  // sparse: no disk used
    if (error) GTEST_SKIP() << "cannot make a sparse file here: " << error.message();
    EXPECT_THROW(LoadMeshImage(image_, huge.string()), IoError);
    EXPECT_EQ(image_.MeshBytes, before);
}

#ifndef _WIN32
// A write that fails midway (here a file-size limit, as a full disk would) leaves
// the old target byte for byte as it was and no temporary file behind.
TEST_F(MeshImageTest, WriteFailingMidwayLeavesTheOldFileUntouched) {
    const auto target = dir_.Path() / "target.nif";
    const Bytes old = Filler(3000, 0x11);
    WriteBytes(target, old);
    // The scan has to come before the limit is set, because it writes a "mesh.nif" of 20043 bytes
    // itself.
    Scan(Concat({Filler(20000, 0x22), Record("abc.dds")}));

    // Stays 0 if the write throws nothing, so a write wrongly reported as done fails the check of
    // the code below.
    std::uint32_t code = 0;
    {
        // 10000 bytes lie between the old file's 3000 and the new mesh's 20043, so the write
        // starts well and fails partway. The inner block lifts the limit before the results are
        // checked.
        test::ScopedFileSizeLimit limit(10000);
        ASSERT_TRUE(limit.Active());
        try {
            WriteMeshImage(image_, target.string());
        } catch (const IoError& error) {
            code = error.Code();
        }
    }

    EXPECT_EQ(code, kErrorDiskFull);
    EXPECT_EQ(ReadBytes(target), old);
    EXPECT_EQ(test::ListFiles(dir_.Path()), (std::vector<std::string>{"mesh.nif", "target.nif"}));
}
#endif

}  // namespace
}  // namespace velmora
