#include "ui/PreviewPane.h"

#include <QBuffer>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/Error.h"
#include "platform/File.h"

namespace velmora {

QImage LoadBitmapFile(const std::string& path) {
    // Read through the platform's files, not Qt's: the folder's name is bytes that
    // need not be UTF-8, and in a folder others may write to, a link or a pipe put
    // in the file's place must not be followed or waited on.
    QByteArray bytes;
    try {
        File file = File::OpenRegularForReading(path);
        bytes.resize(static_cast<qsizetype>(file.Size()));
        bytes.resize(static_cast<qsizetype>(file.Read(bytes.data(), static_cast<std::size_t>(bytes.size()))));
    } catch (const Error&) {
        throw Error("Cannot open file " + path);
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // The extension names the picture type: a ".bmp" file must hold a bitmap.
    QImageReader reader(&buffer, "bmp");
    const QImage image = reader.read();
    if (image.isNull()) throw Error("Bitmap image is not valid");
    return image;
}

namespace {

std::uint32_t Read32(const unsigned char* bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

// Where the pixels of an uncompressed 24- or 32-bit bitmap lie, what the image
// library writes for a texture.
struct PlainBitmap {
    int width = 0;
    int rows = 0;
    unsigned bits = 0;
    std::size_t stride = 0;
    std::size_t pixelsAt = 0;
    bool bottomUp = true;
};

// Nothing for any other kind of bitmap, and for one whose pixels are not all there.
std::optional<PlainBitmap> FindPlainBitmap(std::span<const unsigned char> bitmap) {
    constexpr std::size_t fileHeader = 14, infoHeader = 40;
    if (bitmap.size() < fileHeader + infoHeader || bitmap[0] != 'B' || bitmap[1] != 'M') return std::nullopt;
    const unsigned char* info = bitmap.data() + fileHeader;
    const std::uint32_t pixelsAt = Read32(bitmap.data() + 10);
    const auto width = static_cast<std::int32_t>(Read32(info + 4));
    const auto height = static_cast<std::int32_t>(Read32(info + 8));
    const unsigned bits = info[14] | unsigned{info[15]} << 8;
    if (Read32(info) < infoHeader || Read32(info + 16) != 0 || (bits != 24 && bits != 32))
        return std::nullopt;
    if (width <= 0 || height == 0 || height == INT32_MIN || width > 32768 || std::abs(height) > 32768)
        return std::nullopt;
    PlainBitmap plain{width,    std::abs(height),
                      bits,     (static_cast<std::size_t>(width) * bits + 31) / 32 * 4,
                      pixelsAt, height > 0};
    if (pixelsAt > bitmap.size() ||
        (bitmap.size() - pixelsAt) / plain.stride < static_cast<std::size_t>(plain.rows))
        return std::nullopt;
    return plain;
}

// Into a picture of the bitmap's size in Format_RGB32.
void CopyPixels(std::span<const unsigned char> bitmap, const PlainBitmap& plain, QImage& picture) {
    // Locals, so that the stores into the picture cannot be taken to change them.
    const int width = plain.width;
    const int rows = plain.rows;
    const std::size_t step = plain.bits / 8;
    for (int y = 0; y < rows; ++y) {
        const unsigned char* source =
            bitmap.data() + plain.pixelsAt +
            plain.stride * static_cast<std::size_t>(plain.bottomUp ? rows - 1 - y : y);
        auto* target = reinterpret_cast<QRgb*>(picture.scanLine(y));
        if (step == 4 && std::endian::native == std::endian::little) {
            // Blue, green, red and a fourth byte are 0xAARRGGBB read whole; the
            // picture is opaque, as the control shows it.
            for (int x = 0; x < width; ++x) {
                std::uint32_t pixel;
                std::memcpy(&pixel, source + 4 * static_cast<std::size_t>(x), 4);
                target[x] = pixel | 0xFF000000u;
            }
        } else {
            for (int x = 0; x < width; ++x, source += step) target[x] = qRgb(source[2], source[1], source[0]);
        }
    }
}

bool Fits(const QImage& picture, const PlainBitmap& plain) {
    return picture.width() == plain.width && picture.height() == plain.rows &&
           picture.format() == QImage::Format_RGB32;
}

// Any other bitmap, through Qt's reader.
QImage DecodeOtherBitmap(std::span<const unsigned char> bitmap) {
    QImage picture = QImage::fromData(
        bitmap.data(), static_cast<int>(std::min<std::size_t>(bitmap.size(), INT32_MAX)), "BMP");
    if (picture.isNull()) throw Error("Bitmap image is not valid");
    return picture;
}

}  // namespace

void DecodeBitmap(std::span<const unsigned char> bitmap, QImage& picture) {
    const std::optional<PlainBitmap> plain = FindPlainBitmap(bitmap);
    if (!plain) {
        picture = DecodeOtherBitmap(bitmap);
        return;
    }
    if (!Fits(picture, *plain)) {
        QImage fresh(plain->width, plain->rows, QImage::Format_RGB32);
        if (fresh.isNull()) throw Error("Bitmap image is not valid");
        picture = std::move(fresh);
    }
    CopyPixels(bitmap, *plain, picture);
}

void PreviewPane::SetPictureVisible(bool visible) {
    picture_->setVisible(visible);
}

void PreviewPane::SetStatusText(const std::string& text) {
    statusLine_->setText(QString::fromStdString(text));
}

void PreviewPane::LoadPicture(const std::string& path) {
    Show(LoadBitmapFile(path));
}

void PreviewPane::ShowBitmap(std::span<const unsigned char> bitmap) {
    const std::optional<PlainBitmap> plain = FindPlainBitmap(bitmap);
    if (!plain) {
        Show(DecodeOtherBitmap(bitmap));
        return;
    }
    // The picture shown last is written over where it has the same size: the
    // control lets go of it, which leaves its pixels to us alone. Otherwise a new
    // one, made before the control's picture is touched: on failure that stays.
    QImage picture;
    {
        const QPixmap shown = picture_->pixmap();
        if (shown.width() == plain->width && shown.height() == plain->rows) picture = shown.toImage();
    }
    if (!Fits(picture, *plain)) {
        picture = QImage(plain->width, plain->rows, QImage::Format_RGB32);
        if (picture.isNull()) throw Error("Bitmap image is not valid");
    }
    picture_->setPixmap(QPixmap());
    CopyPixels(bitmap, *plain, picture);
    Show(std::move(picture));
}

void PreviewPane::Show(QImage image) {
    const QSize size = image.size();
    // Handed over whole, the picture becomes the pixmap without a copy.
    picture_->setPixmap(QPixmap::fromImage(std::move(image)));
    picture_->resize(size);
}

}  // namespace velmora
