#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SystemColors.h"

// The control layer: the few kinds of window and control the program's windows are
// made of, with no toolkit in sight. The window logic (TForm1, TForm2, TForm3) is
// written once against these; each toolkit implements them (ui/qt, ui/win32).
//
// Text crosses the layer as the program's single-byte strings. Which encoding a
// text is in depends on what it is: names from a mesh are in the game's code page,
// every other text (captions, messages, paths) in the system's 8-bit encoding. A
// control that holds names says so when it is made; converting is the toolkit's
// business, and showing a name and reading it back gives the same bytes.
//
// Controls are owned by the window they lie on and live as long as it does. Events
// reach the logic through the On... functions; the implementation calls them only
// for what the user did or a change of what a control holds, never for a value the
// logic set to what the control held already.
namespace velmora {

// Pixels of the designed font (8 points, 13-pixel lines); a window scales them all
// by one factor where its font needs more room.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};

// Aligned controls take the whole edge named, in the order they were aligned, and a
// client-aligned control takes what is left; in a scroll box a top-aligned control
// keeps the pane's width.
enum class TAlign { None, Top, Left, Client };

enum class TTextKind { System, Name };

class TControl {
  public:
    virtual ~TControl() = default;
    virtual void SetAlign(TAlign align) = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual bool Visible() const = 0;
    // A disabled control that holds others disables them too.
    virtual void SetEnabled(bool enabled) = 0;
    virtual bool Enabled() const = 0;
    virtual void SetFocus() = 0;
};

// A control that holds others: a window, a panel, a scroll box.
class TWinControl : public TControl {};

// One entry of a small pop-up menu. "&" marks the letter that chooses it ("&&" is
// an "&" of the text).
struct TMenuItem {
    std::string Caption;
    bool Enabled = true;
    std::function<void()> OnClick;
};

class TButton : public TControl {
  public:
    // Enter belongs to the window's default button alone.
    virtual void SetDefault(bool isDefault) = 0;
    std::function<void()> OnClick;

    virtual void SetHint(const std::string& hint) = 0;
    // Builds the menu that a right click or the menu key opens on the button, at
    // that moment; no menu while it is empty or unset.
    std::function<std::vector<TMenuItem>()> OnContextMenu;
};

class TCheckBox : public TControl {
  public:
    virtual bool Checked() const = 0;
    // Runs no OnClick: that is for the user's clicks.
    virtual void SetChecked(bool checked) = 0;
    virtual void SetHint(const std::string& hint) = 0;
    std::function<void()> OnClick;
};

class TLabel : public TControl {
  public:
    // A label made to size itself to its text takes the new text's width.
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void SetHint(const std::string& hint) = 0;
    virtual std::string Caption() const = 0;
};

// A one-line edit box. One that holds names takes only characters that a name in
// the game's code page can hold.
class TEdit : public TControl {
  public:
    virtual std::string Text() const = 0;
    // Runs OnChange where the text differs from what the box holds.
    virtual void SetText(const std::string& text) = 0;
    // Whether the box can hold the whole text: it takes at most MaxLength characters.
    virtual bool Holds(std::string_view text) const = 0;
    // Shows a name too long for the box as lists show it: its start and its length.
    virtual void ShowCutName(std::string_view name) = 0;
    virtual void SetMaxLength(int characters) = 0;
    virtual void SetReadOnly(bool readOnly) = 0;
    virtual bool ReadOnly() const = 0;
    virtual void SetHint(const std::string& hint) = 0;
    // The background: a colour, or nothing for the system's window colour.
    virtual void SetColor(std::optional<RgbColor> colour) = 0;
    std::function<void()> OnChange;
};

// A key as the platform's virtual key code.
inline constexpr int kKeyEscape = 0x1B;

struct TKeyEvent {
    int Key = 0;
    bool Handled = false;
};

// A read-only box of many lines, wrapped at its width, with a vertical scroll bar.
class TMemo : public TControl {
  public:
    virtual void SetText(const std::string& text) = 0;
    // The client width it needs to show its longest line unwrapped.
    virtual int WidthForLongestLine() const = 0;
    // A key pressed in it; setting Handled keeps it from the control.
    std::function<void(TKeyEvent&)> OnKeyDown;
};

// 16 by 16 pixels, rows from the top, each 0xAARRGGBB.
using TSmallIcon = std::array<std::uint32_t, 256>;

class TImageList {
  public:
    virtual ~TImageList() = default;
    virtual void Add(const TSmallIcon& icon) = 0;
};

// Names are looked at only during the call that takes them.
struct TListItem {
    std::string_view Caption;  // a name
    std::string_view SubItem;  // a name
    int ImageIndex = -1;
    std::int64_t Data = 0;
};

// A report-style list with small icons: single selection of whole rows, read-only
// rows, columns in their given order, a header that sorts nothing unless asked to, and a selection
// that stays shown while another control has the focus. Its texts are names, shown
// as the program shows names (one too long for any path by its start and length).
class TListView : public TControl {
  public:
    enum class TItemChange { Text, Image, State };
    static constexpr int kNoSelection = -1;

    virtual void AddColumn(const std::string& caption) = 0;
    virtual void SetSmallImages(const TImageList* images) = 0;
    // Between these the list draws nothing; they nest.
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    // Removing the rows reports no change of selection.
    virtual void Clear() = 0;
    virtual void AddItems(const std::vector<TListItem>& items) = 0;
    virtual int Count() const = 0;
    virtual void SetItemText(int row, std::string_view name) = 0;
    virtual void SetItemImage(int row, int imageIndex) = 0;
    // The row's tooltip: system text, followed for a name cut as the list cuts it by
    // what the list shows in place of the rest of `cutName`.
    virtual void SetItemHint(int row, const std::string& hint, std::string_view cutName) = 0;
    virtual int Selected() const = 0;
    // The first column as wide as its header or its widest text; the last fills the rest.
    virtual void FitColumns() = 0;
    std::function<void(TItemChange)> OnChange;

    // A column's text of a row beyond the first two, in the system's text (not a name).
    virtual void SetItemColumnText(int row, int column, const std::string& text) = 0;
    // With sorting on, a click on a column's header shows the rows ordered by that
    // column's text (a second click reverses it; rows of equal text keep the order
    // they were added in), also the rows added later. Whatever order they are
    // shown in, rows keep the index they were added with: the selection, the texts
    // and the icons follow the row, and sorting reports no change. Off by default.
    virtual void SetSortable(bool sortable) = 0;
    // The column the rows are ordered by, -1 while they are in the order added.
    virtual int SortColumn() const = 0;
    virtual bool SortAscending() const = 0;
};

// Shows a Windows bitmap at its top left and takes its size; where it has none it
// draws nothing. Errors as the preview expects them: Error("Cannot open file
// <path>") when the file cannot be opened (a link or a pipe in its place is not
// followed or waited on), Error("Bitmap image is not valid") for content that is no
// readable bitmap; on failure the picture before stays.
class TImage : public TControl {
  public:
    // Reads the file anew on every call: the preview file always has the same name.
    virtual void Load(const std::string& path) = 0;
    // A copy of the bytes.
    virtual void Show(std::span<const unsigned char> bitmap) = 0;
    // An uncompressed bitmap's bytes are kept themselves: `bitmap` gets the buffer of
    // the picture before, for the caller to fill next.
    virtual void Keep(std::vector<unsigned char>& bitmap) = 0;
    // Fit: the picture is drawn as large as the scrolling pane it lies in shows it
    // whole (from the control's place to the pane's right and bottom edges), its
    // sides in proportion; otherwise pixel for pixel (1:1), the pane scrolling where
    // it is larger. Either way transparent parts of a bitmap with an alpha channel
    // show a checkerboard beneath.
    virtual void SetFit(bool fit) = 0;
};

// A vertical bar; dragging it changes the width of the control it resizes, keeping
// 30 pixels on either side.
class TSplitter : public TControl {
  public:
    static constexpr int kMinSize = 30;
    virtual void SetResized(TControl* resized) = 0;

    // The width of the control it resizes, in pixels; setting it keeps the 30
    // pixels on either side.
    virtual int ResizedWidth() const = 0;
    virtual void SetResizedWidth(int width) = 0;
};

enum class TBevel { None, Raised, Lowered };

class TPanel : public TWinControl {};

// A scrolling pane as large as its children need and at least as large as itself,
// with a two-pixel sunken edge.
class TScrollBox : public TWinControl {
  public:
    // Keeps a control at the right end of the top-aligned one (a status line's
    // tools), however wide the pane; it counts for no scrolling.
    virtual void SetCorner(TControl* control) = 0;
};

enum class TModalResult { None, Ok, Cancel };

struct TFormStyle {
    const char* Name = "";
    std::string Caption;
    // A dialog is shown modal and closed by Esc and by its buttons; a main window
    // ends the program when it is closed.
    bool Dialog = false;
    // A fixed-size window has no size grip, no minimise or maximise box.
    bool Sizeable = true;
    bool MaximizeBox = true;
    // Centred on the screen the first time it is shown, then shown where it was left.
    bool ScreenCenter = false;
};

// A key with or without Ctrl, as the platform's virtual key code ('A' to 'Z', kKeyF1).
struct TShortcut {
    int Key = 0;
    bool Ctrl = false;
};
inline constexpr int kKeyF1 = 0x70;

struct TPlacement {
    TRect Bounds;
    bool Maximized = false;
};

class TForm : public TWinControl {
  public:
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void Show() = 0;
    // Shows the window modal over the others and returns how it was closed.
    virtual TModalResult ShowModal() = 0;
    // Closes a modal window with this result.
    virtual void CloseModal(TModalResult result) = 0;
    // Scales the client size and every control placed on it by one factor, at least
    // 1, so that every caption fits its control in the present font.
    virtual void ScaleToFont(int clientWidth, int clientHeight) = 0;
    virtual void SetClientSize(int width, int height) = 0;
    // The order Tab goes through the controls.
    virtual void SetTabOrder(std::initializer_list<TControl*> order) = 0;
    // The control that has the focus when the window is shown.
    virtual void SetActiveControl(TControl* control) = 0;

    // Closes the window as its close box does: OnCloseQuery is asked first.
    virtual void Close() = 0;
    // Runs each time Show or ShowModal is about to show the window, before it is
    // placed on the screen: work that only a shown window needs can wait for it.
    std::function<void()> OnShow;
    // Asked before a main window closes (its close box, Alt+F4, Close()); false keeps it open.
    std::function<bool()> OnCloseQuery;
    // Runs `action` when the key is pressed anywhere in the window while it is active.
    virtual void AddShortcut(TShortcut shortcut, std::function<void()> action) = 0;
    // Files dropped on the window from a file manager, as native paths; the window
    // takes drops while this is set before it is shown.
    std::function<void(const std::vector<std::string>&)> OnDropFiles;
    // Where the window lies on the desktop when it is neither minimised nor
    // maximised (its frame, in the desktop's pixels), and whether it is maximised.
    // Setting it before the window is first shown replaces the system's placing.
    virtual TPlacement Placement() const = 0;
    virtual void SetPlacement(const TPlacement& placement) = 0;
};

// Makes windows and controls. `name` is the designer's name of the control (tests
// find controls by it); `place` its designed place in its parent.
class TToolkit {
  public:
    virtual ~TToolkit() = default;
    virtual std::unique_ptr<TForm> CreateForm(const TFormStyle& style, TForm* owner) = 0;
    virtual TPanel* CreatePanel(TWinControl* parent, const char* name, TRect place, TBevel outer,
                                TBevel inner) = 0;
    virtual TSplitter* CreateSplitter(TWinControl* parent, const char* name, TRect place) = 0;
    virtual TScrollBox* CreateScrollBox(TWinControl* parent, const char* name, TRect place) = 0;
    virtual TButton* CreateButton(TWinControl* parent, const char* name, const std::string& caption,
                                  TRect place) = 0;
    // A check box that lies in front of a frame's top edge as its caption fills its
    // own background.
    virtual TCheckBox* CreateCheckBox(TWinControl* parent, const char* name, const std::string& caption,
                                      TRect place, bool framesCaption) = 0;
    virtual TLabel* CreateLabel(TWinControl* parent, const char* name, const std::string& caption,
                                TRect place, bool autoSize) = 0;
    virtual TEdit* CreateEdit(TWinControl* parent, const char* name, TRect place, TTextKind kind) = 0;
    // A memo aligned to its window's client area, in the colours of a tooltip.
    virtual TMemo* CreateMemo(TWinControl* parent, const char* name) = 0;
    virtual TListView* CreateListView(TWinControl* parent, const char* name, TRect place) = 0;
    // A picture control at its place in pixels, not scaled with the font.
    virtual TImage* CreateImage(TWinControl* parent, const char* name, TRect place) = 0;
    virtual std::unique_ptr<TImageList> CreateImageList() = 0;

    // Runs `task` once the event loop runs.
    virtual void Post(std::function<void()> task) = 0;
    // Runs the event loop until the main window is closed; answers the exit code.
    virtual int Run() = 0;

    // The parts of the desktop where windows go (each screen without its task bars).
    virtual std::vector<TRect> WorkAreas() const = 0;
    // Runs `task` on the event loop's thread as soon as it can, also while a modal
    // window or a message box runs its own loop. May be called from any thread;
    // tasks run in the order they were posted.
    virtual void PostFromThread(std::function<void()> task) = 0;
};

}  // namespace velmora
