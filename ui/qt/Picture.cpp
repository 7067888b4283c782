#include "ui/qt/Picture.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

#include "files/PictureFile.h"
#include "platform/Error.h"

namespace velmora {

namespace {

constexpr const char* kNotABitmap = "Bitmap image is not valid";

std::uint32_t Read32(const unsigned char* bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

// Nothing for any other kind of bitmap, and for one whose pixels are not all there.
std::optional<BitmapPicture::Rows> FindRows(std::span<const unsigned char> bitmap) {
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
    BitmapPicture::Rows rows{width,    std::abs(height),
                             bits,     (static_cast<std::size_t>(width) * bits + 31) / 32 * 4,
                             pixelsAt, height > 0};
    if (pixelsAt > bitmap.size() ||
        (bitmap.size() - pixelsAt) / rows.stride < static_cast<std::size_t>(rows.height))
        return std::nullopt;
    return rows;
}

// Any other bitmap, through Qt's reader.
QImage DecodeOtherBitmap(std::span<const unsigned char> bitmap) {
    QImage picture = QImage::fromData(
        bitmap.data(), static_cast<int>(std::min<std::size_t>(bitmap.size(), INT32_MAX)), "BMP");
    if (picture.isNull()) throw Error(kNotABitmap);
    return picture;
}

// Whether the fourth bytes of a 32-bit bitmap vary: then they are its alpha.
bool VariesInAlpha(const std::vector<unsigned char>& bitmap, const BitmapPicture::Rows& rows) {
    if (rows.bits != 32) return false;
    const unsigned char first = bitmap[rows.pixelsAt + 3];
    const std::uint32_t same = std::uint32_t{first} * 0x01010101u;
    for (int y = 0; y < rows.height; ++y) {
        const unsigned char* row = bitmap.data() + rows.pixelsAt + rows.stride * static_cast<std::size_t>(y);
        // A row at a time, with no branch inside: the compiler makes it a vector loop.
        std::uint32_t differs = 0;
        for (int x = 0; x < rows.width; ++x) {
            std::uint32_t pixel;
            std::memcpy(&pixel, row + 4 * static_cast<std::size_t>(x), 4);
            differs |= pixel ^ same;
        }
        if ((differs & 0xFF000000u) != 0) return true;
    }
    // All transparent or all opaque: opaque either way.
    return false;
}

// The fourth bytes of a part of a 32-bit bitmap: the AND and the OR of them all.
struct FourthBytes {
    unsigned all = 0xFF;
    unsigned any = 0;
};

// The part `area` of the bitmap's picture into the top left of `target`, in
// Format_RGB32 (Format_ARGB32 where `alpha`), top row first; without alpha
// opaque as Qt's reader makes it. `fourth`, where given, gets the fourth bytes of
// the part of a 32-bit bitmap, which are then copied as they are (`alpha` true).
void ConvertRows(const unsigned char* bitmap, const BitmapPicture::Rows& rows, const QRect& area, bool alpha,
                 QImage& target, FourthBytes* fourth = nullptr) {
    const std::uint32_t opaque = alpha ? 0u : 0xFF000000u;
    // Locals, so that the stores into the picture cannot be taken to change them.
    const int width = area.width();
    const std::size_t step = rows.bits / 8;
    std::uint32_t all = 0xFFFFFFFFu, any = 0;
    for (int y = 0; y < area.height(); ++y) {
        const int row = area.top() + y;
        const unsigned char* source =
            bitmap + rows.pixelsAt +
            rows.stride * static_cast<std::size_t>(rows.bottomUp ? rows.height - 1 - row : row) +
            step * static_cast<std::size_t>(area.left());
        auto* out = reinterpret_cast<QRgb*>(target.scanLine(y));
        if (step == 4 && std::endian::native == std::endian::little) {
            // Blue, green, red and a fourth byte are 0xXXRRGGBB read whole.
            if (fourth != nullptr) {
                for (int x = 0; x < width; ++x) {
                    std::uint32_t pixel;
                    std::memcpy(&pixel, source + 4 * static_cast<std::size_t>(x), 4);
                    all &= pixel;
                    any |= pixel;
                    out[x] = pixel;
                }
            } else {
                for (int x = 0; x < width; ++x) {
                    std::uint32_t pixel;
                    std::memcpy(&pixel, source + 4 * static_cast<std::size_t>(x), 4);
                    out[x] = pixel | opaque;
                }
            }
        } else {
            for (int x = 0; x < width; ++x, source += step) {
                if (fourth != nullptr) {
                    all &= std::uint32_t{source[3]} << 24;
                    any |= std::uint32_t{source[3]} << 24;
                    out[x] = qRgba(source[2], source[1], source[0], source[3]);
                } else {
                    out[x] = qRgb(source[2], source[1], source[0]);
                }
            }
        }
    }
    if (fourth != nullptr) {
        fourth->all = all >> 24;
        fourth->any = any >> 24;
    }
}

// Makes the first `size` of an image converted with its fourth bytes opaque.
void MakeOpaque(QImage& image, const QSize& size) {
    for (int y = 0; y < size.height(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) out[x] |= 0xFF000000u;
    }
}

}  // namespace

void BitmapPicture::Load(const std::string& path) {
    std::vector<unsigned char> bytes = ReadPictureFile(path);
    Keep(bytes);
}

void BitmapPicture::Show(std::span<const unsigned char> bitmap) {
    const std::optional<Rows> rows = FindRows(bitmap);
    if (!rows) {
        Show(DecodeOtherBitmap(bitmap));
        return;
    }
    // Into the buffer of the picture before: while the size stays, its pages are
    // mapped already. On failure it is left whole.
    try {
        bytes_.assign(bitmap.begin(), bitmap.end());
    } catch (const std::bad_alloc&) {
        throw Error(kNotABitmap);
    }
    rows_ = *rows;
    image_ = QImage();
    // Learnt where it matters (see Paint).
    alpha_ = rows_.bits == 32 ? std::nullopt : std::optional<bool>(false);
}

void BitmapPicture::Keep(std::vector<unsigned char>& bitmap) {
    const std::optional<Rows> rows = FindRows(bitmap);
    if (!rows) {
        Show(DecodeOtherBitmap(bitmap));
        return;
    }
    bytes_.swap(bitmap);
    rows_ = *rows;
    image_ = QImage();
    // Learnt where it matters (see Paint).
    alpha_ = rows_.bits == 32 ? std::nullopt : std::optional<bool>(false);
}

void BitmapPicture::Show(QImage image) {
    // The kept buffer stays for the next bitmap kept: it goes back to whoever fills it.
    rows_ = Rows();
    image_ = std::move(image);
    alpha_ = image_.hasAlphaChannel();
}

bool BitmapPicture::IsNull() const {
    return rows_.width == 0 && image_.isNull();
}

QSize BitmapPicture::Size() const {
    return rows_.width != 0 ? QSize(rows_.width, rows_.height) : image_.size();
}

bool BitmapPicture::HasAlpha() const {
    if (!alpha_) alpha_ = VariesInAlpha(bytes_, rows_);
    return *alpha_;
}

void BitmapPicture::Paint(QPainter& painter, const QRect& area, bool overCheckerboard) const {
    const QRect part = area.intersected(QRect(QPoint(0, 0), Size()));
    if (part.isEmpty()) return;
    if (rows_.width == 0) {
        if (overCheckerboard && HasAlpha()) PaintCheckerboard(painter, part);
        painter.drawImage(part.topLeft(), image_, part);
        return;
    }
    // Only what is drawn is converted: a part of the window at most, however large
    // the texture.
    if (scratch_.width() < part.width() || scratch_.height() < part.height()) {
        QImage larger(std::max(scratch_.width(), part.width()), std::max(scratch_.height(), part.height()),
                      QImage::Format_ARGB32);
        if (larger.isNull()) return;
        scratch_ = std::move(larger);
    }
    bool alpha = false;
    if (alpha_) {
        alpha = *alpha_;
        ConvertRows(bytes_.data(), rows_, part, alpha, scratch_);
    } else {
        // A 32-bit bitmap whose alpha is not known yet: the part as it is. Where its
        // fourth bytes are all 255 it looks the same with alpha and without; where
        // they vary the picture has alpha; only where they are the same other value
        // throughout does the rest of the picture decide.
        FourthBytes fourth;
        ConvertRows(bytes_.data(), rows_, part, true, scratch_, &fourth);
        if (fourth.all != 0xFF) {
            alpha = fourth.all != fourth.any || HasAlpha();
            if (fourth.all != fourth.any) alpha_ = true;
            if (!alpha) MakeOpaque(scratch_, part.size());
        }
    }
    (void)scratch_.reinterpretAsFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (overCheckerboard && alpha) PaintCheckerboard(painter, part);
    painter.drawImage(part.topLeft(), scratch_, QRect(QPoint(0, 0), part.size()));
}

QImage BitmapPicture::Whole() const {
    if (rows_.width == 0) return image_;
    const bool alpha = HasAlpha();
    QImage whole(rows_.width, rows_.height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (whole.isNull()) return whole;
    ConvertRows(bytes_.data(), rows_, QRect(0, 0, rows_.width, rows_.height), alpha, whole);
    return whole;
}

void PaintCheckerboard(QPainter& painter, const QRect& area, QPoint origin) {
    constexpr int square = 8;
    // Two squares by two, laid as one brush: one fill, where a square at a time
    // took thousands for a window's worth.
    static const QBrush tiles = [] {
        QImage tile(2 * square, 2 * square, QImage::Format_RGB32);
        tile.fill(QColor(255, 255, 255));
        QPainter tilePainter(&tile);
        tilePainter.fillRect(QRect(square, 0, square, square), QColor(204, 204, 204));
        tilePainter.fillRect(QRect(0, square, square, square), QColor(204, 204, 204));
        return QBrush(tile);
    }();
    const QPoint brushOrigin = painter.brushOrigin();
    painter.setBrushOrigin(origin);
    painter.fillRect(area, tiles);
    painter.setBrushOrigin(brushOrigin);
}

void QtImage::Load(const std::string& path) {
    picture_.Load(path);
    Changed();
}

void QtImage::Show(std::span<const unsigned char> bitmap) {
    picture_.Show(bitmap);
    Changed();
}

void QtImage::Keep(std::vector<unsigned char>& bitmap) {
    picture_.Keep(bitmap);
    Changed();
}

void QtImage::Show(QImage image) {
    picture_.Show(std::move(image));
    Changed();
}

QSize QtImage::sizeHint() const {
    return picture_.IsNull() ? QWidget::sizeHint() : picture_.Size();
}

void QtImage::SetFit(bool fit) {
    if (fit == fit_) return;
    fit_ = fit;
    Changed();
}

void QtImage::FitInto(QSize room) {
    if (!fit_ || picture_.IsNull()) return;
    const QSize fitted = picture_.Size().scaled(room.expandedTo(QSize(1, 1)), Qt::KeepAspectRatio);
    if (fitted != size()) resize(fitted.expandedTo(QSize(1, 1)));
}

void QtImage::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (picture_.IsNull()) return;
    const bool scaled = size() != picture_.Size();
    if (!scaled) {
        for (const QRect& area : event->region()) picture_.Paint(painter, area, true);
    } else {
        if (picture_.HasAlpha()) {
            for (const QRect& area : event->region()) PaintCheckerboard(painter, area.intersected(rect()));
        }
        // Smooth where it shrinks; where it grows, each texel a sharp block.
        if (scaled_.size() != size()) {
            const bool shrinks = width() < picture_.Size().width();
            scaled_ = picture_.Whole().scaled(size(), Qt::IgnoreAspectRatio,
                                              shrinks ? Qt::SmoothTransformation : Qt::FastTransformation);
        }
        painter.drawImage(0, 0, scaled_);
    }
}

void QtImage::Changed() {
    scaled_ = QImage();
    if (fit_ && !picture_.IsNull()) {
        // The pane gives the room; it sizes the picture when it lays out.
        resize(picture_.Size());
        if (container_ != nullptr) container_->Realign();
    } else {
        resize(picture_.Size());
    }
    update();
}

}  // namespace velmora
