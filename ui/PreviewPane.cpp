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

// Uncompressed 24- and 32-bit bitmaps, what the image library writes for a
// texture, straight into the picture's own buffer; false for any other kind.
bool DecodePlainBitmap(std::span<const unsigned char> bitmap, QImage& picture) {
    constexpr std::size_t fileHeader = 14, infoHeader = 40;
    if (bitmap.size() < fileHeader + infoHeader || bitmap[0] != 'B' || bitmap[1] != 'M') return false;
    const unsigned char* info = bitmap.data() + fileHeader;
    const std::uint32_t pixelsAt = Read32(bitmap.data() + 10);
    const auto width = static_cast<std::int32_t>(Read32(info + 4));
    const auto height = static_cast<std::int32_t>(Read32(info + 8));
    const unsigned bits = info[14] | unsigned{info[15]} << 8;
    if (Read32(info) < infoHeader || Read32(info + 16) != 0 || (bits != 24 && bits != 32)) return false;
    if (width <= 0 || height == 0 || height == INT32_MIN || width > 32768 || std::abs(height) > 32768)
        return false;
    const bool bottomUp = height > 0;
    const int rows = std::abs(height);
    const std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
    if (pixelsAt > bitmap.size() || (bitmap.size() - pixelsAt) / stride < static_cast<std::size_t>(rows))
        return false;

    if (picture.width() != width || picture.height() != rows || picture.format() != QImage::Format_RGB32) {
        picture = QImage(width, rows, QImage::Format_RGB32);
        if (picture.isNull()) return false;
    }
    for (int y = 0; y < rows; ++y) {
        const unsigned char* source =
            bitmap.data() + pixelsAt + stride * static_cast<std::size_t>(bottomUp ? rows - 1 - y : y);
        auto* target = reinterpret_cast<QRgb*>(picture.scanLine(y));
        if (bits == 32 && std::endian::native == std::endian::little) {
            // Blue, green, red and a fourth byte are 0xAARRGGBB read whole; the
            // picture is opaque, as the control shows it.
            for (std::int32_t x = 0; x < width; ++x, source += 4) {
                std::uint32_t pixel;
                std::memcpy(&pixel, source, 4);
                target[x] = pixel | 0xFF000000u;
            }
        } else {
            const std::size_t step = bits / 8;
            for (std::int32_t x = 0; x < width; ++x, source += step)
                target[x] = qRgb(source[2], source[1], source[0]);
        }
    }
    return true;
}

}  // namespace

void DecodeBitmap(std::span<const unsigned char> bitmap, QImage& picture) {
    if (DecodePlainBitmap(bitmap, picture)) return;
    QImage other = QImage::fromData(bitmap.data(),
                                    static_cast<int>(std::min<std::size_t>(bitmap.size(), INT32_MAX)), "BMP");
    if (other.isNull()) throw Error("Bitmap image is not valid");
    picture = std::move(other);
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
    DecodeBitmap(bitmap, decoded_);
    Show(decoded_);
}

void PreviewPane::Show(const QImage& image) {
    picture_->setPixmap(QPixmap::fromImage(image));
    picture_->resize(image.size());
}

}  // namespace velmora
