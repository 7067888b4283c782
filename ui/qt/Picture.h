#pragma once

#include <QImage>
#include <QWidget>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ui/qt/QtControls.h"

class QPainter;

namespace velmora {

// A picture from a Windows bitmap. An uncompressed bitmap of 24 or 32 bits (what
// the image library writes for a texture) is kept as its own bytes and drawn
// straight from its rows, so showing it costs no pass over the pixels; any other
// bitmap is decoded by Qt's reader. Either way it looks as Qt's reader shows the
// same bytes, the right way up, except that the fourth byte of a 32-bit bitmap is
// its alpha where it varies (the image library writes a texture's alpha there);
// one that is the same throughout (0 where a writer left it out) is no alpha.
// Whether it varies is learnt only where it matters: a part drawn whose fourth
// bytes are all 255 looks the same either way, so an opaque texture shown at its
// size is never looked at beyond what is drawn.
class BitmapPicture {
  public:
    // Replaces the picture with the bitmap in the file, read anew on every call: the
    // preview file always has the same name. Raises Error("Cannot open file <path>")
    // when the file cannot be opened (a link or a pipe in its place is not
    // followed or waited on) and Error("Bitmap image is not valid") for content
    // that is no readable bitmap. On failure the picture before stays.
    void Load(const std::string& path);
    // Replaces the picture with the bitmap held in these bytes, copied, with the
    // same error as Load for content that is no readable bitmap.
    void Show(std::span<const unsigned char> bitmap);
    // The same, but an uncompressed bitmap's bytes are kept themselves: `bitmap`
    // gets the buffer of the picture before, for the caller to fill next. Any other
    // bitmap is decoded and `bitmap` left as it was, as it is on failure.
    void Keep(std::vector<unsigned char>& bitmap);
    // Replaces the picture with this image.
    void Show(QImage image);

    bool IsNull() const;
    QSize Size() const;
    // Whether parts of the picture are transparent.
    bool HasAlpha() const;
    // Draws the part `area` of the picture at the same place of the painter; with
    // `overCheckerboard`, laid over the checkerboard where the picture has alpha
    // (left out where the part drawn is opaque throughout: it would not show).
    void Paint(QPainter& painter, const QRect& area, bool overCheckerboard = false) const;
    // The whole picture as one image (for drawing it scaled).
    QImage Whole() const;

    // Where the pixels of a kept bitmap lie.
    struct Rows {
        int width = 0;
        int height = 0;
        unsigned bits = 0;  // 24 or 32
        std::size_t stride = 0;
        std::size_t pixelsAt = 0;
        bool bottomUp = true;
    };

  private:
    std::vector<unsigned char> bytes_;  // the bitmap kept, where rows_ is set
    Rows rows_;                         // width 0: the picture is image_
    QImage image_;
    mutable std::optional<bool> alpha_;  // nothing: not learnt yet
    mutable QImage scratch_;             // the rows being drawn, made opaque and top-down; reused
};

// The main window's picture control: shows its picture at its top left and takes
// the picture's size; where it has none it draws nothing, so what lies beneath
// shows through.
class QtImage : public QtControl<TImage, QWidget> {
  public:
    explicit QtImage(QWidget* parent = nullptr, QtContainer* container = nullptr)
        : QtControl(parent, container) {}

    // As BitmapPicture's; each resizes the control to the new picture.
    void Load(const std::string& path) override;
    void Show(std::span<const unsigned char> bitmap) override;
    void Keep(std::vector<unsigned char>& bitmap) override;
    void Show(QImage image);

    void SetFit(bool fit) override;
    bool Fits() const { return fit_; }
    // In fit mode: takes the largest size of the picture's proportions within `room`.
    void FitInto(QSize room);

    const BitmapPicture& Picture() const { return picture_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void Changed();

    BitmapPicture picture_;
    bool fit_ = false;
    mutable QImage scaled_;  // the picture at the control's size, in fit mode
};

// The checkerboard that transparent parts of a picture show, its squares
// counted from `origin`.
void PaintCheckerboard(QPainter& painter, const QRect& area, QPoint origin = QPoint(0, 0));

}  // namespace velmora
