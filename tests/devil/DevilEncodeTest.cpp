#include <IL/il.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>

#include "files/devil/DevilCodec.h"
#include "support/TempDir.h"

namespace velmora {
namespace {

using test::DataFile;

// Blanks the TIFF writer's DateTime ("YYYY:MM:DD HH:MM:SS"): it is the time of
// writing, so two writes a second apart differ there. Both files must hold it at
// the same place.
void BlankTiffDateTime(std::vector<unsigned char>& a, std::vector<unsigned char>& b) {
    static const std::regex dateTime("[0-9]{4}:[0-9]{2}:[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}");
    const std::string text(a.begin(), a.end());
    std::smatch found;
    ASSERT_TRUE(std::regex_search(text, found, dateTime));
    const std::ptrdiff_t at = found.position(0);
    const std::ptrdiff_t length = found.length(0);
    ASSERT_LE(static_cast<std::size_t>(at + length), b.size());
    const std::string other(b.begin() + at, b.begin() + at + length);
    EXPECT_TRUE(std::regex_match(other, dateTime)) << other;
    std::fill_n(a.begin() + at, length, '0');
    std::fill_n(b.begin() + at, length, '0');
}

class DevilEncodeTest : public ::testing::Test {
  protected:
    void SetUp() override { codec_.Init(); }
    DevilCodec codec_;
};

// The worker hands back bytes instead of letting the library write the target;
// those bytes must be what the library would have written, for every extension
// but ".dds", which the program writes itself (DdsConversionTest).
TEST_F(DevilEncodeTest, EncodingGivesExactlyTheFileThatSavingWouldWrite) {
    const char* extensions[] = {".bmp", ".BMP", ".tga", ".png", ".jpg", ".jpeg", ".tif",  ".pcx",
                                ".ppm", ".pgm", ".sgi", ".rgb", ".psd", ".hdr",  ".wbmp", ".raw",
                                ".vtf", ".pnm", ".gif", ".xyz", ".",    ""};
    const std::string texture = DataFile("niftools-pyffi__tests_formats_dds_test.dds").string();
    test::TempDir dir;
    for (const char* extension : extensions) {
        SCOPED_TRACE(extension);
        // Each after a fresh read: a save can change the current image (the DDS
        // writer drops its mipmaps on every other run).
        ASSERT_TRUE(codec_.LoadImage(texture));
        std::vector<unsigned char> bytes;
        const bool encoded = codec_.EncodeImage(extension, bytes);
        ASSERT_TRUE(codec_.LoadImage(texture));
        const std::string file = dir.File(std::string("saved") + extension);
        const bool saved = ilSaveImage(file.c_str()) == IL_TRUE;
        EXPECT_EQ(encoded, saved);
        if (!saved) continue;
        auto written = test::ReadBytes(file);
        if (std::string(extension) == ".tga") {
            // The library's own TGA file carries stray bytes as its X and Y origin.
            ASSERT_GE(bytes.size(), 12u);
            EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 8, bytes.begin() + 12),
                      std::vector<unsigned char>(4, 0));
            std::fill(written.begin() + 8, written.begin() + 12, static_cast<unsigned char>(0));
        }
        if (std::string(extension) == ".tif") BlankTiffDateTime(written, bytes);
        EXPECT_EQ(bytes, written);
    }
}

// The preview's bitmap is made without the library's writer for the common
// kinds of image; it must still be the library's file, byte for byte, padding,
// row order and all, also when the buffer held a larger bitmap before.
TEST_F(DevilEncodeTest, BitmapsOfEveryKindOfImageAreTheLibrarysOwn) {
    struct Made {
        ILuint width, height;
        ILubyte channels;
        ILenum format, type, origin;
    };
    const struct {
        const char* what;
        const char* file;  // else made in memory
        Made made;
    } cases[] = {
        {"DXT1", "DentonW-DevIL__Test-Images_DDS_DDS_dxt1.dds", {}},
        {"DXT3", "DentonW-DevIL__Test-Images_DDS_DDS_dxt3.dds", {}},
        {"DDS of a game", "rfuzzo-tes3-mods__Flin_icons_rf_flin_deck_20.dds", {}},
        {"TGA", "niftools-pyffi__tests_formats_tga_test.tga", {}},
        {"grey TGA", "DentonW-DevIL__Test-Images_TGA_grey.tga", {}},
        {"15-bit TGA", "DentonW-DevIL__Test-Images_TGA_rgb15rle.tga", {}},
        {"4-bit BMP", "DentonW-DevIL__Test-Images_BMP_rgb4.bmp", {}},
        {"RGBA, top row first", nullptr, {5, 3, 4, IL_RGBA, IL_UNSIGNED_BYTE, IL_ORIGIN_UPPER_LEFT}},
        {"RGBA, bottom row first", nullptr, {3, 4, 4, IL_RGBA, IL_UNSIGNED_BYTE, IL_ORIGIN_LOWER_LEFT}},
        {"RGBA, rows of whole steps and a rest",
         nullptr,
         {29, 3, 4, IL_RGBA, IL_UNSIGNED_BYTE, IL_ORIGIN_UPPER_LEFT}},
        {"RGB, padded rows", nullptr, {7, 3, 3, IL_RGB, IL_UNSIGNED_BYTE, IL_ORIGIN_UPPER_LEFT}},
        {"BGR, padded rows", nullptr, {5, 2, 3, IL_BGR, IL_UNSIGNED_BYTE, IL_ORIGIN_LOWER_LEFT}},
        {"BGRA", nullptr, {2, 5, 4, IL_BGRA, IL_UNSIGNED_BYTE, IL_ORIGIN_UPPER_LEFT}},
        {"RGB of 16-bit channels", nullptr, {3, 2, 3, IL_RGB, IL_UNSIGNED_SHORT, IL_ORIGIN_UPPER_LEFT}},
        {"luminance", nullptr, {6, 2, 1, IL_LUMINANCE, IL_UNSIGNED_BYTE, IL_ORIGIN_UPPER_LEFT}},
    };
    test::TempDir dir;
    std::vector<unsigned char> bytes;  // one buffer throughout, as the worker keeps it
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.file != nullptr) {
            ASSERT_TRUE(codec_.LoadImage(DataFile(c.file).string()));
        } else {
            ILuint image = 0;
            ilGenImages(1, &image);
            ilBindImage(image);
            const Made& m = c.made;
            std::vector<unsigned char> pixels(std::size_t{m.width} * m.height * m.channels * 2);
            for (std::size_t i = 0; i < pixels.size(); ++i)
                pixels[i] = static_cast<unsigned char>(i * 37 + 11);
            ASSERT_TRUE(ilTexImage(m.width, m.height, 1, m.channels, m.format, m.type, pixels.data()));
            ilRegisterOrigin(m.origin);
        }
        ASSERT_TRUE(codec_.EncodeImage(".bmp", bytes));
        const std::string file = dir.File("saved" + std::to_string(made++) + ".bmp");
        ASSERT_TRUE(ilSaveImage(file.c_str()));
        EXPECT_EQ(bytes, test::ReadBytes(file));
    }
}

TEST_F(DevilEncodeTest, ReadingAndEncodingAgainGivesTheSameFile) {
    const std::string texture = DataFile("niftools-pyffi__tests_formats_dds_test.dds").string();
    std::vector<unsigned char> first;
    ASSERT_TRUE(codec_.LoadImage(texture));
    ASSERT_TRUE(codec_.EncodeImage(".dds", first));
    for (int again = 0; again < 2; ++again) {
        std::vector<unsigned char> bytes;
        ASSERT_TRUE(codec_.LoadImage(texture));
        ASSERT_TRUE(codec_.EncodeImage(".dds", bytes));
        EXPECT_EQ(bytes, first);
    }
    // The texture keeps its mipmaps and gains nothing: as long as it came.
    EXPECT_EQ(first.size(), test::ReadBytes(texture).size());
}

TEST_F(DevilEncodeTest, ExtensionThatIsNoPlainNameIsRefused) {
    ASSERT_TRUE(codec_.LoadImage(DataFile("niftools-pyffi__tests_formats_dds_test.dds").string()));
    for (const char* extension : {"./../x.tif", ".t/if", ".ti\\f", "tif", ".tif\n"}) {
        SCOPED_TRACE(extension);
        std::vector<unsigned char> bytes;
        EXPECT_FALSE(codec_.EncodeImage(extension, bytes));
    }
}

}  // namespace
}  // namespace velmora
