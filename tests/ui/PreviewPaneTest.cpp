#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "platform/Error.h"
#include "support/TempDir.h"
#include "ui/PreviewPane.h"
#include "ui/Text.h"

namespace velmora {
namespace {

using test::TempDir;

void WriteBitmap(const std::string& path, QColor colour) {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(PathToQString(path), "BMP"));
}

QColor Shown(const QLabel& picture) {
    return picture.pixmap().toImage().pixelColor(0, 0);
}

std::string LoadError(PreviewPane& pane, const std::string& path) {
    try {
        pane.LoadPicture(path);
    } catch (const Error& error) {
        return error.what();
    }
    return "";
}

// The preview file always has the same name and often the same size and time
// stamp as the one before: the picture must come from the file as it is now.
TEST(PreviewPaneTest, ReadsTheFileAnewEveryTime) {
    TempDir dir;
    QLabel status;
    QLabel picture;
    PreviewPane pane(&status, &picture);
    const std::string path = dir.File("temp.bmp");
    WriteBitmap(path, Qt::red);
    pane.LoadPicture(path);
    std::filesystem::remove(path);
    WriteBitmap(path, Qt::blue);
    pane.LoadPicture(path);
    EXPECT_EQ(Shown(picture), QColor(Qt::blue));
    EXPECT_EQ(picture.size(), QSize(4, 3));
}

TEST(PreviewPaneTest, AFailedLoadRaisesTheControlsErrorAndKeepsThePicture) {
    TempDir dir;
    QLabel status;
    QLabel picture;
    PreviewPane pane(&status, &picture);
    WriteBitmap(dir.File("good.bmp"), Qt::green);
    pane.LoadPicture(dir.File("good.bmp"));
    test::WriteText(dir.Path() / "temp.bmp", "no bitmap");
    test::WriteBytes(dir.Path() / "png.bmp", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});

    EXPECT_EQ(LoadError(pane, dir.File("missing.bmp")), "Cannot open file " + dir.File("missing.bmp"));
    EXPECT_EQ(LoadError(pane, dir.File("temp.bmp")), "Bitmap image is not valid");
    EXPECT_EQ(LoadError(pane, dir.File("png.bmp")), "Bitmap image is not valid");
    EXPECT_EQ(Shown(picture), QColor(Qt::green));
}

std::vector<unsigned char> BitmapBytes(QColor colour) {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return {bytes.begin(), bytes.end()};
}

// The temporary folder is the user's to choose, and its name need not be UTF-8.
TEST(PreviewPaneTest, APictureInAFolderNamedInAnotherEncodingLoads) {
    TempDir dir;
    const std::string folder = dir.File("Temp \xE9t\xE9");
    std::filesystem::create_directory(folder);
    test::WriteBytes(folder + "/temp.bmp", BitmapBytes(Qt::blue));
    QLabel status;
    QLabel picture;
    PreviewPane pane(&status, &picture);
    EXPECT_EQ(LoadError(pane, folder + "/temp.bmp"), "");
    EXPECT_EQ(Shown(picture), QColor(Qt::blue));
}

// Someone who may write to the temporary folder must not make the preview show
// another file or wait on a pipe.
TEST(PreviewPaneTest, ALinkOrPipeInPlaceOfThePreviewFileIsNoPicture) {
    TempDir dir;
    test::WriteBytes(dir.Path() / "other.bmp", BitmapBytes(Qt::red));
    std::filesystem::create_symlink(dir.Path() / "other.bmp", dir.Path() / "link.bmp");
    ASSERT_EQ(::mkfifo(dir.File("pipe.bmp").c_str(), 0600), 0);
    QLabel status;
    QLabel picture;
    PreviewPane pane(&status, &picture);
    EXPECT_EQ(LoadError(pane, dir.File("link.bmp")), "Cannot open file " + dir.File("link.bmp"));
    EXPECT_EQ(LoadError(pane, dir.File("pipe.bmp")), "Cannot open file " + dir.File("pipe.bmp"));
    EXPECT_TRUE(picture.pixmap().isNull());
}

// An uncompressed bitmap of 24 or 32 bits whose pixel at (x, y) has the colour
// (x * 40, y * 50, x + y), stored bottom-up or top-down.
std::vector<unsigned char> PlainBitmap(int width, int height, int bits, bool topDown) {
    const std::size_t stride =
        (static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 31) / 32 * 4;
    std::vector<unsigned char> bytes(54 + stride * static_cast<std::size_t>(height), 0);
    auto put = [&](std::size_t at, std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(2, static_cast<std::uint32_t>(bytes.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<std::uint32_t>(width), 4);
    put(22, static_cast<std::uint32_t>(topDown ? -height : height), 4);
    put(26, 1, 2);
    put(28, static_cast<std::uint32_t>(bits), 2);
    for (int y = 0; y < height; ++y) {
        const std::size_t row = 54 + stride * static_cast<std::size_t>(topDown ? y : height - 1 - y);
        for (int x = 0; x < width; ++x) {
            unsigned char* pixel = &bytes[row + static_cast<std::size_t>(x * bits / 8)];
            pixel[0] = static_cast<unsigned char>(x + y);
            pixel[1] = static_cast<unsigned char>(y * 50);
            pixel[2] = static_cast<unsigned char>(x * 40);
        }
    }
    return bytes;
}

std::vector<unsigned char> SavedByQt(QImage::Format format) {
    QImage image(5, 3, QImage::Format_RGB32);
    image.fill(QColor(10, 200, 30));
    image.setPixelColor(4, 0, QColor(250, 5, 90));
    image = image.convertToFormat(format);
    TempDir dir;
    if (!image.save(PathToQString(dir.File("qt.bmp")), "BMP")) return {};
    return test::ReadBytes(dir.Path() / "qt.bmp");
}

// What the pane shows from bytes, or the error it raises.
std::string FromBytes(std::span<const unsigned char> bytes, QImage& picture) {
    try {
        DecodeBitmap(bytes, picture);
    } catch (const Error& error) {
        return error.what();
    }
    return "";
}

// The preview shows the bytes the codec wrote instead of reading the file back:
// the picture must be the one the file gives, bit for bit.
TEST(PreviewPaneTest, BitmapBytesShowAsTheFileHoldingThemDoes) {
    std::vector<unsigned char> cutOff = PlainBitmap(7, 5, 24, false);
    cutOff.resize(cutOff.size() - 3);
    // A bitmap cut off shows the rows it has; the others' pixels are undefined.
    const struct {
        const char* what;
        std::vector<unsigned char> bytes;
        bool whole;
    } cases[] = {
        {"24 bits, bottom-up, padded rows", PlainBitmap(7, 5, 24, false), true},
        {"24 bits, top-down", PlainBitmap(6, 4, 24, true), true},
        {"32 bits", PlainBitmap(3, 2, 32, false), true},
        {"written by Qt from RGB32", SavedByQt(QImage::Format_RGB32), true},
        {"written by Qt with a palette", SavedByQt(QImage::Format_Indexed8), true},
        {"pixel data cut off", cutOff, false},
        {"no bitmap", {'B', 'M', 0, 0}, true},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.bytes.empty());
        test::WriteBytes(dir.Path() / "temp.bmp", c.bytes);
        std::string fileError;
        QImage fromFile;
        try {
            fromFile = LoadBitmapFile(dir.File("temp.bmp"));
        } catch (const Error& error) {
            fileError = error.what();
        }
        QImage fromBytes;
        EXPECT_EQ(FromBytes(c.bytes, fromBytes), fileError);
        EXPECT_EQ(fromBytes.size(), fromFile.size());
        if (fileError.empty() && c.whole) {
            EXPECT_EQ(fromBytes.convertToFormat(QImage::Format_ARGB32),
                      fromFile.convertToFormat(QImage::Format_ARGB32));
        }
    }
}

TEST(PreviewPaneTest, PicturesOfTheSameSizeReuseOneBuffer) {
    QLabel status;
    QLabel picture;
    PreviewPane pane(&status, &picture);
    QImage decoded;
    DecodeBitmap(PlainBitmap(64, 32, 24, false), decoded);
    const uchar* buffer = decoded.constBits();
    DecodeBitmap(PlainBitmap(64, 32, 32, true), decoded);
    EXPECT_EQ(decoded.constBits(), buffer);
    EXPECT_EQ(decoded.pixelColor(3, 2), QColor(120, 100, 5));

    pane.ShowBitmap(PlainBitmap(64, 32, 24, false));
    EXPECT_EQ(Shown(picture), QColor(0, 0, 0));
    EXPECT_EQ(picture.size(), QSize(64, 32));
    // The control's own picture is written over, not copied, while the size holds.
    const uchar* shown = picture.pixmap().toImage().constBits();
    pane.ShowBitmap(PlainBitmap(64, 32, 32, true));
    EXPECT_EQ(picture.pixmap().toImage().constBits(), shown);
    EXPECT_EQ(picture.pixmap().toImage().pixelColor(3, 2), QColor(120, 100, 5));
    // A bitmap of another size, and one that cannot be shown: the picture before stays.
    pane.ShowBitmap(PlainBitmap(8, 4, 24, true));
    EXPECT_EQ(picture.size(), QSize(8, 4));
    EXPECT_THROW(pane.ShowBitmap(std::vector<unsigned char>{'B', 'M', 0}), Error);
    EXPECT_EQ(picture.pixmap().size(), QSize(8, 4));
    EXPECT_EQ(picture.pixmap().toImage().pixelColor(7, 3), QColor(24, 150, 10));
    EXPECT_EQ(FromBytes(std::vector<unsigned char>{'x'}, decoded), "Bitmap image is not valid");
    EXPECT_EQ(decoded.constBits(), buffer);
}

}  // namespace
}  // namespace velmora
