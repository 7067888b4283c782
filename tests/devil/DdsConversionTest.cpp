// Conversions to and from DDS: the format and mipmaps of the file written, the
// files the game takes as they are, and every DDS kind the preview reads. The
// library itself is the decoder that reads the results back.
#include <IL/il.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "files/codec/Picture.h"
#include "files/codec/Writers.h"
#include "files/devil/DevilCodec.h"
#include "support/TempDir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using codec::DdsFormat;
using codec::FullMipCount;
using codec::IsGameReadyDds;

// A picture of 8-bit RGBA pixels, top row first.
struct RgbaPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<unsigned char> pixels;
};

// The picture as a DDS file of the program's compressor.
bool EncodeDds(const RgbaPicture& rgba, DdsFormat format, bool mipmaps, std::vector<unsigned char>& file) {
    codec::Picture picture{rgba.width, rgba.height, codec::PixelLayout::Bgra, rgba.pixels, {}, false};
    for (std::size_t i = 0; i + 3 < picture.pixels.size(); i += 4)
        std::swap(picture.pixels[i], picture.pixels[i + 2]);
    return codec::WriteDds(picture, format, file, mipmaps);
}

// The next mip level of an uncompressed fixture: each pixel the plain mean of the 2 by 2 it covers.
RgbaPicture HalfSize(const RgbaPicture& picture) {
    RgbaPicture half{
        std::max<std::uint32_t>(1, picture.width / 2), std::max<std::uint32_t>(1, picture.height / 2), {}};
    half.pixels.resize(std::size_t{half.width} * half.height * 4);
    for (std::uint32_t y = 0; y < half.height; ++y) {
        for (std::uint32_t x = 0; x < half.width; ++x) {
            for (std::size_t c = 0; c < 4; ++c) {
                unsigned sum = 0;
                for (std::uint32_t dy = 0; dy < 2; ++dy) {
                    for (std::uint32_t dx = 0; dx < 2; ++dx) {
                        const std::uint32_t sx = std::min(2 * x + dx, picture.width - 1);
                        const std::uint32_t sy = std::min(2 * y + dy, picture.height - 1);
                        sum += picture.pixels[(std::size_t{sy} * picture.width + sx) * 4 + c];
                    }
                }
                half.pixels[(std::size_t{y} * half.width + x) * 4 + c] =
                    static_cast<unsigned char>((sum + 2) / 4);
            }
        }
    }
    return half;
}

std::uint32_t FourCc(const char* text) {
    std::uint32_t value = 0;
    std::memcpy(&value, text, 4);
    return value;
}

std::uint32_t Read32(const std::vector<unsigned char>& bytes, std::size_t at) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

void Put32(std::vector<unsigned char>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// What a DDS file's header says.
struct DdsInfo {
    std::uint32_t width = 0, height = 0, levels = 0, fourCc = 0;
};

DdsInfo ReadDdsInfo(const std::vector<unsigned char>& bytes) {
    DdsInfo info;
    if (bytes.size() < 128 || std::memcmp(bytes.data(), "DDS ", 4) != 0) return info;
    info.height = Read32(bytes, 12);
    info.width = Read32(bytes, 16);
    info.levels = (Read32(bytes, 8) & 0x20000) != 0 ? std::max<std::uint32_t>(1, Read32(bytes, 28)) : 1;
    info.fourCc = (Read32(bytes, 80) & 0x4) != 0 ? Read32(bytes, 84) : 0;
    return info;
}

// The library's current image (the codec's) as RGBA, top row first.
RgbaPicture CurrentPixels() {
    RgbaPicture picture;
    picture.width = static_cast<std::uint32_t>(ilGetInteger(IL_IMAGE_WIDTH));
    picture.height = static_cast<std::uint32_t>(ilGetInteger(IL_IMAGE_HEIGHT));
    picture.pixels.resize(std::size_t{picture.width} * picture.height * 4);
    ilCopyPixels(0, 0, 0, picture.width, picture.height, 1, IL_RGBA, IL_UNSIGNED_BYTE, picture.pixels.data());
    if (ilGetInteger(IL_IMAGE_ORIGIN) == IL_ORIGIN_LOWER_LEFT) {
        const std::size_t row = std::size_t{picture.width} * 4;
        std::vector<unsigned char> flipped(picture.pixels.size());
        for (std::size_t y = 0; y < picture.height; ++y) {
            std::memcpy(flipped.data() + y * row, picture.pixels.data() + (picture.height - 1 - y) * row,
                        row);
        }
        picture.pixels.swap(flipped);
    }
    return picture;
}

std::set<int> AlphaLevels(const RgbaPicture& picture) {
    std::set<int> levels;
    for (std::size_t i = 3; i < picture.pixels.size(); i += 4) levels.insert(picture.pixels[i]);
    return levels;
}

// How far a decoded picture is from its source: the root mean square error of the
// colours (where the source is visible), the largest and the mean alpha error.
struct Difference {
    double colourRms = 0;
    int alphaMax = 0;
    double alphaMean = 0;
};

Difference Compare(const RgbaPicture& source, const RgbaPicture& decoded) {
    Difference d;
    double colourSum = 0, alphaSum = 0;
    std::size_t colours = 0;
    for (std::size_t i = 0; i + 3 < source.pixels.size(); i += 4) {
        if (source.pixels[i + 3] != 0) {
            for (std::size_t c = 0; c < 3; ++c) {
                const double e = source.pixels[i + c] - decoded.pixels[i + c];
                colourSum += e * e;
                ++colours;
            }
        }
        const int a = std::abs(source.pixels[i + 3] - decoded.pixels[i + 3]);
        d.alphaMax = std::max(d.alphaMax, a);
        alphaSum += a;
    }
    d.colourRms = colours > 0 ? std::sqrt(colourSum / static_cast<double>(colours)) : 0;
    d.alphaMean = alphaSum / static_cast<double>(source.pixels.size() / 4);
    return d;
}

enum class Alpha { Opaque, OnOff, Smooth };

// A picture with smooth colour gradients, a few hard edges, and alpha of the kind asked.
RgbaPicture TestPicture(std::uint32_t width, std::uint32_t height, Alpha alpha) {
    RgbaPicture picture{width, height, std::vector<unsigned char>(std::size_t{width} * height * 4)};
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            unsigned char* p = &picture.pixels[(std::size_t{y} * width + x) * 4];
            p[0] = static_cast<unsigned char>(x * 255 / std::max<std::uint32_t>(1, width - 1));
            p[1] = static_cast<unsigned char>(y * 255 / std::max<std::uint32_t>(1, height - 1));
            p[2] = static_cast<unsigned char>((x / 8 + y / 8) % 2 == 0 ? 200 : 40);
            p[3] = alpha == Alpha::Opaque  ? 255
                   : alpha == Alpha::OnOff ? ((x + y) % 16 < 10 ? 255 : 0)
                                           : static_cast<unsigned char>((x + y) * 255 / (width + height - 2));
        }
    }
    return picture;
}

// An uncompressed DDS file of the picture in the layout of those masks (R, G, B,
// A; an alpha mask of 0 for none), with or without its mipmaps.
std::vector<unsigned char> UncompressedDds(const RgbaPicture& picture, std::uint32_t bits,
                                           const std::uint32_t (&masks)[4], bool mipmaps) {
    const std::uint32_t levels = mipmaps ? FullMipCount(picture.width, picture.height) : 1;
    std::vector<unsigned char> file;
    Put32(file, FourCc("DDS "));
    Put32(file, 124);
    Put32(file, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000 | (mipmaps ? 0x20000 : 0));
    Put32(file, picture.height);
    Put32(file, picture.width);
    Put32(file, picture.width * bits / 8);
    Put32(file, 0);
    Put32(file, mipmaps ? levels : 0);
    for (int i = 0; i < 11; ++i) Put32(file, 0);
    Put32(file, 32);
    Put32(file, 0x40 | (masks[3] != 0 ? 0x1 : 0));
    Put32(file, 0);
    Put32(file, bits);
    for (const std::uint32_t mask : masks) Put32(file, mask);
    Put32(file, 0x1000 | (mipmaps ? 0x400008 : 0));
    for (int i = 0; i < 4; ++i) Put32(file, 0);
    RgbaPicture level = picture;
    for (std::uint32_t l = 0; l < levels; ++l) {
        if (l > 0) level = HalfSize(level);
        for (std::size_t i = 0; i < level.pixels.size(); i += 4) {
            std::uint32_t value = 0;
            for (std::size_t c = 0; c < 4; ++c) {
                if (masks[c] == 0) continue;
                const int shift = std::countr_zero(masks[c]);
                const std::uint32_t top = masks[c] >> shift;
                value |= ((level.pixels[i + c] * top + 127) / 255) << shift;
            }
            for (std::uint32_t b = 0; b < bits / 8; ++b)
                file.push_back(static_cast<unsigned char>(value >> (8 * b)));
        }
    }
    return file;
}

std::vector<unsigned char> Tga(const RgbaPicture& picture, bool withAlpha) {
    std::vector<unsigned char> tga(18, 0);
    tga[2] = 2;
    tga[12] = static_cast<unsigned char>(picture.width);
    tga[13] = static_cast<unsigned char>(picture.width >> 8);
    tga[14] = static_cast<unsigned char>(picture.height);
    tga[15] = static_cast<unsigned char>(picture.height >> 8);
    tga[16] = withAlpha ? 32 : 24;
    tga[17] = static_cast<unsigned char>(0x20 | (withAlpha ? 8 : 0));  // top row first
    for (std::size_t i = 0; i < picture.pixels.size(); i += 4) {
        const unsigned char* p = &picture.pixels[i];
        tga.insert(tga.end(), {p[2], p[1], p[0]});
        if (withAlpha) tga.push_back(p[3]);
    }
    return tga;
}

class DdsConversionTest : public ::testing::Test {
  protected:
    void SetUp() override { codec_.Init(); }

    // Reads a file's bytes back through the library; the picture, or none.
    RgbaPicture ReadBack(const std::string& name, const std::vector<unsigned char>& bytes) {
        if (!codec_.LoadImageBytes(name, bytes)) return {};
        return CurrentPixels();
    }

    DevilCodec codec_;
};

// The library reports its writers' byte count through a one-byte boolean, so a
// file of a multiple of 256 bytes came back as a failed conversion, though it
// was written whole: a 16 by 16 DXT1 is 128 bytes of header and 128 of blocks;
// 448 of the 4096 sizes up to 64 by 64 hit it for DDS, and a few for TGA.
TEST_F(DdsConversionTest, AFileWrittenWholeIsAConversionThatWorked) {
    const struct {
        std::uint32_t width, height;
        const char* extension;
    } cases[] = {{16, 16, ".dds"}, {16, 16, ".DDS"}, {9, 46, ".tga"}, {18, 23, ".tga"}, {39, 50, ".tga"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << c.extension);
        const RgbaPicture source = TestPicture(c.width, c.height, Alpha::Opaque);
        ASSERT_TRUE(codec_.LoadImageBytes("source.tga", Tga(source, false)));
        std::vector<unsigned char> bytes;
        if (!codec_.EncodeImage(c.extension, bytes)) {
            ADD_FAILURE() << "reported as failed";
            continue;
        }
        const RgbaPicture back = ReadBack(std::string("back") + c.extension, bytes);
        ASSERT_EQ(back.width, c.width);
        ASSERT_EQ(back.height, c.height);
        const Difference d = Compare(source, back);
        if (std::string(c.extension) == ".tga") {
            EXPECT_EQ(bytes.size() % 256, 0u);  // the case still is one the library misreports
            EXPECT_EQ(d.colourRms, 0);
        } else {
            EXPECT_LT(d.colourRms, 16);  // steep gradients and edges in every block of so small a picture
        }
    }
}

// The format is chosen from the picture's alpha, and the full chain of mipmaps is
// written: a texture that loses its alpha or its mipmaps is a damaged texture.
TEST_F(DdsConversionTest, TheFormatKeepsTheAlphaAndTheChainOfMipmapsIsWhole) {
    const struct {
        const char* what;
        Alpha alpha;
        std::uint32_t width, height;
        const char* fourCc;
        bool withAlpha;  // a 32-bit TGA, else 24
    } cases[] = {
        {"opaque", Alpha::Opaque, 64, 64, "DXT1", false},
        {"opaque, 32-bit", Alpha::Opaque, 64, 32, "DXT1", true},
        {"alpha on or off", Alpha::OnOff, 48, 64, "DXT1", true},
        {"alpha of many levels", Alpha::Smooth, 128, 68, "DXT5", true},
        {"odd size", Alpha::Smooth, 37, 5, "DXT5", true},
        {"one pixel", Alpha::Opaque, 1, 1, "DXT1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RgbaPicture source = TestPicture(c.width, c.height, c.alpha);
        ASSERT_TRUE(codec_.LoadImageBytes("source.tga", Tga(source, c.withAlpha)));
        std::vector<unsigned char> bytes;
        ASSERT_TRUE(codec_.EncodeImage(".dds", bytes));
        const DdsInfo info = ReadDdsInfo(bytes);
        EXPECT_EQ(info.fourCc, FourCc(c.fourCc));
        EXPECT_EQ(info.levels, FullMipCount(c.width, c.height));
        EXPECT_TRUE(IsGameReadyDds(bytes));
        const RgbaPicture back = ReadBack("back.dds", bytes);
        ASSERT_EQ(back.width, c.width);
        ASSERT_EQ(back.height, c.height);
        EXPECT_EQ(ilGetInteger(IL_NUM_MIPMAPS) + 1, static_cast<ILint>(info.levels));
        const Difference d = Compare(source, back);
        EXPECT_LT(d.colourRms, 10);
        if (c.alpha == Alpha::Smooth) {
            EXPECT_LE(d.alphaMax, 12);
            EXPECT_GE(AlphaLevels(back).size(), std::min<std::size_t>(AlphaLevels(source).size(), 64));
        } else {
            EXPECT_EQ(AlphaLevels(back), AlphaLevels(source));
            EXPECT_EQ(d.alphaMax, 0);
        }
    }
}

struct DdsKind {
    const char* what;
    std::uint32_t bits;  // 0: block-compressed
    std::uint32_t masks[4];
    DdsFormat compression;
    int tolerance;  // how far the library's decoding of it may lie from the picture
};

const DdsKind kGameKinds[] = {
    {"DXT1", 0, {}, DdsFormat::Dxt1, 0},
    {"DXT3", 0, {}, DdsFormat::Dxt3, 0},
    {"DXT5", 0, {}, DdsFormat::Dxt5, 0},
    {"A8R8G8B8", 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {}, 0},
    {"X8R8G8B8", 32, {0xFF0000, 0xFF00, 0xFF, 0}, {}, 0},
    {"R8G8B8", 24, {0xFF0000, 0xFF00, 0xFF, 0}, {}, 0},
    {"A1R5G5B5", 16, {0x7C00, 0x3E0, 0x1F, 0x8000}, {}, 0},
    {"X1R5G5B5", 16, {0x7C00, 0x3E0, 0x1F, 0}, {}, 0},
    {"A4R4G4B4", 16, {0xF00, 0xF0, 0xF, 0xF000}, {}, 0},
    {"R5G6B5", 16, {0xF800, 0x7E0, 0x1F, 0}, {}, 0},
};

std::vector<unsigned char> MakeDds(const DdsKind& kind, const RgbaPicture& picture, bool mipmaps) {
    if (kind.bits != 0) return UncompressedDds(picture, kind.bits, kind.masks, mipmaps);
    std::vector<unsigned char> file;
    EXPECT_TRUE(EncodeDds(picture, kind.compression, mipmaps, file));
    return file;
}

// Every DDS kind that the game reads is read for the preview, converts to other
// formats, and is its own ".dds": the same bytes, from a file or from an archive.
TEST_F(DdsConversionTest, EveryDdsKindOfTheGameConvertsAndStaysItselfAsDds) {
    test::TempDir dir;
    const RgbaPicture picture = TestPicture(32, 24, Alpha::Smooth);
    for (const DdsKind& kind : kGameKinds) {
        for (const bool mipmaps : {false, true}) {
            SCOPED_TRACE(::testing::Message() << kind.what << (mipmaps ? " with mipmaps" : " alone"));
            const std::vector<unsigned char> file = MakeDds(kind, picture, mipmaps);
            ASSERT_TRUE(IsGameReadyDds(file));
            ASSERT_TRUE(codec_.LoadImageBytes("texture.dds", file));
            const RgbaPicture shown = CurrentPixels();
            ASSERT_EQ(shown.width, picture.width);
            std::vector<unsigned char> bytes;
            EXPECT_TRUE(codec_.EncodeImage(".dds", bytes));
            EXPECT_TRUE(bytes == file);
            for (const char* extension : {".bmp", ".tga", ".png"}) {
                SCOPED_TRACE(extension);
                ASSERT_TRUE(codec_.EncodeImage(extension, bytes));
                const RgbaPicture back = ReadBack(std::string("back") + extension, bytes);
                ASSERT_EQ(back.width, picture.width);
                ASSERT_EQ(back.height, picture.height);
                // The bitmap keeps no alpha; the others keep every pixel.
                const Difference d = Compare(shown, back);
                EXPECT_EQ(d.colourRms, 0);
                if (std::string(extension) != ".bmp") {
                    EXPECT_EQ(d.alphaMax, 0);
                }
                ASSERT_TRUE(codec_.LoadImageBytes("texture.dds", file));
            }
            // Read from a file, as a loose texture is.
            const fs::path loose = dir.Path() / (std::string(kind.what) + (mipmaps ? "-mips" : "") + ".dds");
            test::WriteBytes(loose, file);
            ASSERT_TRUE(codec_.LoadImage(loose.string()));
            ASSERT_TRUE(codec_.EncodeImage(".dds", bytes));
            EXPECT_TRUE(bytes == file);
        }
    }
}

// A DDS file that the game does not take as it is, or that is not whole, is not
// copied: it is read and compressed afresh (where the library reads it at all).
TEST(DdsFileTest, OnlyWholePlainTexturesOfTheGamesKindsAreTakenAsTheyAre) {
    const RgbaPicture picture = TestPicture(16, 8, Alpha::OnOff);
    std::vector<unsigned char> dxt1;
    ASSERT_TRUE(EncodeDds(picture, DdsFormat::Dxt1, true, dxt1));
    const std::uint32_t abgr[4] = {0xFF, 0xFF00, 0xFF0000, 0xFF000000};
    const auto changed = [&](std::size_t at, std::uint32_t value) {
        std::vector<unsigned char> file = dxt1;
        std::memcpy(file.data() + at, &value, 4);
        return file;
    };
    const struct {
        const char* what;
        std::vector<unsigned char> file;
        bool ready;
    } cases[] = {
        {"DXT1 with its mipmaps", dxt1, true},
        {"its last mipmap cut short", std::vector<unsigned char>(dxt1.begin(), dxt1.end() - 1), false},
        {"more mipmaps claimed than its size has", changed(28, 6), false},
        {"a cube map", changed(112, 0x200 | 0xFC00), false},
        {"a volume", changed(112, 0x200000), false},
        {"DX10 header", changed(84, FourCc("DX10")), false},
        {"DXT2 (alpha multiplied in)", changed(84, FourCc("DXT2")), false},
        {"no width", changed(16, 0), false},
        {"header of another size", changed(4, 128), false},
        {"A8B8G8R8", UncompressedDds(picture, 32, abgr, false), false},
        {"header only", std::vector<unsigned char>(dxt1.begin(), dxt1.begin() + 128), false},
        {"not a DDS file", std::vector<unsigned char>(200, 'x'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(IsGameReadyDds(c.file), c.ready);
    }
}

TEST_F(DdsConversionTest, ADdsOfAnotherKindIsCompressedAfresh) {
    const RgbaPicture picture = TestPicture(16, 8, Alpha::Smooth);
    const std::uint32_t abgr[4] = {0xFF, 0xFF00, 0xFF0000, 0xFF000000};
    const std::vector<unsigned char> file = UncompressedDds(picture, 32, abgr, false);
    ASSERT_TRUE(codec_.LoadImageBytes("texture.dds", file));
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(codec_.EncodeImage(".dds", bytes));
    EXPECT_EQ(ReadDdsInfo(bytes).fourCc, FourCc("DXT5"));
    EXPECT_EQ(ReadDdsInfo(bytes).levels, FullMipCount(16, 8));
}

// Every texture of the corpus that the library reads, converted to ".dds" and read
// back: a DDS file of the game's kinds is itself; any other keeps its alpha levels
// (on/off exactly, more levels within what DXT5 allows), gets the whole chain of
// mipmaps, and its colours within what DXT allows.
TEST_F(DdsConversionTest, EveryCorpusTextureConvertsWithItsAlphaAndMipmaps) {
    const fs::path corpus = VELMORA_CORPUS_TEX_DIR;
    if (!fs::is_directory(corpus)) {
        const char* ci = std::getenv("CI");
        if (ci != nullptr && std::string(ci) == "true") FAIL() << "corpus not found at " << corpus;
        GTEST_SKIP() << "corpus not found at " << corpus;
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(corpus)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    int converted = 0, copied = 0;
    for (const fs::path& file : files) {
        const std::string name = file.filename().string();
        SCOPED_TRACE(name);
        if (!codec_.LoadImage(file.string())) continue;  // two that the library's Debian build does not read
        const RgbaPicture source = CurrentPixels();
        std::vector<unsigned char> bytes;
        // What the preview shows converts to the other formats too (luminance
        // with alpha, which the TGA writer refuses, included).
        for (const char* extension : {".tga", ".bmp"}) {
            EXPECT_TRUE(codec_.EncodeImage(extension, bytes)) << extension;
            ASSERT_TRUE(codec_.LoadImage(file.string()));
        }
        ASSERT_TRUE(codec_.EncodeImage(".dds", bytes));
        const std::vector<unsigned char> original = test::ReadBytes(file);
        if (IsGameReadyDds(original)) {
            EXPECT_TRUE(bytes == original);
            ++copied;
            continue;
        }
        ++converted;
        const DdsInfo info = ReadDdsInfo(bytes);
        const std::set<int> levels = AlphaLevels(source);
        const bool onOff =
            std::all_of(levels.begin(), levels.end(), [](int a) { return a == 0 || a == 255; });
        EXPECT_EQ(info.fourCc, FourCc(onOff ? "DXT1" : "DXT5"));
        EXPECT_EQ(info.width, source.width);
        EXPECT_EQ(info.levels, FullMipCount(source.width, source.height));
        const RgbaPicture back = ReadBack("back.dds", bytes);
        ASSERT_EQ(back.width, source.width);
        ASSERT_EQ(back.height, source.height);
        EXPECT_EQ(ilGetInteger(IL_NUM_MIPMAPS) + 1, static_cast<ILint>(info.levels));
        const Difference d = Compare(source, back);
        const std::set<int> backLevels = AlphaLevels(back);
        std::cout << "  " << name << ": " << source.width << "x" << source.height << ", alpha levels "
                  << levels.size() << " -> " << backLevels.size() << ", " << (onOff ? "DXT1" : "DXT5") << ", "
                  << info.levels << " mip levels, colour RMS " << d.colourRms << ", alpha error max "
                  << d.alphaMax << " mean " << d.alphaMean << "\n";
        EXPECT_LT(d.colourRms, 12);
        if (onOff) {
            EXPECT_EQ(backLevels, levels);
            EXPECT_EQ(d.alphaMax, 0);
        } else {
            EXPECT_LE(d.alphaMax, 24);
            EXPECT_LT(d.alphaMean, 3);
            EXPECT_GE(backLevels.size(), std::min<std::size_t>(levels.size() / 2, 64));
        }
    }
    std::cout << "  " << converted << " converted, " << copied << " DDS files taken as they are\n";
    EXPECT_GT(converted, 10);
    EXPECT_GT(copied, 5);
}

}  // namespace
}  // namespace velmora
