#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTreeWidget>
#include <QWidget>
#include <functional>
#include <vector>

#include "ui/controls/Controls.h"
#include "ui/qt/QtText.h"

namespace velmora {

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

// A Qt widget that holds controls: where they go, how they are aligned, and the
// design of the window they lie on.
class QtContainer {
  public:
    virtual ~QtContainer() = default;
    virtual QWidget* Host() = 0;
    virtual void AlignChild(QWidget* child, TAlign align) = 0;
    // Lays the aligned children out again.
    virtual void Realign() = 0;
    TDesign* Design() const { return design_; }

  protected:
    TDesign* design_ = nullptr;
};

// What every control does alike, on the Qt widget it is.
template <class Interface, class Widget>
class QtControl : public Widget, public Interface {
  public:
    explicit QtControl(QWidget* parent = nullptr, QtContainer* container = nullptr)
        : Widget(parent), container_(container) {}

    void SetAlign(TAlign align) override {
        if (container_ != nullptr) container_->AlignChild(this, align);
    }
    void SetVisible(bool visible) override { Widget::setVisible(visible); }
    bool Visible() const override { return Widget::isVisible(); }
    void SetEnabled(bool enabled) override { Widget::setEnabled(enabled); }
    bool Enabled() const override { return Widget::isEnabled(); }
    void SetFocus() override { Widget::setFocus(); }

  protected:
    QtContainer* container_;
};

class QtButton : public QtControl<TButton, QPushButton> {
  public:
    QtButton(QWidget* parent, QtContainer* container);
    void SetDefault(bool isDefault) override { setDefault(isDefault); }
    void SetHint(const std::string& hint) override;
    // Shows the button's pop-up menu under it and runs the entry chosen.
    void ShowContextMenu(QPoint at);
};

// A caption as it is shown: without the "&" that marks its mnemonic ("&&" shows one "&").
QString ShownCaption(const QString& caption);

class QtCheckBox : public QtControl<TCheckBox, QCheckBox> {
  public:
    QtCheckBox(QWidget* parent, QtContainer* container);
    bool Checked() const override { return isChecked(); }
    void SetChecked(bool checked) override { setChecked(checked); }
    void SetHint(const std::string& hint) override;
};

class QtLabel : public QtControl<TLabel, QLabel> {
  public:
    explicit QtLabel(QWidget* parent = nullptr, QtContainer* container = nullptr, bool autoSize = false)
        : QtControl(parent, container), autoSize_(autoSize) {}
    void SetCaption(const std::string& caption) override;
    void SetHint(const std::string& hint) override;
    std::string Caption() const override { return PathFromQString(text()); }

  private:
    bool autoSize_;
};

class QtEdit : public QtControl<TEdit, QLineEdit> {
  public:
    QtEdit(QWidget* parent, QtContainer* container, TTextKind kind);
    std::string Text() const override;
    void SetText(const std::string& text) override;
    bool Holds(std::string_view text) const override;
    void ShowCutName(std::string_view name) override;
    void SetMaxLength(int characters) override { setMaxLength(characters); }
    void SetReadOnly(bool readOnly) override { setReadOnly(readOnly); }
    bool ReadOnly() const override { return isReadOnly(); }
    void SetHint(const std::string& hint) override;
    void SetColor(std::optional<RgbColor> colour) override;

  protected:
    // Files dragged from a file manager go to the window, never into the box.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void Put(const QString& text);
    TTextKind kind_;
};

class QtMemo : public QtControl<TMemo, QPlainTextEdit> {
  public:
    QtMemo(QWidget* parent, QtContainer* container);
    void SetText(const std::string& text) override;
    int WidthForLongestLine() const override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class QtImageList : public TImageList {
  public:
    void Add(const TSmallIcon& icon) override;
    const QIcon& Icon(int index) const { return icons_.at(static_cast<std::size_t>(index)); }
    int Count() const { return static_cast<int>(icons_.size()); }

  private:
    std::vector<QIcon> icons_;
};

class QtListView : public QtControl<TListView, QTreeWidget> {
  public:
    QtListView(QWidget* parent, QtContainer* container);
    void AddColumn(const std::string& caption) override;
    void SetSmallImages(const TImageList* images) override;
    void BeginUpdate() override;
    void EndUpdate() override;
    void Clear() override;
    void AddItems(const std::vector<TListItem>& items) override;
    int Count() const override { return topLevelItemCount(); }
    void SetItemText(int row, std::string_view name) override;
    void SetItemImage(int row, int imageIndex) override;
    void SetItemHint(int row, const std::string& hint, std::string_view cutName) override;
    int Selected() const override;
    void FitColumns() override;
    void SetItemColumnText(int row, int column, const std::string& text) override;
    void SetSortable(bool sortable) override;
    int SortColumn() const override { return sortColumn_; }
    bool SortAscending() const override { return sortOrder_ == Qt::AscendingOrder; }
    // The image list the rows' icons come from.
    const QtImageList* SmallImages() const { return images_; }

  private:
    QIcon IconOf(int imageIndex) const;
    void Report(TItemChange change);
    // The row added as `row`, wherever it is shown.
    QTreeWidgetItem* Row(int row) const;
    void HeaderClicked(int column);
    void Sort();
    std::vector<QTreeWidgetItem*> rows_;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;

    const QtImageList* images_ = nullptr;
    QStringList columns_;
    int updates_ = 0;
    bool clearing_ = false;
};

class QtSplitter : public QtControl<TSplitter, QWidget> {
  public:
    QtSplitter(QWidget* parent, QtContainer* container);
    void SetResized(TControl* resized) override { resized_ = dynamic_cast<QWidget*>(resized); }
    int ResizedWidth() const override { return resized_ != nullptr ? resized_->width() : 0; }
    void SetResizedWidth(int width) override;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    QWidget* resized_ = nullptr;
    int startX_ = 0;
    int startWidth_ = 0;
};

// A panel with an outer and an inner bevel of one pixel each and aligned children.
class QtPanel : public QtControl<TPanel, QFrame>, public QtContainer {
  public:
    QtPanel(QWidget* parent, QtContainer* container, TBevel outer, TBevel inner);

    QWidget* Host() override { return this; }
    void AlignChild(QWidget* child, TAlign align) override { aligner_.Add(child, align); }
    void Realign() override { aligner_.Realign(ClientRect()); }
    // The area inside the bevels.
    QRect ClientRect() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    TBevel outer_;
    TBevel inner_;
    TAligner aligner_;
};

// A scrolling pane whose content is as large as its children need and at least
// as large as the pane; a top-aligned child keeps the pane's width.
class QtScrollBox : public QtControl<TScrollBox, QScrollArea>, public QtContainer {
  public:
    QtScrollBox(QWidget* parent, QtContainer* container);
    QWidget* Content() const { return widget(); }

    QWidget* Host() override { return widget(); }
    void AlignChild(QWidget* child, TAlign align) override;
    void Realign() override { Relayout(); }
    void Relayout();
    void SetCorner(TControl* control) override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QWidget* topAligned_ = nullptr;
    QWidget* corner_ = nullptr;
    bool relayouting_ = false;
};

// A window: a top-level widget, or a dialog for a modal window.
template <class Widget>
class QtForm : public QtControl<TForm, Widget>, public QtContainer {
  public:
    QtForm(QWidget* owner, const TFormStyle& style);

    QWidget* Host() override { return this; }
    void AlignChild(QWidget* child, TAlign align) override { aligner_.Add(child, align); }
    void Realign() override { aligner_.Realign(this->rect()); }

    void SetCaption(const std::string& caption) override;
    void Show() override {
        if (this->OnShow) this->OnShow();
        maximized_ ? this->showMaximized() : this->show();
    }
    TModalResult ShowModal() override;
    void CloseModal(TModalResult result) override;
    void ScaleToFont(int clientWidth, int clientHeight) override;
    void SetClientSize(int width, int height) override { this->resize(width, height); }
    void SetTabOrder(std::initializer_list<TControl*> order) override;
    void SetActiveControl(TControl* control) override;
    void setVisible(bool visible) override;
    void Close() override { this->close(); }
    void AddShortcut(TShortcut shortcut, std::function<void()> action) override;
    TPlacement Placement() const override;
    void SetPlacement(const TPlacement& placement) override;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    TFormStyle style_;
    TDesign formDesign_{this};
    TAligner aligner_;
    QWidget* activeControl_ = nullptr;
    bool shownBefore_ = false;
    bool placed_ = false;
    bool maximized_ = false;
};

using QtMainForm = QtForm<QWidget>;
using QtDialogForm = QtForm<QDialog>;

// A small icon as a Qt image.
QImage SmallIconImage(const TSmallIcon& icon);

// The Qt widget of a window of the layer; nullptr for none.
QWidget* QtWindowOf(TForm* form);

class QtToolkit : public TToolkit {
  public:
    std::unique_ptr<TForm> CreateForm(const TFormStyle& style, TForm* owner) override;
    TPanel* CreatePanel(TWinControl* parent, const char* name, TRect place, TBevel outer,
                        TBevel inner) override;
    TSplitter* CreateSplitter(TWinControl* parent, const char* name, TRect place) override;
    TScrollBox* CreateScrollBox(TWinControl* parent, const char* name, TRect place) override;
    TButton* CreateButton(TWinControl* parent, const char* name, const std::string& caption,
                          TRect place) override;
    TCheckBox* CreateCheckBox(TWinControl* parent, const char* name, const std::string& caption, TRect place,
                              bool framesCaption) override;
    TLabel* CreateLabel(TWinControl* parent, const char* name, const std::string& caption, TRect place,
                        bool autoSize) override;
    TEdit* CreateEdit(TWinControl* parent, const char* name, TRect place, TTextKind kind) override;
    TMemo* CreateMemo(TWinControl* parent, const char* name) override;
    TListView* CreateListView(TWinControl* parent, const char* name, TRect place) override;
    TImage* CreateImage(TWinControl* parent, const char* name, TRect place) override;
    std::unique_ptr<TImageList> CreateImageList() override;
    void Post(std::function<void()> task) override;
    int Run() override;
    std::vector<TRect> WorkAreas() const override;
    void PostFromThread(std::function<void()> task) override;
};

}  // namespace velmora
