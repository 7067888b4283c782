#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "devil/TestBitmap.h"
#include "files/PictureFile.h"
#include "files/devil/DevilCodec.h"
#include "support/TempDir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::DataFile;
using test::ReadBytes;
using test::Rgb;
using test::TempDir;
using test::TestBitmap;

struct Probe {
    int x;
    int y;
    Rgb colour;
};

struct PictureCase {
    const char* name;
    const char* file;
    int width;
    int height;
    int tolerance;  // block-compressed and 15-bit colours decode a few steps apart between decoders
    std::vector<Probe> probes;
};

void PrintTo(const PictureCase& c, std::ostream* out) {
    *out << c.name;
}

class DevilPictureTest : public ::testing::TestWithParam<PictureCase> {};

TEST_P(DevilPictureTest, ConvertsToABitmapTheRightWayUpWithItsColours) {
    const PictureCase& c = GetParam();
    DevilCodec codec;
    codec.Init();
    TempDir dir;
    ASSERT_TRUE(codec.LoadImage(DataFile(c.file).string()));
    ASSERT_TRUE(codec.SaveImage(dir.File("temp.bmp")));

    const TestBitmap picture = test::ReadTestBitmap(ReadBytes(dir.Path() / "temp.bmp"));
    ASSERT_EQ(picture.width, c.width);
    ASSERT_EQ(picture.height, c.height);
    for (const Probe& probe : c.probes) {
        const Rgb got = picture.At(probe.x, probe.y);
        SCOPED_TRACE(::testing::Message() << "pixel " << probe.x << "," << probe.y << " is " << got);
        EXPECT_NEAR(got.r, probe.colour.r, c.tolerance);
        EXPECT_NEAR(got.g, probe.colour.g, c.tolerance);
        EXPECT_NEAR(got.b, probe.colour.b, c.tolerance);
    }
}

// Expected colours come from another decoder or, where none reads the file, from
// what the picture plainly shows (the quadrant pictures are red, green, blue and
// black/yellow from the top left). Probes sit where the picture turned upside
// down or left to right, or red and blue swapped, would give another colour.
const PictureCase kPictures[] = {
    {"Dxt1",
     "DentonW-DevIL__Test-Images_DDS_DDS_dxt1.dds",
     200,
     288,
     8,
     {{0, 0, {32, 24, 121}}, {199, 0, {74, 60, 189}}, {0, 287, {173, 4, 8}}, {199, 287, {189, 12, 33}}}},
    {"Dxt3",
     "DentonW-DevIL__Test-Images_DDS_DDS_dxt3.dds",
     200,
     288,
     4,
     {{0, 0, {32, 24, 121}}, {199, 0, {74, 60, 189}}, {0, 287, {173, 4, 8}}, {199, 287, {189, 12, 33}}}},
    // A game icon: transparent corners, so the probes sit on the card.
    {"Dxt5",
     "rfuzzo-tes3-mods__Flin_icons_rf_flin_deck_20.dds",
     32,
     32,
     4,
     {{24, 9, {214, 215, 165}}, {9, 12, {206, 121, 90}}, {5, 18, {170, 166, 106}}, {11, 25, {170, 167, 68}}}},
    // 32-bit with alpha and mipmaps; the bitmap keeps the colours and drops the alpha.
    {"UncompressedDds",
     "rfuzzo-tes3-mods__Flin_icons_rf_acorns.ace.dds",
     128,
     128,
     0,
     {{84, 16, {251, 225, 21}}, {36, 16, {105, 39, 24}}, {48, 104, {6, 117, 65}}, {36, 112, {131, 46, 26}}}},
    {"TgaBottomOriginRle",
     "DentonW-DevIL__Test-Images_TGA_rgb15rle.tga",
     199,
     199,
     8,
     {{10, 10, {255, 0, 0}}, {188, 10, {0, 255, 0}}, {10, 188, {0, 0, 255}}, {110, 110, {0, 0, 0}}}},
    {"TgaTopOriginColourMapped",
     "DentonW-DevIL__Test-Images_TGA_grey.tga",
     79,
     79,
     0,
     {{0, 0, {165, 165, 165}},
      {78, 0, {183, 183, 183}},
      {0, 78, {171, 171, 171}},
      {78, 78, {238, 238, 238}}}},
    {"TgaTopOriginTrueColour",
     "niftools-pyffi__tests_formats_tga_test.tga",
     60,
     20,
     0,
     {{0, 0, {123, 56, 24}}, {59, 0, {90, 48, 33}}, {0, 19, {123, 60, 24}}, {59, 19, {107, 54, 30}}}},
    {"Bmp4Bit",
     "DentonW-DevIL__Test-Images_BMP_rgb4.bmp",
     79,
     79,
     0,
     {{0, 0, {255, 0, 0}}, {78, 0, {0, 255, 0}}, {0, 78, {0, 0, 255}}, {78, 78, {246, 255, 0}}}},
};

INSTANTIATE_TEST_SUITE_P(Textures, DevilPictureTest, ::testing::ValuesIn(kPictures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DevilCodecTest, BitmapsStoredBottomUpAndTopDownBothComeOutTheRightWayUp) {
    const TestBitmap source{
        3, 2, {{255, 0, 0}, {0, 255, 0}, {10, 20, 30}, {0, 0, 255}, {255, 255, 255}, {0, 0, 0}}};
    DevilCodec codec;
    codec.Init();
    for (const bool topDown : {false, true}) {
        SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
        TempDir dir;
        test::WriteBytes(dir.Path() / "in.bmp", test::MakeTestBitmap(source, topDown));
        ASSERT_TRUE(codec.LoadImage(dir.File("in.bmp")));
        ASSERT_TRUE(codec.SaveImage(dir.File("out.bmp")));
        const TestBitmap out = test::ReadTestBitmap(ReadBytes(dir.Path() / "out.bmp"));
        EXPECT_EQ(out.width, source.width);
        EXPECT_EQ(out.pixels, source.pixels);
    }
}

TEST(DevilCodecTest, NeverWritesOverAnExistingFile) {
    DevilCodec codec;
    codec.Init();
    TempDir dir;
    test::WriteText(dir.Path() / "temp.bmp", "someone else's file");
    ASSERT_TRUE(codec.LoadImage(DataFile("DentonW-DevIL__Test-Images_BMP_rgb4.bmp").string()));
    EXPECT_FALSE(codec.SaveImage(dir.File("temp.bmp")));
    EXPECT_EQ(test::ReadText(dir.Path() / "temp.bmp"), "someone else's file");
}

TEST(DevilCodecTest, ReportsFailureForFilesItCannotReadOrWrite) {
    DevilCodec codec;
    codec.Init();
    TempDir dir;
    test::WriteText(dir.Path() / "not a texture.dds", "plain text, no picture");
    EXPECT_FALSE(codec.LoadImage(dir.File("missing.dds")));
    EXPECT_FALSE(codec.LoadImage(dir.File("not a texture.dds")));

    ASSERT_TRUE(codec.LoadImage(DataFile("DentonW-DevIL__Test-Images_BMP_rgb4.bmp").string()));
    EXPECT_FALSE(codec.SaveImage(dir.File("no such folder") + "/temp.bmp"));
    EXPECT_EQ(test::ListFiles(dir.Path()), std::vector<std::string>{"not a texture.dds"});
}

TEST(DevilCodecTest, TakesWindowsPaths) {
    DevilCodec codec;
    codec.Init();
    TempDir dir;
    fs::create_directories(dir.Path() / "Textures" / "tx");
    fs::copy_file(DataFile("DentonW-DevIL__Test-Images_TGA_grey.tga"),
                  dir.Path() / "Textures" / "tx" / "grey.tga");
    EXPECT_TRUE(codec.LoadImage(dir.File("Textures") + "\\tx\\grey.tga"));
    EXPECT_TRUE(codec.SaveImage(dir.File("Textures") + "\\temp.bmp"));
    EXPECT_TRUE(fs::is_regular_file(dir.Path() / "Textures" / "temp.bmp"));
}

// The preview names a texture's format from its first bytes, which the codec
// reads with the texture: they must be what reading the file for them gives,
// short files and DDS files (read whole for themselves) included, and never
// those of a texture read before.
TEST(DevilCodecTest, TheHeadOfAFileReadComesWithItsLoad) {
    DevilCodec codec;
    codec.Init();
    TempDir dir;
    fs::create_directories(dir.Path() / "Textures");
    const test::TestBitmap tiny{2, 1, {{10, 20, 30}, {40, 50, 60}}};
    test::WriteBytes(dir.Path() / "Textures" / "tiny.bmp", test::MakeTestBitmap(tiny, false));
    ASSERT_LT(fs::file_size(dir.Path() / "Textures" / "tiny.bmp"), kTextureHeadSize);
    fs::copy_file(DataFile("DentonW-DevIL__Test-Images_TGA_grey.tga"), dir.Path() / "Textures" / "grey.tga");
    const std::string files[] = {
        DataFile("rfuzzo-tes3-mods__Flin_icons_rf_acorns.ace.dds").string(),
        dir.File("Textures") + "\\tiny.bmp",
        dir.File("TEXTURES") + "\\Grey.TGA",
        DataFile("DentonW-DevIL__Test-Images_BMP_rgb4.bmp").string(),
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(codec.LoadImage(file));
        std::vector<unsigned char> head;
        ASSERT_TRUE(codec.LoadedHead(head));
        EXPECT_FALSE(head.empty());
        EXPECT_EQ(head, ReadTextureHead(file));
    }
    std::vector<unsigned char> head{1, 2, 3};
    EXPECT_FALSE(codec.LoadImage(dir.File("missing.tga")));
    EXPECT_FALSE(codec.LoadedHead(head));
    ASSERT_TRUE(codec.LoadImage(files[0]));
    ASSERT_TRUE(codec.LoadImageBytes("tiny.bmp", test::MakeTestBitmap(tiny, true)));
    EXPECT_FALSE(codec.LoadedHead(head));
    EXPECT_EQ(head, (std::vector<unsigned char>{1, 2, 3}));
}

// Start-up skips DevIL's initialisation when the game folder could not be read.
// The child process of a thread-safe death test starts afresh, so DevIL really
// is uninitialised there.
TEST(DevilCodecDeathTest, WithoutInitLoadAndSaveAnswerFalse) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string texture = DataFile("DentonW-DevIL__Test-Images_BMP_rgb4.bmp").string();
    TempDir dir;
    const std::string target = dir.File("temp.bmp");
    EXPECT_EXIT(
        {
            DevilCodec codec;
            const bool loaded = codec.LoadImage(texture);
            const bool saved = codec.SaveImage(target);
            std::exit(loaded || saved ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(fs::exists(target));
}

}  // namespace
}  // namespace velmora
