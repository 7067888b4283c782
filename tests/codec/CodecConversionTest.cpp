// What both codecs share: the one DXT compressor (its alpha blocks and its
// mipmaps) and the game-ready DDS file that converts to ".dds" as itself. The
// same tests run on Linux and, in the Windows stage, under Wine.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/codec/Readers.h"
#include "files/codec/TextureCodec.h"
#include "files/codec/Writers.h"
#include "support/TempDir.h"

namespace velmora::codec {
namespace {

using Bytes = std::vector<std::uint8_t>;

void Put32(Bytes& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Colour gradients with alpha of many levels.
Picture Smooth(std::uint32_t width, std::uint32_t height) {
    Picture picture;
    EXPECT_TRUE(Allocate(picture, width, height, PixelLayout::Bgra));
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* p = picture.pixels.data() + (std::size_t{y} * width + x) * 4;
            p[0] = static_cast<std::uint8_t>(x * 255 / width);
            p[1] = static_cast<std::uint8_t>(y * 255 / height);
            p[2] = static_cast<std::uint8_t>((x / 4 + y / 4) % 2 == 0 ? 200 : 40);
            p[3] = static_cast<std::uint8_t>((x + y) * 255 / (width + height));
        }
    }
    return picture;
}

// An uncompressed DDS file of the picture's first level in the layout of those
// masks (R, G, B, A; an alpha mask of 0 for none), with the chain of mipmaps
// claimed and present where asked (their pixels need not be the picture's).
Bytes ByMasks(const Picture& picture, std::uint32_t bits, const std::uint32_t (&masks)[4], bool mipmaps) {
    const std::uint32_t levels = mipmaps ? FullMipCount(picture.width, picture.height) : 1;
    Bytes file = {'D', 'D', 'S', ' '};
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
    const Bytes bgra = ToBgra(picture);
    for (std::uint32_t level = 0; level < levels; ++level) {
        const std::size_t count = std::size_t{std::max<std::uint32_t>(1, picture.width >> level)} *
                                  std::max<std::uint32_t>(1, picture.height >> level);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* p = &bgra[i * 4];
            const std::uint8_t rgba[4] = {p[2], p[1], p[0], p[3]};
            std::uint32_t value = 0;
            for (std::size_t c = 0; c < 4; ++c) {
                if (masks[c] == 0) continue;
                const int shift = std::countr_zero(masks[c]);
                value |= ((rgba[c] * (masks[c] >> shift) + 127) / 255) << shift;
            }
            for (std::uint32_t b = 0; b < bits / 8; ++b)
                file.push_back(static_cast<std::uint8_t>(value >> (8 * b)));
        }
    }
    return file;
}

// A texture that the game takes as it is converts to ".dds" as that very file,
// whether it was read from a file or from an archive's bytes: no second lossy
// encoding, as the DevIL codec on Linux gives it (DdsConversionTest there).
TEST(CodecConversionTest, AGameReadyDdsConvertsToDdsAsItself) {
    const test::TempDir dir;
    const Picture picture = Smooth(32, 24);
    const struct {
        const char* what;
        DdsFormat compressed;  // where bits is 0
        std::uint32_t bits;
        std::uint32_t masks[4];
    } kinds[] = {
        {"DXT1", DdsFormat::Dxt1, 0, {}},
        {"DXT3", DdsFormat::Dxt3, 0, {}},
        {"DXT5", DdsFormat::Dxt5, 0, {}},
        {"A8R8G8B8", {}, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
        {"X8R8G8B8", {}, 32, {0xFF0000, 0xFF00, 0xFF, 0}},
        {"R8G8B8", {}, 24, {0xFF0000, 0xFF00, 0xFF, 0}},
        {"A1R5G5B5", {}, 16, {0x7C00, 0x3E0, 0x1F, 0x8000}},
        {"X1R5G5B5", {}, 16, {0x7C00, 0x3E0, 0x1F, 0}},
        {"A4R4G4B4", {}, 16, {0xF00, 0xF0, 0xF, 0xF000}},
        {"R5G6B5", {}, 16, {0xF800, 0x7E0, 0x1F, 0}},
    };
    for (const auto& kind : kinds) {
        for (const bool mipmaps : {false, true}) {
            SCOPED_TRACE(::testing::Message() << kind.what << (mipmaps ? " with mipmaps" : " alone"));
            Bytes file;
            if (kind.bits == 0) {
                ASSERT_TRUE(WriteDds(picture, kind.compressed, file, mipmaps));
            } else {
                file = ByMasks(picture, kind.bits, kind.masks, mipmaps);
            }
            ASSERT_TRUE(IsGameReadyDds(file));
            const std::string path = dir.File(std::string(kind.what) + (mipmaps ? "-mips" : "") + ".dds");
            test::WriteBytes(path, file);
            TextureCodec codec;
            Bytes bytes;
            ASSERT_TRUE(codec.LoadImage(path));
            ASSERT_TRUE(codec.EncodeImage(".dds", bytes));
            EXPECT_TRUE(bytes == file) << "from the file";
            ASSERT_TRUE(codec.LoadImageBytes("textures\\tx_a.dds", file));
            ASSERT_TRUE(codec.EncodeImage(".DDS", bytes));
            EXPECT_TRUE(bytes == file) << "from an archive";
            // The other formats are the picture, not the file.
            ASSERT_TRUE(codec.EncodeImage(".tga", bytes));
            EXPECT_EQ(std::memcmp(bytes.data(), "DDS ", 4) == 0, false);
            // A texture read after it has no file of its own to give: its own picture.
            ASSERT_TRUE(codec.LoadImageBytes("tx_b.tga", [&] {
                Bytes tga;
                EXPECT_TRUE(WriteTga(Smooth(8, 4), tga));
                return tga;
            }()));
            ASSERT_TRUE(codec.EncodeImage(".dds", bytes));
            EXPECT_EQ(Get32(bytes.data() + 16), 8u);
            EXPECT_EQ(std::memcmp(bytes.data() + 84, "DXT5", 4), 0);
        }
    }
}

// A DDS file that the game does not take as it is (here A8B8G8R8, and a DXT1 cut
// short of its last mipmap) is read and compressed afresh, with its full chain.
TEST(CodecConversionTest, ADdsOfAnotherKindIsCompressedAfresh) {
    const Picture picture = Smooth(16, 8);
    Bytes dxt1;
    ASSERT_TRUE(WriteDds(picture, DdsFormat::Dxt1, dxt1));
    const Bytes cases[] = {ByMasks(picture, 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, false),
                           Bytes(dxt1.begin(), dxt1.end() - 1)};
    for (const Bytes& file : cases) {
        ASSERT_FALSE(IsGameReadyDds(file));
        TextureCodec codec;
        ASSERT_TRUE(codec.LoadImageBytes("tx.dds", file));
        Bytes bytes;
        ASSERT_TRUE(codec.EncodeImage(".dds", bytes));
        EXPECT_FALSE(bytes == file);
        EXPECT_TRUE(IsGameReadyDds(bytes));
        EXPECT_EQ(Get32(bytes.data() + 28), FullMipCount(16, 8));
    }
}

// A DXT5 block with transparent, opaque and a few middle levels of alpha: the
// six-level form of the block (0 and 255 of its own, six levels between the
// middle values) keeps them within a level or two, where eight levels spread from
// 0 to 255 are 36 apart and lose up to 18.
TEST(CodecConversionTest, Dxt5AlphaKeepsMiddleLevelsBesideTransparentAndOpaque) {
    const std::uint8_t alphas[16] = {0, 0, 255, 255, 100, 104, 108, 112, 116, 120, 0, 255, 100, 120, 110, 0};
    std::uint8_t pixels[64] = {};
    for (int i = 0; i < 16; ++i) pixels[i * 4 + 3] = alphas[i];
    std::uint8_t block[8], decoded[64] = {};
    CompressAlphaBlock(pixels, block);
    DecodeInterpolatedAlphaBlock(block, decoded);
    int worst = 0;
    for (int i = 0; i < 16; ++i) worst = std::max(worst, std::abs(decoded[i * 4 + 3] - alphas[i]));
    EXPECT_LE(worst, 2);
    // Only two levels: both exactly.
    for (int i = 0; i < 16; ++i) pixels[i * 4 + 3] = i % 3 == 0 ? 0 : 255;
    CompressAlphaBlock(pixels, block);
    DecodeInterpolatedAlphaBlock(block, decoded);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(decoded[i * 4 + 3], pixels[i * 4 + 3]) << i;
}

// A mipmap's colour comes from the visible pixels it covers: an opaque red pixel
// among transparent green ones stays red, not a green-brown that shows as a
// fringe around every cut-out when the texture is seen from afar.
TEST(CodecConversionTest, MipmapColoursAreWeightedByAlpha) {
    Picture picture;
    ASSERT_TRUE(Allocate(picture, 2, 2, PixelLayout::Bgra));
    const std::uint8_t pixels[16] = {0, 0, 255, 255, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0};
    std::memcpy(picture.pixels.data(), pixels, 16);
    Bytes file;
    ASSERT_TRUE(WriteDds(picture, DdsFormat::Argb8888, file));
    ASSERT_EQ(file.size(), 128u + 16 + 4);
    const std::uint8_t* level1 = file.data() + 128 + 16;
    EXPECT_EQ(level1[0], 0);    // blue
    EXPECT_EQ(level1[1], 0);    // green
    EXPECT_EQ(level1[2], 255);  // red
    EXPECT_EQ(level1[3], 64);   // alpha: the mean
    // Where nothing is visible, the plain mean.
    for (std::size_t i = 0; i < 4; ++i) picture.pixels[i * 4 + 3] = 0;
    ASSERT_TRUE(WriteDds(picture, DdsFormat::Argb8888, file));
    EXPECT_EQ(file[128 + 16 + 1], 191);
    EXPECT_EQ(file[128 + 16 + 2], 64);
}

}  // namespace
}  // namespace velmora::codec
