#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "platform/Error.h"
#include "support/TempDir.h"
#include "ui/PreviewPane.h"
#include "ui/qt/Picture.h"
#include "ui/qt/QtText.h"

namespace velmora {
namespace {

using test::TempDir;

void WriteBitmap(const std::string& path, QColor colour) {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(PathToQString(path), "BMP"));
}

// What the control draws, where it is not covered.
QImage Drawn(QtImage& picture) {
    QImage drawn(picture.size(), QImage::Format_RGB32);
    drawn.fill(Qt::magenta);
    picture.render(&drawn, QPoint(), QRegion(), QWidget::RenderFlags());
    return drawn;
}

QColor Shown(QtImage& picture) {
    return Drawn(picture).pixelColor(0, 0);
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
    QtLabel status;
    QtImage picture;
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
    QtLabel status;
    QtImage picture;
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
    QtLabel status;
    QtImage picture;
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
    QtLabel status;
    QtImage picture;
    PreviewPane pane(&status, &picture);
    EXPECT_EQ(LoadError(pane, dir.File("link.bmp")), "Cannot open file " + dir.File("link.bmp"));
    EXPECT_EQ(LoadError(pane, dir.File("pipe.bmp")), "Cannot open file " + dir.File("pipe.bmp"));
    EXPECT_TRUE(picture.Picture().IsNull());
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

// The picture a bitmap control shows of these bytes: Qt's reader of the file.
QImage ReadByQt(const std::vector<unsigned char>& bytes, std::string& error) {
    TempDir dir;
    test::WriteBytes(dir.Path() / "temp.bmp", bytes);
    const QImage read(PathToQString(dir.File("temp.bmp")), "BMP");
    error = read.isNull() ? "Bitmap image is not valid" : "";
    return read.convertToFormat(QImage::Format_RGB32);
}

// What a 32-bit bottom-up bitmap whose fourth bytes are its alpha shows: Qt's
// reading of its colours, laid over the checkerboard with that alpha.
QImage OverCheckerboard(const QImage& colours, const std::vector<unsigned char>& bitmap) {
    QImage argb = colours.convertToFormat(QImage::Format_ARGB32);
    const auto stride = static_cast<std::size_t>(argb.width()) * 4;
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            QColor colour = argb.pixelColor(x, y);
            colour.setAlpha(bitmap[54 + stride * static_cast<std::size_t>(argb.height() - 1 - y) +
                                   4 * static_cast<std::size_t>(x) + 3]);
            argb.setPixelColor(x, y, colour);
        }
    }
    QImage shown(argb.size(), QImage::Format_RGB32);
    QPainter painter(&shown);
    PaintCheckerboard(painter, shown.rect());
    painter.drawImage(0, 0, argb);
    return shown;
}

// The preview shows the bytes the codec wrote instead of reading the file back,
// drawn straight from the bitmap's rows: what is drawn must be the picture the
// file gives, bit for bit, whether the bytes were copied or kept.
TEST(PreviewPaneTest, BitmapBytesDrawAsTheFileHoldingThemReads) {
    std::vector<unsigned char> cutOff = PlainBitmap(7, 5, 24, false);
    cutOff.resize(cutOff.size() - 3);
    std::vector<unsigned char> alpha = PlainBitmap(5, 3, 32, false);
    for (std::size_t at = 54 + 3; at < alpha.size(); at += 4) alpha[at] = static_cast<unsigned char>(at * 7);
    // A bitmap cut off shows the rows it has; the others' pixels are undefined.
    const struct {
        const char* what;
        std::vector<unsigned char> bytes;
        bool whole;
    } cases[] = {
        {"24 bits, bottom-up, padded rows", PlainBitmap(7, 5, 24, false), true},
        {"24 bits, top-down", PlainBitmap(6, 4, 24, true), true},
        {"32 bits", PlainBitmap(3, 2, 32, false), true},
        {"32 bits, odd width, fourth bytes that vary: its alpha", alpha, true},
        {"written by Qt from RGB32", SavedByQt(QImage::Format_RGB32), true},
        {"written by Qt with a palette", SavedByQt(QImage::Format_Indexed8), true},
        {"pixel data cut off", cutOff, false},
        {"no bitmap", {'B', 'M', 0, 0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.bytes.empty());
        std::string fileError;
        const QImage fromFile = ReadByQt(c.bytes, fileError);
        for (const bool keep : {false, true}) {
            SCOPED_TRACE(keep ? "kept" : "copied");
            QtImage picture;
            std::vector<unsigned char> bytes = c.bytes;
            std::string error;
            try {
                if (keep) {
                    picture.Keep(bytes);
                } else {
                    picture.Show(bytes);
                }
            } catch (const Error& e) {
                error = e.what();
            }
            EXPECT_EQ(error, fileError);
            if (!fileError.empty()) continue;
            EXPECT_EQ(picture.size(), fromFile.size());
            if (c.whole) {
                EXPECT_EQ(Drawn(picture),
                          &c.bytes == &cases[3].bytes ? OverCheckerboard(fromFile, c.bytes) : fromFile);
            }
        }
    }
}

// Scrolling draws parts of the picture; each must be the same part of the whole.
TEST(PreviewPaneTest, APartDrawnIsThatPartOfThePicture) {
    for (const int bits : {24, 32}) {
        SCOPED_TRACE(bits);
        const std::vector<unsigned char> bytes = PlainBitmap(37, 23, bits, false);
        std::string error;
        const QImage whole = ReadByQt(bytes, error);
        BitmapPicture picture;
        picture.Show(bytes);
        for (const QRect part : {QRect(5, 3, 20, 11), QRect(30, 0, 7, 23), QRect(0, 20, 37, 3),
                                 QRect(-4, -4, 10, 10), QRect(35, 21, 50, 50)}) {
            SCOPED_TRACE(part.x());
            QImage drawn(whole.size(), QImage::Format_RGB32);
            drawn.fill(Qt::magenta);
            {
                QPainter painter(&drawn);
                picture.Paint(painter, part);
            }
            for (int y = 0; y < drawn.height(); ++y) {
                for (int x = 0; x < drawn.width(); ++x) {
                    const QRgb expected = part.contains(x, y) ? whole.pixel(x, y) : QColor(Qt::magenta).rgb();
                    ASSERT_EQ(drawn.pixel(x, y), expected) << x << ", " << y;
                }
            }
        }
    }
}

// Whether a 32-bit bitmap's fourth bytes are its alpha is learnt from the part
// drawn where that tells: whatever a part shows must be that part of the whole
// picture as a file of the same bytes shows it (laid over the checkerboard where
// the whole picture's fourth bytes vary), and HasAlpha must say the same.
TEST(PreviewPaneTest, APartDrawnShowsTheAlphaOfTheWholePicture) {
    constexpr int width = 40, height = 20;
    const QRect part(2, 3, 10, 8);  // bitmap rows 9 to 16 from the bottom
    // The fourth byte of each pixel: inside the part, elsewhere, and of one pixel
    // outside the part (at 30, 15).
    const struct {
        const char* what;
        unsigned char inside, outside, odd;
        bool alpha;
    } cases[] = {
        {"all 255", 255, 255, 255, false},
        {"all 0", 0, 0, 0, false},
        {"0 in the part, one pixel elsewhere not", 0, 0, 128, true},
        {"255 in the part, varying elsewhere", 255, 0, 0, true},
        {"all 7 but one pixel elsewhere", 7, 7, 8, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> bytes = PlainBitmap(width, height, 32, false);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const unsigned char fourth = x == 30 && y == 15    ? c.odd
                                             : part.contains(x, y) ? c.inside
                                                                   : c.outside;
                bytes[54 + static_cast<std::size_t>(height - 1 - y) * width * 4 +
                      static_cast<std::size_t>(x) * 4 + 3] = fourth;
            }
        }
        std::string error;
        const QImage colours = ReadByQt(bytes, error);
        const QImage whole = c.alpha ? OverCheckerboard(colours, bytes) : colours;
        for (const bool overCheckerboard : {true, false}) {
            SCOPED_TRACE(overCheckerboard ? "over the checkerboard" : "alone");
            BitmapPicture picture;
            std::vector<unsigned char> kept = bytes;
            picture.Keep(kept);
            QImage drawn(width, height, QImage::Format_RGB32);
            drawn.fill(Qt::magenta);
            {
                QPainter painter(&drawn);
                painter.fillRect(part, QColor(204, 204, 204));  // what lies beneath without the checkerboard
                picture.Paint(painter, part, overCheckerboard);
            }
            for (int y = part.top(); y <= part.bottom(); ++y) {
                for (int x = part.left(); x <= part.right(); ++x) {
                    // Without the checkerboard a see-through part shows what lies beneath.
                    if (!overCheckerboard && c.alpha && c.inside != 255) continue;
                    ASSERT_EQ(drawn.pixel(x, y), whole.pixel(x, y)) << x << ", " << y;
                }
            }
            EXPECT_EQ(drawn.pixel(0, 0), QColor(Qt::magenta).rgb());
            EXPECT_EQ(picture.HasAlpha(), c.alpha);
        }
    }
}

// The checkerboard beneath a see-through picture: squares of 8 pixels, white and
// light grey, the white one at the origin, however the area lies.
TEST(PreviewPaneTest, TheCheckerboardHasItsSquaresCountedFromTheOrigin) {
    const struct {
        QRect area;
        QPoint origin;
    } cases[] = {
        {QRect(0, 0, 40, 30), QPoint(0, 0)},
        {QRect(5, 3, 21, 17), QPoint(0, 0)},
        {QRect(0, 0, 40, 30), QPoint(3, 5)},
        {QRect(9, 2, 20, 20), QPoint(-5, 11)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.area.x() * 100 + c.origin.x());
        QImage drawn(40, 30, QImage::Format_RGB32);
        drawn.fill(Qt::magenta);
        {
            QPainter painter(&drawn);
            PaintCheckerboard(painter, c.area, c.origin);
        }
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const auto square = [](int at, int from) { return (at - from + 800) / 8; };
                const QRgb expected = !c.area.contains(x, y) ? QColor(Qt::magenta).rgb()
                                      : (square(x, c.origin.x()) + square(y, c.origin.y())) % 2 == 0
                                          ? qRgb(255, 255, 255)
                                          : qRgb(204, 204, 204);
                ASSERT_EQ(drawn.pixel(x, y), expected) << x << ", " << y;
            }
        }
    }
}

TEST(PreviewPaneTest, AKeptBitmapGivesBackTheBytesOfThePictureBefore) {
    QtLabel status;
    QtImage picture;
    PreviewPane pane(&status, &picture);
    std::vector<unsigned char> first = PlainBitmap(64, 32, 24, false);
    const unsigned char* firstBuffer = first.data();
    pane.KeepBitmap(first);
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(picture.size(), QSize(64, 32));

    std::vector<unsigned char> second = PlainBitmap(64, 32, 32, true);
    const unsigned char* secondBuffer = second.data();
    pane.KeepBitmap(second);
    EXPECT_EQ(second.data(), firstBuffer);
    EXPECT_EQ(Drawn(picture).pixelColor(3, 2), QColor(120, 100, 5));

    // A copy goes into the buffer kept while the size holds.
    pane.ShowBitmap(PlainBitmap(64, 32, 24, true));
    EXPECT_EQ(Drawn(picture).pixelColor(3, 2), QColor(120, 100, 5));
    pane.KeepBitmap(second);
    EXPECT_EQ(second.data(), secondBuffer);

    // Another kind of bitmap is decoded and its bytes left to the caller; one that
    // cannot be shown leaves the picture before.
    std::vector<unsigned char> palette = SavedByQt(QImage::Format_Indexed8);
    pane.KeepBitmap(palette);
    EXPECT_FALSE(palette.empty());
    EXPECT_EQ(picture.size(), QSize(5, 3));
    EXPECT_EQ(Shown(picture), QColor(10, 200, 30));
    std::vector<unsigned char> broken{'B', 'M', 0};
    EXPECT_THROW(pane.KeepBitmap(broken), Error);
    EXPECT_THROW(pane.ShowBitmap(broken), Error);
    EXPECT_EQ(broken.size(), 3u);
    EXPECT_EQ(picture.size(), QSize(5, 3));
    EXPECT_EQ(Shown(picture), QColor(10, 200, 30));
}

}  // namespace
}  // namespace velmora
