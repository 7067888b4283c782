// Conversions to the formats that Windows' imaging component writes (the ones
// the Linux program writes through DevIL): written by the texture codec, read
// back as the same picture, PNG and TIFF exactly, JPEG within what it loses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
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

Picture Picture1(std::uint32_t width, std::uint32_t height, PixelLayout layout) {
    Picture picture;
    EXPECT_TRUE(Allocate(picture, width, height, layout));
    const std::size_t size = BytesPerPixel(layout);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* p = picture.pixels.data() + (std::size_t{y} * width + x) * size;
            const std::uint8_t values[4] = {static_cast<std::uint8_t>(x * 255 / width),
                                            static_cast<std::uint8_t>(y * 255 / height),
                                            static_cast<std::uint8_t>((x / 8 + y / 8) % 2 == 0 ? 200 : 30),
                                            static_cast<std::uint8_t>((x + y) * 255 / (width + height))};
            for (std::size_t c = 0; c < size; ++c) p[c] = values[size == 2 && c == 1 ? 3 : c];
        }
    }
    return picture;
}

struct Difference {
    int worst = 0;
    double mean = 0;
    int worstAlpha = 0;
};

Difference Compare(const Picture& a, const Picture& b) {
    const Bytes x = ToBgra(a), y = ToBgra(b);
    Difference d;
    double sum = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const int e = std::abs(x[i] - y[i]);
        if (i % 4 == 3) {
            d.worstAlpha = std::max(d.worstAlpha, e);
        } else {
            d.worst = std::max(d.worst, e);
            sum += e;
        }
    }
    d.mean = sum / static_cast<double>(x.size() / 4 * 3);
    return d;
}

TEST(SystemImagingWin32Test, WritesTheFormatsTheLinuxProgramWritesThroughDevil) {
    for (const char* extension : {".png", ".PNG", ".jpg", ".jpeg", ".jpe", ".tif", ".tiff"}) {
        EXPECT_TRUE(SystemWritesFormat(extension)) << extension;
    }
    // TGA and DDS are the codec's own; GIF DevIL does not write either.
    for (const char* extension : {".tga", ".dds", ".bmp", ".gif", ".xyz", ""}) {
        EXPECT_FALSE(SystemWritesFormat(extension)) << extension;
    }
}

TEST(SystemImagingWin32Test, ConvertedPicturesReadBackAsTheSamePicture) {
    const test::TempDir dir;
    const struct {
        const char* what;
        PixelLayout layout;
    } pictures[] = {
        {"colour", PixelLayout::Bgr},
        {"colour and alpha", PixelLayout::Bgra},
        {"grey", PixelLayout::Luminance},
        {"grey and alpha", PixelLayout::LuminanceAlpha},
    };
    int file = 0;
    for (const auto& p : pictures) {
        const Picture source = Picture1(67, 45, p.layout);
        Bytes tga;
        ASSERT_TRUE(WriteTga(source, tga));
        for (const char* extension : {".png", ".tif", ".jpg"}) {
            SCOPED_TRACE(std::string(p.what) + " as " + extension);
            TextureCodec codec;
            ASSERT_TRUE(codec.LoadImageBytes("source.tga", tga));
            const std::string target = dir.File("converted" + std::to_string(++file) + extension);
            ASSERT_TRUE(codec.SaveImage(target));
            TextureCodec back;
            ASSERT_TRUE(back.LoadImage(target));
            ASSERT_EQ(back.Current().width, source.width);
            ASSERT_EQ(back.Current().height, source.height);
            const Difference d = Compare(source, back.Current());
            if (std::string(extension) == ".jpg") {
                // Lossy, and no alpha: the picture within what quality 99 keeps. The
                // hard red edges lose most to the halved colour resolution: DevIL's
                // JPEG of the colour picture on Linux is off by 11.7 on average, 54 at worst.
                const bool grey =
                    p.layout == PixelLayout::Luminance || p.layout == PixelLayout::LuminanceAlpha;
                EXPECT_LE(d.mean, grey ? 2.0 : 12.5);
                EXPECT_LE(d.worst, grey ? 16 : 64);
                EXPECT_EQ(back.Current().layout, PixelLayout::Bgr);
            } else {
                EXPECT_EQ(d.worst, 0);
                EXPECT_EQ(d.worstAlpha, 0);
            }
        }
    }
}

// A corpus texture of each kind converts as the synthetic pictures do.
TEST(SystemImagingWin32Test, CorpusTexturesConvertToPng) {
    for (const char* name :
         {"niftools-pyffi__tests_formats_tga_test.tga", "DentonW-DevIL__Test-Images_BMP_rgb4.bmp",
          "DentonW-DevIL__Test-Images_TGA_grey.tga", "rfuzzo-tes3-mods__Flin_icons_rf_acorns.ace.dds"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path path = test::DataFile(name);
        TextureCodec codec;
        ASSERT_TRUE(codec.LoadImage(path.string()));
        Bytes png;
        ASSERT_TRUE(codec.EncodeImage(".png", png));
        TextureCodec back;
        ASSERT_TRUE(back.LoadImageBytes("x.png", png));
        const Difference d = Compare(codec.Current(), back.Current());
        EXPECT_EQ(d.worst, 0);
        EXPECT_EQ(d.worstAlpha, 0);
    }
}

// What the component cannot read is refused, and a picture larger than allowed
// is refused before its pixels are taken.
TEST(SystemImagingWin32Test, DamagedAndOversizedFilesAreRefused) {
    TextureCodec codec;
    ASSERT_TRUE(codec.LoadImageBytes("x.tga", [] {
        Bytes tga;
        EXPECT_TRUE(WriteTga(Picture1(16, 16, PixelLayout::Bgr), tga));
        return tga;
    }()));
    Bytes png;
    ASSERT_TRUE(codec.EncodeImage(".png", png));
    SystemPicture picture;
    EXPECT_TRUE(DecodeWithSystem(png, 256, picture));
    EXPECT_FALSE(DecodeWithSystem(png, 255, picture));
    EXPECT_FALSE(codec.LoadImageBytes("x.png", Bytes(png.begin(), png.begin() + 40)));
    EXPECT_FALSE(codec.LoadImageBytes("x.png", Bytes(300, 0x5A)));
}

}  // namespace
}  // namespace velmora::codec
