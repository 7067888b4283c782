#pragma once

#include <QFrame>
#include <QScrollArea>
#include <QWidget>
#include <functional>
#include <vector>

class QLabel;
class QPushButton;

namespace velmora {

enum class TAlign { Top, Left, Client };

// Lays out aligned children as the classic form designer does: each takes the
// whole edge named, in the order added, and a client child takes what is left.
class TAligner {
  public:
    void Add(QWidget* child, TAlign align) { children_.push_back({child, align}); }
    void Realign(QRect client) const;

  private:
    struct Item {
        QWidget* child;
        TAlign align;
    };
    std::vector<Item> children_;
};

// A panel with an outer and an inner bevel of one pixel each and aligned children.
class TPanel : public QFrame {
  public:
    enum class Bevel { None, Raised, Lowered };
    TPanel(QWidget* parent, Bevel outer, Bevel inner = Bevel::None);

    TAligner& Aligner() { return aligner_; }
    // The area inside the bevels.
    QRect ClientRect() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    Bevel outer_;
    Bevel inner_;
    TAligner aligner_;
};

// A vertical bar between a left-aligned control and the rest; dragging it changes
// that control's width, keeping 30 pixels on either side.
class TSplitter : public QWidget {
  public:
    static constexpr int kMinSize = 30;
    TSplitter(QWidget* parent, QWidget* resized, std::function<void()> relayout);
    void SetResized(QWidget* resized) { resized_ = resized; }

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    QWidget* resized_;
    std::function<void()> relayout_;
    int startX_ = 0;
    int startWidth_ = 0;
};

// A scrolling pane whose content is as large as its children need and at least
// as large as the pane; a top-aligned child keeps the pane's width.
class TScrollBox : public QScrollArea {
  public:
    explicit TScrollBox(QWidget* parent);
    QWidget* Content() const { return widget(); }
    void SetTopAligned(QWidget* child);
    void Relayout();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QWidget* topAligned_ = nullptr;
    bool relayouting_ = false;
};

// The controls of a window at their designed places (pixels for an 8-point font
// with 13-pixel lines). Apply() scales the whole window by one factor, at least
// 1, so that every caption fits its control in the present font, as a form
// designed for one font is scaled for another.
class TDesign {
  public:
    explicit TDesign(QWidget* form) : form_(form) {}
    // Records the control's designed place; a label sized to its text keeps its width.
    void Place(QWidget* control, QRect place, bool sizedToText = false);
    // The factor for the present font; 1 when every caption fits as designed.
    double Factor() const;
    // Scales the window's client size and every recorded place.
    void Apply(QSize clientSize);
    int Scaled(int pixels) const;

  private:
    struct Item {
        QWidget* control;
        QRect place;
        bool sizedToText;
    };
    QWidget* form_;
    std::vector<Item> items_;
    double factor_ = 1.0;
};

// A push button or a label at its designed place, named as in the designer.
QPushButton* MakeButton(TDesign& design, QWidget* parent, const char* name, const QString& caption,
                        QRect place);
QLabel* MakeLabel(TDesign& design, QWidget* parent, const char* name, const QString& caption, QRect place,
                  bool sizedToText = false);

}  // namespace velmora
