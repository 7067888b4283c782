/*
 * Checks the codec's block decoders, file readers, format choice, writers and TextureCodec against
 * files that the tests mostly build byte by byte, so that the expected pixels can be worked out by
 * hand. Small builders make the DDS, Targa and BMP bytes, a reader turns them into a Picture, and
 * PixelsOf brings whatever layout came out to one blue, green, red, alpha form for comparison. The
 * writer tests go the other way and read their own output back. Many tests then shorten or falsify
 * the same bytes and expect a refusal. The TextureCodec tests also reuse one codec over several
 * loads, because it keeps a current picture between calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/codec/Readers.h"
#include "files/codec/TextureCodec.h"
#include "files/codec/Writers.h"
#include "platform/SystemImaging.h"
#include "support/TempDir.h"

namespace velmora::codec {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The value's bytes, little-endian; bytes past its fourth are zero.
void Put(Bytes& out, std::uint32_t value, int count) {
    // The check on i keeps the shift below 32, since shifting a 32-bit value by its width or more
    // is undefined. Bmp relies on it to write twelve zero bytes with one call.
    for (int i = 0; i < count; ++i) out.push_back(i < 4 ? static_cast<std::uint8_t>(value >> (8 * i)) : 0);
}

// A DDS header for a picture of that size and pixel format.
Bytes DdsHeader(std::uint32_t width, std::uint32_t height, std::uint32_t flags, const char* fourCc,
                std::uint32_t bits = 0, std::uint32_t r = 0, std::uint32_t g = 0, std::uint32_t b = 0,
                std::uint32_t a = 0) {
    // The result is always 128 bytes, the four of the magic and 124 of header, so the pixel data
    // that a test appends starts at offset 128.
    Bytes out = {'D', 'D', 'S', ' '};
    Put(out, 124, 4);
    // These flags announce just the capabilities, height, width and pixel format. The pitch and
    // the mipmap count are not announced, which agrees with the zeros written for them below.
    Put(out, 0x1007, 4);
    Put(out, height, 4);
    Put(out, width, 4);
    for (int i = 0; i < 14; ++i) Put(out, 0, 4);  // pitch, depth, mipmaps, reserved
    Put(out, 32, 4);
    Put(out, flags, 4);
    // Both branches write four bytes. Leaving the code out for uncompressed formats would move the
    // bit count and the masks to wrong offsets.
    if (fourCc != nullptr) {
        out.insert(out.end(), fourCc, fourCc + 4);
    } else {
        Put(out, 0, 4);
    }
    for (const std::uint32_t v : {bits, r, g, b, a}) Put(out, v, 4);
    Put(out, 0x1000, 4);
    for (int i = 0; i < 4; ++i) Put(out, 0, 4);
    return out;
}

// The channels are ints so that they print as numbers, where std::uint8_t would stream as
// characters. The defaulted comparison is what EXPECT_EQ uses on whole pixels and on vectors of
// them.
struct Bgra {
    int b, g, r, a;
    bool operator==(const Bgra&) const = default;
};

// GoogleTest finds this operator through the type's namespace and uses it in failure messages,
// which would otherwise show a pixel as raw bytes.
std::ostream& operator<<(std::ostream& out, const Bgra& c) {
    return out << "(b " << c.b << ", g " << c.g << ", r " << c.r << ", a " << c.a << ")";
}

// Goes through ToBgra, so indexed, grey and colour pictures compare alike. Pixels come out top row
// first, and the pixel at x, y is element y * width + x.
std::vector<Bgra> PixelsOf(const Picture& picture) {
    const Bytes bgra = ToBgra(picture);
    std::vector<Bgra> out;
    for (std::size_t i = 0; i < bgra.size(); i += 4)
        out.push_back({bgra[i], bgra[i + 1], bgra[i + 2], bgra[i + 3]});
    return out;
}

// DXT1 has one bit of alpha in blocks whose first colour is not greater than the
// second: three colours there, and index 3 (only) transparent black.
TEST(DxtDecodeTest, ColourBlocksFollowTheOneBitAlphaRule) {
    // The expected array holds the colour for index 0 to 3, in that order, as blue, green, red,
    // alpha.
    struct Case {
        const char* name;
        std::uint16_t c0, c1;
        bool punchThrough;
        Bgra expected[4];
    };
    // Between white and black the four-colour form gives (2 * 255 + 0) / 3 = 170 and 85. In the
    // three-colour form, index 2 is the mean of the ends, 255 / 2 = 127 when cut to a whole
    // number, and index 3 is transparent. The last case has the same ends as the one before it but
    // with punchThrough off, so the order of the ends no longer matters and the blues are 85 and
    // 170.
    const Case cases[] = {
        {"four colours: first greater",
         0xFFFF,
         0x0000,
         true,
         {{255, 255, 255, 255}, {0, 0, 0, 255}, {170, 170, 170, 255}, {85, 85, 85, 255}}},
        {"three colours: equal ends",
         0xF800,
         0xF800,
         true,
         {{0, 0, 255, 255}, {0, 0, 255, 255}, {0, 0, 255, 255}, {0, 0, 0, 0}}},
        {"three colours: first smaller",
         0x0000,
         0x001F,
         true,
         {{0, 0, 0, 255}, {255, 0, 0, 255}, {127, 0, 0, 255}, {0, 0, 0, 0}}},
        {"DXT3/5 colour: always four",
         0x0000,
         0x001F,
         false,
         {{0, 0, 0, 255}, {255, 0, 0, 255}, {85, 0, 0, 255}, {170, 0, 0, 255}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both end colours are stored low byte first, and the index bytes after them read from
        // their low bits: 0xE4 is 11 10 01 00, so the leftmost pixel has index 0.
        std::uint8_t block[8] = {static_cast<std::uint8_t>(c.c0),
                                 static_cast<std::uint8_t>(c.c0 >> 8),
                                 static_cast<std::uint8_t>(c.c1),
                                 static_cast<std::uint8_t>(c.c1 >> 8),
                                 0xE4,
                                 0xE4,
                                 0xE4,
                                 0xE4};  // indices 0, 1, 2, 3 in every row
        std::uint8_t out[64];
        DecodeColourBlock(block, c.punchThrough, out);
        for (int i = 0; i < 16; ++i) {
            const Bgra got{out[i * 4], out[i * 4 + 1], out[i * 4 + 2], out[i * 4 + 3]};
            EXPECT_EQ(got, c.expected[i % 4]) << "pixel " << i;
        }
    }
}

// Explicit alpha has four bits a pixel, low half of the byte first, widened by 17. Byte 0x10
// therefore gives pixel 0 an alpha of 0 and pixel 1 an alpha of 17, and the high half of 0xF0
// gives pixel 3 its 255. The last byte covers pixels 14 and 15.
TEST(DxtDecodeTest, AlphaBlocksOfDxt3AndDxt5) {
    std::uint8_t out[64] = {};
    const std::uint8_t explicitAlpha[8] = {0x10, 0xF0, 0, 0, 0, 0, 0, 0xFF};
    DecodeExplicitAlphaBlock(explicitAlpha, out);
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(out[4 + 3], 17);
    EXPECT_EQ(out[3 * 4 + 3], 255);
    EXPECT_EQ(out[15 * 4 + 3], 255);

    // Eight levels where the first end is greater; six, 0 and 255 otherwise.
    const std::uint8_t eight[8] = {210, 70, 0b10001000, 0b11000110, 0b11111010, 0, 0, 0};  // indices 0..7
    // The three index bytes form one little-endian number, 0xFAC688, read three bits at a time
    // from the low end. The third index already straddles two bytes, so a decoder that works byte
    // by byte would fail here. The second half of the pixels is not compared.
    DecodeInterpolatedAlphaBlock(eight, out);
    // The ends are 210 and 70, so the six levels between them are a seventh of 140 apart: (6 * 210
    // + 70) / 7 = 190, then 170 and on down to 90.
    const int levels8[8] = {210, 70, 190, 170, 150, 130, 110, 90};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i * 4 + 3], levels8[i]) << i;
    const std::uint8_t six[8] = {40, 140, 0b10001000, 0b11000110, 0b11111010, 0, 0, 0};
    DecodeInterpolatedAlphaBlock(six, out);
    // With 40 before 140 there are only four levels between, a fifth of 100 apart: (4 * 40 + 140)
    // / 5 = 60, then 80, 100 and 120. Indices 6 and 7 are then fixed at 0 and 255.
    const int levels6[8] = {40, 140, 60, 80, 100, 120, 0, 255};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i * 4 + 3], levels6[i]) << i;
}

// Uncompressed DDS by bit masks: two pixels each, the brightest and a mixed one.
TEST(DdsReaderTest, UncompressedFormatsByTheirMasks) {
    // The pixel format flags of DDS for colour masks, for an alpha mask beside them, and for
    // luminance. The A8 case uses 0x2, the flag for alpha with no colour at all.
    constexpr std::uint32_t kRgb = 0x40, kAlpha = 0x1, kLum = 0x20000;
    struct Case {
        const char* name;
        std::uint32_t flags, bits, r, g, b, a;
        Bytes data;
        PixelLayout layout;
        Bgra first, second;
    };
    // Narrow channels are widened by repeating their high bits. The second R5G6B5 pixel is 0x8410:
    // its five-bit 16 becomes 128 + 4 = 132 and its six-bit 32 becomes 128 + 2 = 130. In A4R4G4B4,
    // 0x4321 gives 0x44, 0x33, 0x22 and 0x11 for alpha, red, green and blue. Without an alpha mask
    // the spare byte or bit is ignored: the X8R8G8B8 pixels carry 0x40 and 0x00 there and still
    // come out opaque.
    const Case cases[] = {
        {"A8R8G8B8",
         kRgb | kAlpha,
         32,
         0xFF0000,
         0xFF00,
         0xFF,
         0xFF000000,
         {0x10, 0x20, 0x30, 0x40, 0xFF, 0xFF, 0xFF, 0xFF},
         PixelLayout::Bgra,
         {0x10, 0x20, 0x30, 0x40},
         {255, 255, 255, 255}},
        {"X8R8G8B8",
         kRgb,
         32,
         0xFF0000,
         0xFF00,
         0xFF,
         0,
         {0x10, 0x20, 0x30, 0x40, 0xFF, 0xFF, 0xFF, 0x00},
         PixelLayout::Bgr,
         {0x10, 0x20, 0x30, 255},
         {255, 255, 255, 255}},
        {"R8G8B8",
         kRgb,
         24,
         0xFF0000,
         0xFF00,
         0xFF,
         0,
         {0x10, 0x20, 0x30, 0xFF, 0xFF, 0xFF},
         PixelLayout::Bgr,
         {0x10, 0x20, 0x30, 255},
         {255, 255, 255, 255}},
        {"A1R5G5B5",
         kRgb | kAlpha,
         16,
         0x7C00,
         0x3E0,
         0x1F,
         0x8000,
         {0x1F, 0x00, 0xFF, 0xFF},
         PixelLayout::Bgra,
         {255, 0, 0, 0},
         {255, 255, 255, 255}},
        {"X1R5G5B5",
         kRgb,
         16,
         0x7C00,
         0x3E0,
         0x1F,
         0,
         {0x00, 0x7C, 0xFF, 0x7F},
         PixelLayout::Bgr,
         {0, 0, 255, 255},
         {255, 255, 255, 255}},
        {"R5G6B5",
         kRgb,
         16,
         0xF800,
         0x7E0,
         0x1F,
         0,
         {0xE0, 0x07, 0x10, 0x84},
         PixelLayout::Bgr,
         {0, 255, 0, 255},
         {132, 130, 132, 255}},
        {"A4R4G4B4",
         kRgb | kAlpha,
         16,
         0xF00,
         0xF0,
         0xF,
         0xF000,
         {0x21, 0x43, 0xFF, 0xFF},
         PixelLayout::Bgra,
         {0x11, 0x22, 0x33, 0x44},
         {255, 255, 255, 255}},
        {"L8",
         kLum,
         8,
         0xFF,
         0,
         0,
         0,
         {0x00, 0x80},
         PixelLayout::Luminance,
         {0, 0, 0, 255},
         {128, 128, 128, 255}},
        {"A8L8",
         kLum | kAlpha,
         16,
         0xFF,
         0,
         0,
         0xFF00,
         {0x80, 0x40, 0xFF, 0x00},
         PixelLayout::LuminanceAlpha,
         {128, 128, 128, 64},
         {255, 255, 255, 0}},
        {"A8", 0x2, 8, 0, 0, 0, 0xFF, {0x80, 0xFF}, PixelLayout::Bgra, {0, 0, 0, 128}, {0, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pixels follow the header with no row padding: two R8G8B8 pixels are six bytes, where
        // a BMP row would be filled up to eight.
        Bytes file = DdsHeader(2, 1, c.flags, nullptr, c.bits, c.r, c.g, c.b, c.a);
        file.insert(file.end(), c.data.begin(), c.data.end());
        Picture picture;
        ASSERT_TRUE(ReadDds(file, picture));
        EXPECT_EQ(picture.layout, c.layout);
        const auto pixels = PixelsOf(picture);
        // An ASSERT, because the two lines after it index the vector and must not run when it is
        // shorter.
        ASSERT_EQ(pixels.size(), 2u);
        EXPECT_EQ(pixels[0], c.first);
        EXPECT_EQ(pixels[1], c.second);
        // One byte short of the pixels: refused.
        file.pop_back();
        EXPECT_FALSE(ReadDds(file, picture));
    }
}

// Covers the sizes around block compression: a picture whose sides are no multiple of four, data
// one byte short of a block, a huge claimed size and a code the reader does not know.
TEST(DdsReaderTest, ReadsTheFirstLevelOfCompressedTexturesAndPartialBlocks) {
    // 5 by 3: two blocks wide, one high; the second block's pixels outside are cut.
    Bytes file = DdsHeader(5, 3, 0x4, "DXT1");
    // With all indices 0 each pixel takes its block's first colour, so the first four columns are
    // red and the fifth is blue.
    for (int block = 0; block < 2; ++block) {
        Put(file, block == 0 ? 0xF800 : 0x001F, 2);  // red, then blue, four colours
        Put(file, 0x0000, 2);
        Put(file, 0, 4);
    }
    Put(file, 0xDEADBEEF, 4);  // a next mip level, never read
    Picture picture;
    ASSERT_TRUE(ReadDds(file, picture));
    ASSERT_EQ(picture.width, 5u);
    ASSERT_EQ(picture.height, 3u);
    const auto pixels = PixelsOf(picture);
    EXPECT_EQ(pixels[0], (Bgra{0, 0, 255, 255}));
    // Pixel 4 is the end of the top row and pixel 14, at 2 * 5 + 4, is the last of the picture.
    // Both lie in the first column of the second block, so they fail if the cut at the right edge
    // shifts the rows.
    EXPECT_EQ(pixels[4], (Bgra{255, 0, 0, 255}));
    EXPECT_EQ(pixels[14], (Bgra{255, 0, 0, 255}));

    for (const char* code : {"DXT3", "DXT5"}) {
        SCOPED_TRACE(code);
        Bytes one = DdsHeader(4, 4, 0x4, code);
        // A DXT3 or DXT5 block is 16 bytes, 8 of alpha and 8 of colour. A reader that counted the
        // 8 of DXT1 would accept these 15.
        one.resize(one.size() + 15, 0);
        EXPECT_FALSE(ReadDds(one, picture));  // a byte short of its block
        one.push_back(0);
        EXPECT_TRUE(ReadDds(one, picture));
    }
    // A size far beyond the bytes is refused before any memory is taken for it.
    Bytes huge = DdsHeader(60000, 60000, 0x4, "DXT1");
    // The claimed picture needs 15000 * 15000 blocks of 8 bytes, 1.8 billion bytes, against the 64
    // given here.
    huge.resize(huge.size() + 64, 0);
    EXPECT_FALSE(ReadDds(huge, picture));
    Bytes unknown = DdsHeader(4, 4, 0x4, "ATI2");
    // Sixteen bytes are enough for a 4 by 4 picture at the largest block size used here, so the
    // refusal comes from the code and not from a lack of data.
    unknown.resize(unknown.size() + 16, 0);
    EXPECT_FALSE(ReadDds(unknown, picture));
}

// The same 3 by 2 picture in every kind of Targa file: red, green, blue on top,
// white, black, grey-blue below (grey kinds: the same as levels of grey).
TEST(TgaReaderTest, EveryTypeDepthAndOrigin) {
    // The channel values are chosen to survive five bits: 132 is stored as 16 and widens to 132
    // again, 66 as 8 and back to 66. The alphas differ between pixels to show where a kind keeps
    // them and where it drops them.
    const Bgra colours[6] = {{0, 0, 255, 255},   {0, 255, 0, 128}, {255, 0, 0, 255},
                             {255, 255, 255, 0}, {0, 0, 0, 255},   {132, 66, 0, 255}};
    const int greys[6] = {0, 40, 80, 120, 160, 255};
    struct Case {
        int type, bits;
    };
    // Types 1, 2 and 3 are colour-mapped, true colour and grey, and adding 8 makes the run-length
    // form of the same kind. That is why the remainder by 8 names the kind below.
    const Case cases[] = {{1, 8}, {2, 15},  {2, 16},  {2, 24},  {2, 32},  {3, 8},  {3, 16},
                          {9, 8}, {10, 15}, {10, 16}, {10, 24}, {10, 32}, {11, 8}, {11, 16}};
    for (const Case& c : cases) {
        for (const int descriptor : {0x00, 0x20, 0x10, 0x30}) {
            SCOPED_TRACE("type " + std::to_string(c.type) + ", " + std::to_string(c.bits) +
                         " bits, descriptor " + std::to_string(descriptor));
            const bool mapped = c.type % 8 == 1, grey = c.type % 8 == 3, rle = c.type > 8;
            // The first byte is the length of the identification text. The three characters "id!"
            // go in after the 18 header bytes, and a reader that did not skip them would take them
            // for the map or the pixels.
            Bytes file = {3, static_cast<std::uint8_t>(mapped ? 1 : 0), static_cast<std::uint8_t>(c.type)};
            Put(file, 0, 2);
            Put(file, mapped ? 6 : 0, 2);
            // Map entries of 32 bits carry alpha, so the mapped kinds are expected to give back
            // each colour's own alpha, as the 32-bit ones are.
            file.push_back(mapped ? 32 : 0);
            Put(file, 0, 4);
            Put(file, 3, 2);
            Put(file, 2, 2);
            file.push_back(static_cast<std::uint8_t>(c.bits));
            // The low four bits of the descriptor count the alpha bits and are set only for 32
            // bits. The 16-bit kinds claim none: colour is then expected to be opaque, while the
            // second byte of 16-bit grey is still expected as alpha.
            file.push_back(static_cast<std::uint8_t>(descriptor | (c.bits == 32 ? 8 : 0)));
            file.insert(file.end(), {'i', 'd', '!'});
            if (mapped) {
                for (const Bgra& colour : colours) {
                    file.insert(file.end(),
                                {static_cast<std::uint8_t>(colour.b), static_cast<std::uint8_t>(colour.g),
                                 static_cast<std::uint8_t>(colour.r), static_cast<std::uint8_t>(colour.a)});
                }
            }
            Bytes stored;
            for (int row = 0; row < 2; ++row) {
                // Bit 0x20 means that the top row is stored first and bit 0x10 that rows run from
                // right to left. With descriptor 0 the first stored pixel is the white one at the
                // lower left, and with 0x30 it is the blue one at the upper right.
                const int y = (descriptor & 0x20) != 0 ? row : 1 - row;
                for (int column = 0; column < 3; ++column) {
                    const int x = (descriptor & 0x10) != 0 ? 2 - column : column;
                    const int i = y * 3 + x;
                    const Bgra& colour = colours[i];
                    if (mapped) {
                        stored.push_back(static_cast<std::uint8_t>(i));
                    } else if (grey) {
                        stored.push_back(static_cast<std::uint8_t>(greys[i]));
                        if (c.bits == 16) stored.push_back(static_cast<std::uint8_t>(colour.a));
                    } else if (c.bits <= 16) {
                        // Packs five bits a channel with red highest and leaves the top bit clear.
                        // For the last colour this is 8 << 5 | 16 = 0x0110, stored as 0x10, 0x01.
                        Put(stored,
                            static_cast<std::uint32_t>(colour.r >> 3 << 10 | colour.g >> 3 << 5 |
                                                       colour.b >> 3),
                            2);
                    } else {
                        stored.insert(stored.end(), {static_cast<std::uint8_t>(colour.b),
                                                     static_cast<std::uint8_t>(colour.g),
                                                     static_cast<std::uint8_t>(colour.r)});
                        if (c.bits == 32) stored.push_back(static_cast<std::uint8_t>(colour.a));
                    }
                }
            }
            // Six pixels are stored, so this is the size of one in bytes, whatever the kind: 1 to
            // 4.
            const std::size_t size = stored.size() / 6;
            if (rle) {
                // One run of the first pixel twice over is not possible here: a raw
                // packet of the first pixel, then a raw packet of the rest, crossing the row.
                file.push_back(0x00);
                file.insert(file.end(), stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(size));
                // A packet byte with its high bit clear means raw pixels, one more than its value:
                // 0x00 above is one pixel and 0x04 is five. The five start in the middle of a row
                // of three, so the reader must carry a packet over to the next row.
                file.push_back(0x04);
                file.insert(file.end(), stored.begin() + static_cast<std::ptrdiff_t>(size), stored.end());
            } else {
                file.insert(file.end(), stored.begin(), stored.end());
            }
            Picture picture;
            ASSERT_TRUE(ReadTga(file, picture));
            const auto pixels = PixelsOf(picture);
            ASSERT_EQ(pixels.size(), 6u);
            for (int i = 0; i < 6; ++i) {
                Bgra expected = colours[i];
                // Grey kinds repeat the level in all three channels, and alpha exists only where
                // the file has a second byte.
                if (grey) expected = {greys[i], greys[i], greys[i], c.bits == 16 ? colours[i].a : 255};
                if (!grey && !mapped && c.bits <= 16) {
                    // The widening the reader is expected to do: the five high bits, then the top
                    // three of them again in the low places, so that 31 becomes 255 and not 248.
                    const auto five = [](int v) { return (v >> 3) << 3 | (v >> 3) >> 2; };
                    expected = {five(expected.b), five(expected.g), five(expected.r), 255};
                }
                if (!grey && !mapped && c.bits == 24) expected.a = 255;
                EXPECT_EQ(pixels[static_cast<std::size_t>(i)], expected) << "pixel " << i;
            }
            // The dropped byte belongs to the last pixel, both in the plain kinds and inside the
            // final raw packet of the run-length ones.
            file.pop_back();
            EXPECT_FALSE(ReadTga(file, picture));
        }
    }
}

// A run-length file's size says little about its picture, since one packet can stand for 128
// pixels. These cases hold the reader to limits from both sides: what the bytes could yield at
// most, and what the picture has room for.
TEST(TgaReaderTest, RunsAreBoundedByTheBytesAndTheirPicture) {
    // A run-length picture of 65535 by 65535 from a handful of bytes is refused
    // before its memory is taken.
    Bytes file = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 24, 0, 0xFF, 1, 2, 3};
    Picture picture;
    EXPECT_FALSE(ReadTga(file, picture));
    // A run longer than the picture ends at its last pixel.
    Bytes small = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 24, 0x20, 0xFF, 1, 2, 3};
    ASSERT_TRUE(ReadTga(small, picture));
    EXPECT_EQ(PixelsOf(picture), (std::vector<Bgra>{{1, 2, 3, 255}, {1, 2, 3, 255}}));
    // A colour-mapped index outside its map.
    Bytes mapped = {0, 1, 1, 0, 0, 2, 0, 24, 0, 0, 0, 0, 1, 0, 1, 0, 8, 0x20, 1, 2, 3, 4, 5, 6, 7};
    EXPECT_FALSE(ReadTga(mapped, picture));
}

// Builds a BMP from its parts: file header, info header of the given size, palette, pixels. The
// caller supplies rows that are already padded to four bytes and in stored order. A negative
// height asks for top-down rows.
Bytes Bmp(std::uint32_t infoSize, int width, int height, int bits, std::uint32_t compression,
          const Bytes& palette, const Bytes& pixels, std::uint32_t colours = 0) {
    Bytes info;
    Put(info, infoSize, 4);
    // The 12-byte header has 16-bit sizes and no fields for compression or a colour count, so
    // those two arguments are dropped without notice.
    if (infoSize == 12) {
        Put(info, static_cast<std::uint32_t>(width), 2);
        Put(info, static_cast<std::uint32_t>(height), 2);
        Put(info, 1, 2);
        Put(info, static_cast<std::uint32_t>(bits), 2);
    } else {
        Put(info, static_cast<std::uint32_t>(width), 4);
        // The cast keeps the two's complement bits, so -2 is written as 0xFFFFFFFE and read back
        // as a signed height.
        Put(info, static_cast<std::uint32_t>(height), 4);
        Put(info, 1, 2);
        Put(info, static_cast<std::uint32_t>(bits), 2);
        Put(info, compression, 4);
        Put(info, 0, 4 * 3);
        Put(info, colours, 4);
        Put(info, 0, 4);
        // The fields so far make 40 bytes. The longer headers get zeros for the rest, their masks
        // included.
        info.resize(infoSize, 0);
    }
    Bytes file = {'B', 'M'};
    // The 14 bytes of the file header count towards the offset. Anything passed as the palette
    // lies before the pixels, which is how the masks of the 5-6-5 case below get into place.
    const auto offset = static_cast<std::uint32_t>(14 + info.size() + palette.size());
    Put(file, offset + static_cast<std::uint32_t>(pixels.size()), 4);
    Put(file, 0, 4);
    Put(file, offset, 4);
    file.insert(file.end(), info.begin(), info.end());
    file.insert(file.end(), palette.begin(), palette.end());
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

// A 4 by 2 picture in every depth, run-length coding and header version.
TEST(BmpReaderTest, EveryDepthCodingAndHeader) {
    // The entries are blue, green, red and a spare byte: black, white, red, blue. The spare byte
    // is 0, yet colourOf expects opaque pixels, so the reader must not take it for alpha.
    const Bytes palette4 = {0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 0, 255, 0, 0, 0};
    Bytes palette3;  // the first header's three-byte entries
    for (std::size_t i = 0; i < palette4.size(); i += 4)
        palette3.insert(palette3.end(), {palette4[i], palette4[i + 1], palette4[i + 2]});
    // The picture, top row first, as palette indices.
    const int indices[8] = {0, 1, 2, 3, 3, 2, 1, 0};
    const auto colourOf = [&](int i) {
        return Bgra{palette4[static_cast<std::size_t>(i) * 4], palette4[static_cast<std::size_t>(i) * 4 + 1],
                    palette4[static_cast<std::size_t>(i) * 4 + 2], 255};
    };
    // Rows bottom first.
    const Bytes rows1 = {0b01100000, 0, 0, 0, 0b01100000, 0, 0, 0};
    // The left pixel is in the high half of a byte, so the bottom row 3, 2, 1, 0 is 0x32, 0x10,
    // and two bytes fill the row up to four.
    const Bytes rows4 = {0x32, 0x10, 0, 0, 0x01, 0x23, 0, 0};
    const Bytes rows8 = {3, 2, 1, 0, 0, 1, 2, 3};
    // Runs of one, an end of row, then a row of indices as they stand.
    const Bytes rle8 = {1, 3, 1, 2, 1, 1, 1, 0, 0, 0, 0, 4, 0, 1, 2, 3, 0, 1};
    // A four-bit run alternates the two halves of its byte, so 2, 0x32 gives the pixels 3 and 2.
    // The four literal indices take two bytes here.
    const Bytes rle4 = {2, 0x32, 2, 0x10, 0, 0, 0, 4, 0x01, 0x23, 0, 1};
    for (const std::uint32_t header : {12u, 40u, 56u, 108u, 124u}) {
        SCOPED_TRACE("header " + std::to_string(header));
        // The 12-byte header goes with palette entries of three bytes, the later ones with four.
        // The wrong stride would shift the colours from the second entry on.
        const Bytes& palette = header == 12 ? palette3 : palette4;
        struct Case {
            const char* name;
            int bits;
            std::uint32_t compression;
            Bytes pixels;
            bool topDown;
        };
        std::vector<Case> cases = {{"4 bits", 4, 0, rows4, false}, {"8 bits", 8, 0, rows8, false}};
        // Run-length coding and a negative height are left out for the 12-byte header, since Bmp
        // has no compression field to write there and only 16 bits for the height.
        if (header != 12) {
            cases.push_back({"RLE8", 8, 1, rle8, false});
            cases.push_back({"RLE4", 4, 2, rle4, false});
            Bytes topDown8 = {0, 1, 2, 3, 3, 2, 1, 0};
            cases.push_back({"8 bits top-down", 8, 0, topDown8, true});
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Picture picture;
            ASSERT_TRUE(ReadBmp(Bmp(header, 4, c.topDown ? -2 : 2, c.bits, c.compression, palette, c.pixels,
                                    header == 12 ? 0 : 4),
                                picture));
            EXPECT_EQ(picture.layout, PixelLayout::Indexed);
            const auto pixels = PixelsOf(picture);
            for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(pixels[i], colourOf(indices[i])) << i;
        }
    }
    // 1 bit: two colours; 16, 24 and 32 bits without a palette.
    Picture picture;
    // The bits run from the high end, so 0b01100000 begins with index 0, then 1. No colour count
    // is given, and one bit implies the two entries present.
    ASSERT_TRUE(ReadBmp(Bmp(40, 4, 2, 1, 0, {0, 0, 0, 0, 255, 255, 255, 0}, rows1), picture));
    EXPECT_EQ(PixelsOf(picture)[1], (Bgra{255, 255, 255, 255}));
    EXPECT_EQ(PixelsOf(picture)[0], (Bgra{0, 0, 0, 255}));
    // The bytes make 0x7FFF. Without masks, 16 bits are read as 5-5-5, so this is full white, and
    // the two zero bytes pad the row to four.
    ASSERT_TRUE(ReadBmp(Bmp(40, 1, 1, 16, 0, {}, {0xFF, 0x7F, 0, 0}), picture));
    EXPECT_EQ(PixelsOf(picture)[0], (Bgra{255, 255, 255, 255}));
    ASSERT_TRUE(ReadBmp(Bmp(40, 1, 1, 24, 0, {}, {1, 2, 3, 0}), picture));
    EXPECT_EQ(PixelsOf(picture)[0], (Bgra{1, 2, 3, 255}));
    // The fourth byte, 4, is not taken as alpha when the header gives no mask for it.
    ASSERT_TRUE(ReadBmp(Bmp(40, 1, 1, 32, 0, {}, {1, 2, 3, 4}), picture));
    EXPECT_EQ(PixelsOf(picture)[0], (Bgra{1, 2, 3, 255}));
    // 16 bits by masks after a 40-byte header: 5-6-5.
    Bytes masks;
    // Compression 3 means that three masks follow the 40-byte header. Passed as the palette, they
    // land exactly there, and 0x07E0 has all six green bits set and nothing else.
    Put(masks, 0xF800, 4), Put(masks, 0x07E0, 4), Put(masks, 0x001F, 4);
    ASSERT_TRUE(ReadBmp(Bmp(40, 1, 1, 16, 3, masks, {0xE0, 0x07, 0, 0}), picture));
    EXPECT_EQ(PixelsOf(picture)[0], (Bgra{0, 255, 0, 255}));
    // Refused: a height beyond the bytes, an unknown depth, a short palette.
    EXPECT_FALSE(ReadBmp(Bmp(40, 4, 3, 8, 0, palette4, rows8, 4), picture));
    EXPECT_FALSE(ReadBmp(Bmp(40, 4, 2, 7, 0, palette4, rows8, 4), picture));
    // The run-length stream is 18 bytes for a claimed 900 million pixels, so the claim has to be
    // refused although compressed rows have no fixed length to check against.
    EXPECT_FALSE(ReadBmp(Bmp(40, 30000, 30000, 8, 1, palette4, rle8, 4), picture));
}

// A failed load must leave the codec with no picture, so encoding afterwards fails too and
// produces no file from half-read data.
TEST(TextureCodecTest, DamagedTexturesAreRefused) {
    for (const char* name :
         {"damaged-crash.bmp", "damaged-crash.dds", "damaged-hang.dds", "damaged-overalloc.dds"}) {
        SCOPED_TRACE(name);
        TextureCodec codec;
        EXPECT_FALSE(codec.LoadImage(test::DataFile(name).string()));
        std::vector<unsigned char> bytes;
        EXPECT_FALSE(codec.EncodeImage(".bmp", bytes));
    }
}

// Every good texture of the tests, cut short at every length up to its first
// 4 KiB: the reader never reads past the end (the sanitizer build checks) and
// never makes up pixels that the bytes do not hold.
TEST(TextureCodecTest, TexturesCutShortAreRefusedOrReadWithinTheirBytes) {
    for (const char* name :
         {"DentonW-DevIL__Test-Images_BMP_rgb4.bmp", "DentonW-DevIL__Test-Images_DDS_DDS_dxt1.dds",
          "DentonW-DevIL__Test-Images_TGA_grey.tga", "DentonW-DevIL__Test-Images_TGA_rgb15rle.tga",
          "niftools-pyffi__tests_formats_tga_test.tga"}) {
        SCOPED_TRACE(name);
        std::ifstream in(test::DataFile(name), std::ios::binary);
        const Bytes whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The suffix is taken from the last dot and keeps it, since KindOfExtension is given
        // ".bmp" and not "bmp". The names contain underscores and hyphens but just the one dot.
        const FileKind kind = KindOfExtension(std::string(name).substr(std::string(name).rfind('.')));
        Picture picture;
        ASSERT_TRUE(ReadPicture(kind, whole, picture));
        const Bytes full = ToBgra(picture);
        for (std::size_t length = 0; length < std::min<std::size_t>(whole.size(), 4096); ++length) {
            // A separate copy for each length, so that a read past the cut leaves the vector's
            // memory, where the sanitizer can notice it. Reading from the whole file would hide
            // that.
            const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
            Picture part;
            // Bytes past the pixels may go; then the picture is still the whole one.
            if (ReadPicture(kind, cut, part)) {
                EXPECT_EQ(ToBgra(part), full) << length;
            }
        }
    }
}

// An uncompressed Targa file of that size whose pixel bytes count from seed.
Bytes TgaFile(int type, int bits, int descriptor, std::uint32_t width, std::uint32_t height, int seed,
              bool withMap = false) {
    // The five is the length of the text "image" added below. With a map, three entries of 24 bits
    // follow it, nine bytes that a true-colour file does not use but that the reader must skip to
    // find its pixels.
    Bytes file = {5, static_cast<std::uint8_t>(withMap ? 1 : 0), static_cast<std::uint8_t>(type)};
    Put(file, 0, 2);
    Put(file, withMap ? 3 : 0, 2);
    file.push_back(withMap ? 24 : 0);
    Put(file, 0, 4);
    Put(file, width, 2);
    Put(file, height, 2);
    file.push_back(static_cast<std::uint8_t>(bits));
    file.push_back(static_cast<std::uint8_t>(descriptor));
    file.insert(file.end(), {'i', 'm', 'a', 'g', 'e'});
    if (withMap) file.insert(file.end(), 9, 0x7F);
    const std::size_t size = std::size_t{width} * height * static_cast<std::size_t>((bits + 7) / 8);
    // The i / 97 term matters for rows of 256 bytes, as 64 pixels of 32 bits are. With i * 13
    // alone each row would repeat the one before it, because 13 * 256 is a multiple of 256, and a
    // picture read upside down would still compare equal.
    for (std::size_t i = 0; i < size; ++i)
        file.push_back(static_cast<std::uint8_t>(static_cast<std::size_t>(seed) + i * 13 + i / 97));
    return file;
}

// TextureCodec reads an uncompressed Targa file from the file straight into the
// rows of the picture it keeps from the last load; every file comes out as the
// reader makes it of the file's bytes, whatever came before it, and a file cut
// short leaves no picture at all, neither the last one nor a mix.
TEST(TextureCodecTest, TargaFilesReadInPlaceAsTheReaderReadsTheirBytes) {
    const test::TempDir dir;
    struct Case {
        int type, bits, descriptor;
        std::uint32_t width, height;
        bool withMap;
    };
    // The sizes shrink and grow again so that the kept memory is once too large and once too
    // small. Rows stored upwards, downwards and from right to left, unused map bytes and 16-bit
    // pixels all have to match ReadTga as well.
    const Case cases[] = {
        // One size twice: the second is read into the memory of the first.
        {2, 32, 0x08, 64, 48, false},  {2, 32, 0x28, 64, 48, false}, {2, 24, 0x00, 64, 48, false},
        {2, 24, 0x20, 5, 3, true},     {3, 8, 0x00, 7, 5, false},    {3, 16, 0x20, 7, 5, false},
        {2, 24, 0x00, 3, 2600, false},  // more rows than one system call takes
        {2, 32, 0x18, 6, 4, false},    {2, 16, 0x00, 6, 4, false},   {2, 32, 0x08, 64, 48, false},
    };
    // One codec for all cases on purpose: a new one for each would have no earlier picture whose
    // pixels, palette or size could leak into the next.
    TextureCodec codec;
    int seed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + ", " + std::to_string(c.bits) + " bits, descriptor " +
                     std::to_string(c.descriptor) + ", " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        // The seed changes with each case, so two files of the same size and layout still differ
        // and pixels left from the last load cannot pass for the new ones.
        const Bytes file = TgaFile(c.type, c.bits, c.descriptor, c.width, c.height, seed += 31, c.withMap);
        const std::string path = dir.File("case.tga");
        const std::filesystem::path native = dir.Path() / "case.tga";
        test::WriteBytes(native, file);
        Picture expected;
        ASSERT_TRUE(ReadTga(file, expected));
        ASSERT_TRUE(codec.LoadImage(path));
        const Picture& read = codec.Current();
        EXPECT_EQ(read.width, expected.width);
        EXPECT_EQ(read.height, expected.height);
        EXPECT_EQ(read.layout, expected.layout);
        EXPECT_EQ(read.palette, expected.palette);
        EXPECT_EQ(read.paletteAlpha, expected.paletteAlpha);
        EXPECT_TRUE(read.pixels == expected.pixels);
        std::vector<unsigned char> bmp;
        EXPECT_TRUE(codec.EncodeImage(".bmp", bmp));

        // The same file without its last byte, then the whole one again.
        test::WriteBytes(native, Bytes(file.begin(), file.end() - 1));
        EXPECT_FALSE(codec.LoadImage(path));
        // The failed load follows a good one of the same size, so the old picture could easily
        // remain. Width, pixels and encoding are all checked, as clearing just one of them would
        // leave the others stale.
        EXPECT_EQ(codec.Current().width, 0u);
        EXPECT_TRUE(codec.Current().pixels.empty());
        EXPECT_FALSE(codec.EncodeImage(".bmp", bmp));
        test::WriteBytes(native, file);
        // The failure must not spoil the codec for later loads: the whole file has to read as
        // before although the memory was given up or partly overwritten.
        ASSERT_TRUE(codec.LoadImage(path));
        EXPECT_TRUE(codec.Current().pixels == expected.pixels);
    }
    // A header that claims more pixels than a picture may have, or more than the
    // file holds, is refused before any memory is taken.
    for (const std::uint32_t side : {65535u, 200u}) {
        Bytes file = TgaFile(2, 32, 0x08, 1, 1, 0);
        // Bytes 12 to 15 are the width and the height, low byte first. The file still holds one
        // pixel of four bytes, while a side of 200 claims 160000.
        file[12] = file[14] = static_cast<std::uint8_t>(side & 0xFF);
        file[13] = file[15] = static_cast<std::uint8_t>(side >> 8);
        test::WriteBytes(dir.Path() / "claims.tga", file);
        EXPECT_FALSE(codec.LoadImage(dir.File("claims.tga"))) << side;
    }
}

// A picture smooth enough for DXT to follow closely. Alpha is 255 throughout, a ramp along x, or
// on and off by squares of 4 by 4. Those squares match the compressed blocks, so each block is
// wholly opaque or wholly transparent.
Picture Gradient(std::uint32_t width, std::uint32_t height, bool alpha, bool onOff) {
    Picture picture;
    EXPECT_TRUE(Allocate(picture, width, height, PixelLayout::Bgra));
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* p = picture.pixels.data() + (std::size_t{y} * width + x) * 4;
            p[0] = static_cast<std::uint8_t>(x * 255 / width);
            p[1] = static_cast<std::uint8_t>(y * 255 / height);
            p[2] = static_cast<std::uint8_t>((x + y) * 127 / (width + height));
            p[3] = !alpha  ? 255
                   : onOff ? ((x / 4 + y / 4) % 2 == 0 ? 255 : 0)
                           : static_cast<std::uint8_t>(x * 255 / width);
        }
    }
    return picture;
}

// DXT1 suffices while alpha is absent or only 0 and 255, and one middle level calls for DXT5. The
// value 254 in the last row of the table checks that nearly opaque does not count as opaque.
TEST(DdsWriterTest, TheFormatFollowsTheAlphaOfThePicture) {
    struct Case {
        const char* name;
        Bytes pixels;
        std::size_t size;
        // The place of the alpha byte within a pixel, or nothing where the pixels have none: 3 in
        // colour pixels of four bytes, 1 in grey ones of two.
        std::optional<std::size_t> alpha;
        DdsFormat expected;
    };
    const Case cases[] = {
        {"no alpha", {1, 2, 3, 4, 5, 6}, 3, std::nullopt, DdsFormat::Dxt1},
        {"opaque alpha", {1, 2, 3, 255, 4, 5, 6, 255}, 4, 3, DdsFormat::Dxt1},
        {"on and off", {1, 2, 3, 255, 4, 5, 6, 0}, 4, 3, DdsFormat::Dxt1},
        {"a third level", {1, 2, 3, 255, 4, 5, 6, 0, 7, 8, 9, 128}, 4, 3, DdsFormat::Dxt5},
        {"grey with alpha", {10, 0, 20, 254}, 2, 1, DdsFormat::Dxt5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChooseDdsFormat(c.pixels, c.size, c.alpha), c.expected);
    }
    EXPECT_EQ(ChooseDdsFormat(Gradient(8, 8, true, false)), DdsFormat::Dxt5);
    EXPECT_EQ(ChooseDdsFormat(Gradient(8, 8, true, true)), DdsFormat::Dxt1);
    EXPECT_EQ(ChooseDdsFormat(Gradient(8, 8, false, false)), DdsFormat::Dxt1);
}

// Written and read back: uncompressed exactly, compressed within DXT's error;
// the mipmaps go down to 1 by 1.
TEST(DdsWriterTest, WrittenTexturesReadBackWithTheirMipmaps) {
    struct Case {
        const char* name;
        DdsFormat format;
        bool alpha, onOff;
        int tolerance;  // per channel, at most
        double meanTolerance;
    };
    // Each format gets a picture it can hold: R8G8B8 and the first DXT1 one without transparency,
    // the second DXT1 with on and off alpha, and the ramp only where alpha has many levels.
    const Case cases[] = {
        {"A8R8G8B8", DdsFormat::Argb8888, true, false, 0, 0.0},
        {"R8G8B8", DdsFormat::Rgb888, false, false, 0, 0.0},
        {"DXT1 opaque", DdsFormat::Dxt1, false, false, 12, 2.0},
        {"DXT1 on/off", DdsFormat::Dxt1, true, true, 12, 2.0},
        {"DXT5", DdsFormat::Dxt5, true, false, 12, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture source = Gradient(64, 32, c.alpha, c.onOff);
        Bytes file;
        ASSERT_TRUE(WriteDds(source, c.format, file));
        // The mipmap count is at offset 28 of the file. Halving 64 until it reaches 1 gives 64,
        // 32, 16, 8, 4, 2 and 1.
        EXPECT_EQ(Get32(file.data() + 28), 7u);  // 64x32 down to 1x1
        Picture back;
        ASSERT_TRUE(ReadDds(file, back));
        ASSERT_EQ(back.width, 64u);
        ASSERT_EQ(back.height, 32u);
        const Bytes a = ToBgra(source), b = ToBgra(back);
        int worst = 0;
        double sum = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            // Transparent pixels of DXT1 are black whatever colour they had.
            if (c.format == DdsFormat::Dxt1 && a[i / 4 * 4 + 3] == 0 && i % 4 != 3) continue;
            const int d = std::abs(a[i] - b[i]);
            if (i % 4 == 3 && c.format != DdsFormat::Dxt5) {
                EXPECT_EQ(d, 0) << "alpha at " << i / 4;  // on/off alpha survives exactly
            }
            worst = std::max(worst, d);
            sum += d;
        }
        // The worst error bounds a single channel of a single pixel, the mean catches a small
        // error spread over all of them. The mean divides by the whole byte count, so the colours
        // skipped for transparent pixels count in it as no error.
        EXPECT_LE(worst, c.tolerance);
        EXPECT_LE(sum / static_cast<double>(a.size()), c.meanTolerance);
    }
}

// Looks at single blocks through compressor and decoder, without a file around them. The top row
// is transparent first, which needs the three-colour form with index 3 for those four pixels.
TEST(DdsWriterTest, CompressedBlocksKeepFlatColoursAndTransparency) {
    std::uint8_t pixels[64];
    for (int i = 0; i < 16; ++i) {
        pixels[i * 4] = 40, pixels[i * 4 + 1] = 120, pixels[i * 4 + 2] = 200;
        pixels[i * 4 + 3] = i < 4 ? 0 : 255;
    }
    std::uint8_t block[8], decoded[64];
    CompressColourBlock(pixels, true, block);
    DecodeColourBlock(block, true, decoded);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(decoded[i * 4 + 3], i < 4 ? 0 : 255) << i;
        if (i >= 4) {
            // Four is about half a step of a five-bit channel, 255 / 31 or roughly 8, so the
            // nearest storable colour passes and the next one does not.
            for (int c = 0; c < 3; ++c) EXPECT_LE(std::abs(decoded[i * 4 + c] - pixels[i * 4 + c]), 4) << i;
        }
    }
    // Without transparency a DXT1 block is in four-colour form: no pixel turns transparent.
    for (int i = 0; i < 16; ++i) pixels[i * 4 + 3] = 255;
    // A flat colour is the hard case, since equal ends by themselves select the three-colour form,
    // where index 3 is transparent.
    CompressColourBlock(pixels, true, block);
    DecodeColourBlock(block, true, decoded);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(decoded[i * 4 + 3], 255) << i;
}

// The extension picks the format without regard to case. Only the size is compared after reading
// back, as DDS may lose some colour and the other tests compare pixels.
TEST(TextureCodecTest, EncodesEachFormatItsExtensionNames) {
    const test::TempDir dir;
    TextureCodec codec;
    ASSERT_TRUE(codec.LoadImage(test::DataFile("niftools-pyffi__tests_formats_tga_test.tga").string()));
    const Picture original = codec.Current();
    for (const char* extension : {".bmp", ".BMP", ".tga", ".dds", ".Dds"}) {
        SCOPED_TRACE(extension);
        std::vector<unsigned char> bytes;
        ASSERT_TRUE(codec.EncodeImage(extension, bytes));
        Picture back;
        ASSERT_TRUE(ReadPicture(KindOfExtension(extension), bytes, back));
        EXPECT_EQ(back.width, original.width);
        EXPECT_EQ(back.height, original.height);
    }
    std::vector<unsigned char> bytes;
    // Other formats only where the system's imaging component writes them (Windows).
    EXPECT_EQ(codec.EncodeImage(".png", bytes), SystemWritesFormat(".png"));
    EXPECT_FALSE(codec.EncodeImage(".xyz", bytes));
    EXPECT_FALSE(codec.EncodeImage("", bytes));
    // Saving writes a new file and never over an existing one.
    const std::string target = dir.File("out.dds");
    ASSERT_TRUE(codec.SaveImage(target));
    EXPECT_FALSE(codec.LastSaved().empty());
    // The second save finds the file of the first and must fail. LastSaved is emptied by that
    // failure, so a caller cannot take the earlier result for the new one.
    EXPECT_FALSE(codec.SaveImage(target));
    EXPECT_TRUE(codec.LastSaved().empty());
}

}  // namespace
}  // namespace velmora::codec
