/*
 * Implements the toolkit's control interfaces on plain Win32 windows and the common controls. A
 * control window's user data points to its Widget; the window around it passes WM_COMMAND,
 * WM_NOTIFY and the colour requests back to that object, which runs the program's callbacks. Env()
 * holds the font, the scale, the window classes and the two task queues shared by all, so it is
 * built before the first window, on the thread that runs the message loop. Forms record designed
 * places, which ScaleToFont later fits to the font, and containers align their children again when
 * their size changes. The program's 8-bit text becomes UTF-16 on its way into the controls.
 */
#include "ui/win32/Win32Toolkit.h"

// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>
// clang-format on

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "files/PictureFile.h"
#include "platform/Error.h"
#include "platform/File.h"
#include "ui/controls/ShownName.h"

namespace velmora {

// Measures first, then converts into a string of exactly that length. The size is passed
// explicitly, so no terminator is counted or written. An empty text returns early because
// MultiByteToWideChar takes a size of 0 as an error, and the size is capped because the call takes
// an int.
std::wstring AnsiToWide(std::string_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(std::min<std::size_t>(text.size(), INT32_MAX));
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), length);
    return wide;
}

// Works like AnsiToWide in the other direction. A character the code page lacks becomes a similar
// one or the default character, since no flags are passed; IsAnsiText can tell beforehand whether
// that would happen.
std::string WideToAnsi(std::wstring_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int length = WideCharToMultiByte(CP_ACP, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
    return narrow;
}

namespace {

// ---------------------------------------------------------------------------------------------------------------
// Text: the controls are Unicode windows; the program's single-byte text goes through AnsiToWide and
// WideToAnsi.

// What follows the bytes shown of a name too long for any path: "… (262,108 bytes)".
std::wstring ShownNameCut(std::string_view name) {
    if (name.size() <= kLongestShownName) return {};
    std::wstring digits = std::to_wstring(name.size());
    // The commas go in from the right, three digits at a time: 1234567 gets one at index 4, then
    // one at index 1, and becomes 1,234,567. Stopping at 3 keeps a comma from leading the number.
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, L",");
    return L"\u2026 (" + digits + L" bytes)";
}

// Only the bytes that ShownNameLength admits are converted, so a huge name costs no more than a
// short one. The note about the cut is empty for a name shown whole.
std::wstring ShownName(std::string_view name) {
    return AnsiToWide(name.substr(0, ShownNameLength(name))) + ShownNameCut(name);
}

std::wstring TextOf(HWND window) {
    const int length = GetWindowTextLengthW(window);
    // One place more than the length, for the terminator GetWindowTextW writes. The resize then
    // drops it and takes the count really copied, as the length reported beforehand may be larger
    // than the text.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), length + 1)));
    return text;
}

// Whether every character of the text has a byte in the system's code page.
bool IsAnsiText(const std::wstring& text) {
    BOOL lost = FALSE;
    if (text.empty()) return true;
    // Without an output buffer the call only measures, but it still reports through `lost` whether
    // the default character had to stand in. WC_NO_BEST_FIT_CHARS makes lookalike replacements
    // count as lost too; otherwise a letter could turn into a similar one unnoticed.
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0,
                        nullptr, &lost);
    return lost == FALSE;
}

// ---------------------------------------------------------------------------------------------------------------
// What all windows share: the message font, the screen's pixels per inch, the window classes.

constexpr const wchar_t* kFormClass = L"VelmoraForm";
constexpr const wchar_t* kPanelClass = L"VelmoraPanel";
constexpr const wchar_t* kSplitterClass = L"VelmoraSplitter";
constexpr const wchar_t* kScrollBoxClass = L"VelmoraScrollBox";
constexpr const wchar_t* kImageClass = L"VelmoraImage";
// Posted to the thread and not to a window: Run recognises it by its null window handle and then
// empties Env().tasks.
constexpr UINT kRunTask = WM_APP + 1;
// A list view's change of selection, reported once the list has settled.
constexpr UINT kListSelection = WM_APP + 2;
// Tasks posted from other threads wait in the queue of the wake-up window.
constexpr const wchar_t* kWakeClass = L"VelmoraWake";
constexpr UINT kRunThreadTasks = WM_APP + 3;
LRESULT CALLBACK WakeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

LRESULT CALLBACK ContainerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK SplitterProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ImageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// What all windows share, built once by Env(). `tasks` has no lock, so only the thread of the
// message loop may touch it. `threadTasks` is filled from other threads and is touched only with
// threadTasksLock held.
struct Environment {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    HFONT font = nullptr;
    int dpi = 96;
    int textHeight = 13;
    std::deque<std::function<void()>> tasks;
    // A message-only window of the window's thread: its messages reach it in every
    // message loop, a modal window's and a message box's included.
    HWND wake = nullptr;
    std::mutex threadTasksLock;
    std::deque<std::function<void()>> threadTasks;

    // The order of the steps counts: the font must exist before its height is measured, and the
    // window classes must be registered before a window of them is made, the wake-up window at the
    // end included.
    Environment() {
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES};
        InitCommonControlsEx(&controls);
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof(metrics);
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
        font = CreateFontIndirectW(&metrics.lfMessageFont);
        HDC screen = GetDC(nullptr);
        dpi = GetDeviceCaps(screen, LOGPIXELSY);
        HGDIOBJ old = SelectObject(screen, font);
        TEXTMETRICW text{};
        GetTextMetricsW(screen, &text);
        // The line height of the message font, from which buttons, boxes, labels and edits work
        // out the height they need.
        textHeight = text.tmHeight;
        SelectObject(screen, old);
        ReleaseDC(nullptr, screen);

        const struct {
            const wchar_t* name;
            WNDPROC procedure;
            LPCWSTR cursor;
        } classes[] = {{kFormClass, ContainerProc, MAKEINTRESOURCEW(32512)},
                       {kPanelClass, ContainerProc, MAKEINTRESOURCEW(32512)},
                       {kScrollBoxClass, ContainerProc, MAKEINTRESOURCEW(32512)},
                       {kSplitterClass, SplitterProc, MAKEINTRESOURCEW(32644)},
                       {kImageClass, ImageProc, MAKEINTRESOURCEW(32512)}};
        for (const auto& c : classes) {
            WNDCLASSEXW kind{};
            kind.cbSize = sizeof(kind);
            kind.style = CS_DBLCLKS;
            kind.lpfnWndProc = c.procedure;
            kind.hInstance = instance;
            kind.hCursor = LoadCursorW(nullptr, c.cursor);
            // A class brush may be given as a system colour's index plus one; the 1 keeps index 0
            // apart from no brush at all. Windows looks the colour up itself, so there is no brush
            // to free.
            kind.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
            kind.lpszClassName = c.name;
            kind.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
            RegisterClassExW(&kind);
        }
        WNDCLASSEXW wakeKind{};
        wakeKind.cbSize = sizeof(wakeKind);
        wakeKind.lpfnWndProc = WakeProc;
        wakeKind.hInstance = instance;
        wakeKind.lpszClassName = kWakeClass;
        RegisterClassExW(&wakeKind);
        // A window belongs to the thread that creates it, so the first call of Env() decides on
        // which thread the tasks of other threads run.
        wake = CreateWindowExW(0, kWakeClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    }
};

Environment& Env() {
    static Environment environment;
    return environment;
}

// A caption as it is shown: without the "&" that marks its mnemonic ("&&" shows one "&").
std::wstring ShownCaption(const std::wstring& caption) {
    std::wstring shown;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        // Skips the mark and takes the character after it as it stands: "&Save" gives "Save" and
        // "A&&B" gives "A&B". A single "&" at the very end marks nothing and is kept.
        if (caption[i] == L'&' && i + 1 < caption.size()) ++i;
        shown += caption[i];
    }
    return shown;
}

// The width of a text in the message font.
int TextWidth(const std::wstring& text) {
    HDC screen = GetDC(nullptr);
    // The context's former font is put back before the context is released; the message font
    // belongs to Env() and stays.
    HGDIOBJ old = SelectObject(screen, Env().font);
    SIZE size{};
    GetTextExtentPoint32W(screen, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    return size.cx;
}

// ---------------------------------------------------------------------------------------------------------------
// Every control is a window whose user data leads to its object here; the window that holds it passes on what
// the control reports (WM_COMMAND, WM_NOTIFY, the colour questions).

class Container;

// What a control has besides its toolkit interface: its window, its container, and the reports its
// container's window procedure passes on. The defaults do nothing, so a control overrides just the
// reports it acts on.
class Widget {
  public:
    virtual ~Widget() = default;
    virtual void Command(WORD) {}
    virtual LRESULT Notify(NMHDR*) { return 0; }
    // The room the control's caption needs in the present font; 0 where it does not matter.
    virtual SIZE Needed() const { return {0, 0}; }
    // The brush of the control's background, or none for the system's.
    virtual HBRUSH Colour(HDC) { return nullptr; }
    // The control has a new size.
    virtual void Resized() {}
    // A right click or the menu key on the control, at a point of the screen (-1, -1: the keyboard).
    virtual bool ContextMenu(POINT) { return false; }
    // A picture that fits its pane takes the room it has there.
    virtual void FitInto(int width, int height) {
        (void)width;
        (void)height;
    }
    virtual bool IsPicture() const { return false; }

    HWND hwnd = nullptr;
    Container* container = nullptr;
    // Enabled by its own state; it takes input only where the windows around it do too.
    bool ownEnabled = true;
};

// The cast is unchecked: a window handed in here must have either nothing or a Widget pointer as
// its user data. Null comes back for a null window and for windows of other makers that leave
// their user data at 0, so callers test the result.
Widget* WidgetOf(HWND window) {
    return window != nullptr ? reinterpret_cast<Widget*>(GetWindowLongPtrW(window, GWLP_USERDATA)) : nullptr;
}

// The first id given out is 1001, well clear of IDOK and IDCANCEL, which Form::DialogCommand takes
// for Enter and Esc.
int NextId() {
    static int id = 1000;
    return ++id;
}

class Form;

// A window that holds controls: a form, a panel, a scroll box.
class Container {
  public:
    virtual ~Container() = default;
    virtual HWND Host() const = 0;
    virtual void Realign();
    // The area the aligned children share.
    virtual RECT AlignArea() const {
        RECT area{};
        GetClientRect(Host(), &area);
        return area;
    }
    virtual void AlignChild(Widget* child, TAlign align) {
        aligned_.push_back({child, align});
        Realign();
    }
    // A child was shown, hidden or resized.
    virtual void ChildChanged() {}
    // The form this container lies in, or the form itself. Controls reach the tooltips, the
    // default button and the scaling through it.
    Form* form = nullptr;
    // The controls made in this window, aligned or not, added by MakeChild. They are not owned
    // here; the toolkit object owns them.
    std::vector<Widget*> children;

  protected:
    // In the order the alignments were asked for, which is the order in which Realign hands out
    // the room.
    std::vector<std::pair<Widget*, TAlign>> aligned_;
};

// Hands out the area in list order: a Top child takes its height off the top, a Left child its
// width off the left, and a Client child gets what remains without using it up. In an area of 800
// by 600, a Top child 30 high and then a Left child 200 wide leave a Client child 600 by 570 at
// (200, 30). A Client child therefore has to be aligned after the others.
void Container::Realign() {
    RECT area = AlignArea();
    for (const auto& [child, align] : aligned_) {
        RECT place{};
        // These are screen coordinates, of which only the width and height are used; the position
        // follows from the area.
        GetWindowRect(child->hwnd, &place);
        const int width = std::max(0, static_cast<int>(area.right - area.left));
        const int height = std::max(0, static_cast<int>(area.bottom - area.top));
        switch (align) {
            case TAlign::Top: {
                // Cut to the height still left, so a child does not reach out of a window that is
                // too low for it.
                const int h = std::min<int>(place.bottom - place.top, height);
                MoveWindow(child->hwnd, area.left, area.top, width, h, TRUE);
                area.top += h;
                break;
            }
            case TAlign::Left: {
                const int w = std::min<int>(place.right - place.left, width);
                MoveWindow(child->hwnd, area.left, area.top, w, height, TRUE);
                area.left += w;
                break;
            }
            case TAlign::Client:
                MoveWindow(child->hwnd, area.left, area.top, width, height, TRUE);
                break;
            case TAlign::None:
                break;
        }
        // Tells the control of its new size; a list view uses this to stretch its last column.
        child->Resized();
    }
}

// Makes a control's window and ties window and object to each other. The window starts at 0 by 0
// and gets its size from Form::Place, an alignment or the control itself. The object is also
// passed as the creation parameter, because ContainerProc needs it at WM_NCCREATE, before this
// function can set the user data; for the system's own classes the assignment after creation does
// that.
HWND MakeChild(Widget* widget, Container* parent, const wchar_t* kind, const std::wstring& text, DWORD style,
               DWORD exStyle = 0) {
    HWND window = CreateWindowExW(
        exStyle, kind, text.c_str(), style | WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0,
        parent->Host(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(NextId())), Env().instance, widget);
    if (window == nullptr) throw Error("Cannot create window");
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(widget));
    // A new control draws in the old system font until it is told another one.
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(Env().font), FALSE);
    widget->hwnd = window;
    widget->container = parent;
    parent->children.push_back(widget);
    return window;
}

// Gives a control the state it has inside windows that take input or not (`around`),
// and the controls inside it theirs, each keeping its own.
void ApplyEnabled(Widget* widget, bool around);
bool AroundTakesInput(const Widget* widget);
// The tooltip of a control; an empty text shows none.
void SetToolHint(Widget* widget, const std::wstring& hint);
// Tab and Shift+Tab in a window with a tab order of its own; false for every other message.
bool MoveFocusByTab(const MSG& message);

// Joins a toolkit interface to the window-backed Widget, so that a concrete control has to add
// only what is special to it. A form has no container, hence the null checks.
template <class Interface>
class Control : public Interface, public Widget {
  public:
    void SetAlign(TAlign align) override {
        if (container != nullptr) container->AlignChild(this, align);
    }
    void SetVisible(bool visible) override {
        // SW_SHOWNA shows the window without activating it, so the focus stays where it is. The
        // container hears of the change because a scroll box counts only its visible children.
        ShowWindow(hwnd, visible ? SW_SHOWNA : SW_HIDE);
        if (container != nullptr) container->ChildChanged();
    }
    // Also false while a window around the control is hidden: on a form not yet shown this is
    // false even after SetVisible(true).
    bool Visible() const override { return IsWindowVisible(hwnd) != FALSE; }
    void SetEnabled(bool enabled) override {
        ownEnabled = enabled;
        // The control's own state is remembered apart from the window's. A control enabled inside
        // a disabled panel stays off for now and comes on together with the panel.
        ApplyEnabled(this, AroundTakesInput(this));
    }
    // The window's present state, which may be off although the control's own state is on.
    bool Enabled() const override { return IsWindowEnabled(hwnd) != FALSE; }
    void SetFocus() override { ::SetFocus(hwnd); }
};

// ---------------------------------------------------------------------------------------------------------------
// The window: its designed places, scaled by one factor for the font and the screen.

class Form : public Control<TForm>, public Container {
  public:
    Form(const TFormStyle& style, HWND owner) : style_(style), owner_(owner) {
        // A form counts as its own container's form, so controls placed straight on it find it in
        // the same way as those inside panels.
        form = this;
        DWORD windowStyle = WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU;
        if (style.Sizeable) windowStyle |= WS_THICKFRAME;
        if (style.Sizeable && style.MaximizeBox) windowStyle |= WS_MAXIMIZEBOX;
        if (!style.Dialog) windowStyle |= WS_MINIMIZEBOX;
        const DWORD exStyle = WS_EX_CONTROLPARENT | (style.Dialog ? WS_EX_DLGMODALFRAME : 0);
        // ContainerProc stores the last argument as the window's user data during this very call
        // and later reads it as a Widget*. The cast is therefore needed: with several base
        // classes, a Form* and its Widget part may have different addresses. The size of 400 by
        // 300 stands only until SetClientSize.
        hwnd = CreateWindowExW(exStyle, kFormClass, AnsiToWide(style.Caption).c_str(), windowStyle,
                               CW_USEDEFAULT, CW_USEDEFAULT, 400, 300, owner, nullptr, Env().instance,
                               static_cast<Widget*>(this));
        if (hwnd == nullptr) throw Error("Cannot create window");
        SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(Env().font), FALSE);
    }
    ~Form() override {
        // Null when the window was destroyed earlier, as WM_NCDESTROY clears it.
        if (hwnd != nullptr) {
            // Cleared first, so that the messages sent while the window is destroyed no longer
            // find this object. WM_DESTROY then posts no quit message either: deleting a form does
            // not end the program's loop, closing it does.
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            DestroyWindow(hwnd);
        }
    }

    HWND Host() const override { return hwnd; }

    void SetCaption(const std::string& caption) override {
        SetWindowTextW(hwnd, AnsiToWide(caption).c_str());
    }
    void Show() override {
        // Runs before the window is centred and seen, so that a handler can still fill it and set
        // its size.
        if (OnShow) OnShow();
        Center();
        // Looked at once for each showing, so OnDropFiles has to be set before Show for the window
        // to accept files.
        if (OnDropFiles) DragAcceptFiles(hwnd, TRUE);
        ShowWindow(hwnd, maximized_ ? SW_SHOWMAXIMIZED : SW_SHOW);
        // The wish to open maximized holds for one showing; afterwards the window keeps whatever
        // state the user gave it.
        maximized_ = false;
        FocusActive();
    }
    // Runs a message loop of its own until CloseModal sets a result, with the owner disabled so
    // that it takes no input meanwhile. The window is hidden at the end and not destroyed, so the
    // same dialog can be shown again. A form whose style is not Dialog is merely shown, and None
    // comes back at once.
    TModalResult ShowModal() override {
        if (!style_.Dialog) {
            Show();
            return TModalResult::None;
        }
        if (OnShow) OnShow();
        result_ = TModalResult::None;
        modal_ = true;
        if (owner_ != nullptr) EnableWindow(owner_, FALSE);
        Center();
        ShowWindow(hwnd, SW_SHOW);
        FocusActive();
        MSG message;
        while (result_ == TModalResult::None) {
            const BOOL got = GetMessageW(&message, nullptr, 0, 0);
            // 0 means WM_QUIT and -1 an error; either ends the dialog as cancelled. The quit
            // message has already been taken from the queue, so it is posted again: the loop
            // outside would otherwise keep waiting for it.
            if (got <= 0) {
                if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));
                result_ = TModalResult::Cancel;
                break;
            }
            // Before IsDialogMessageW, which would take Tab first and follow the windows' own
            // order instead of the form's list.
            if (MoveFocusByTab(message)) continue;
            if (!IsDialogMessageW(hwnd, &message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        modal_ = false;
        // The owner is enabled before this window is hidden. In the other order Windows would find
        // the owner disabled when it looks for the next window to activate, and could bring
        // another program to the front.
        if (owner_ != nullptr) EnableWindow(owner_, TRUE);
        ShowWindow(hwnd, SW_HIDE);
        if (owner_ != nullptr) SetActiveWindow(owner_);
        return result_;
    }
    // There are three cases. A running modal loop gets the result and ends by itself, which needs
    // a result other than None. A window that is not a dialog is destroyed, which ends the program
    // if it has no owner. A dialog that is not running modally is merely hidden.
    void CloseModal(TModalResult result) override {
        if (modal_) {
            result_ = result;
        } else if (!style_.Dialog) {
            DestroyWindow(hwnd);
        } else {
            ShowWindow(hwnd, SW_HIDE);
        }
    }
    // Finds one factor that suits every recorded control, so the designed proportions are kept. It
    // starts from the screen's pixels per inch over 96 and rises for each control that needs more
    // than its place: a button designed 75 wide that needs 120 raises it to 1.6, and then
    // everything grows by 1.6. It has to run after the controls are made, since only recorded ones
    // are counted and moved.
    void ScaleToFont(int clientWidth, int clientHeight) override {
        factor_ = Env().dpi / 96.0;
        for (const Item& item : items_) {
            const SIZE needed = item.widget->Needed();
            // A need of 0 says that this dimension does not matter, and a designed size of 0 must
            // not become a divisor.
            if (needed.cx > 0 && item.place.Width > 0)
                factor_ = std::max(factor_, double(needed.cx) / item.place.Width);
            if (needed.cy > 0 && item.place.Height > 0)
                factor_ = std::max(factor_, double(needed.cy) / item.place.Height);
        }
        for (const Item& item : items_) {
            const TRect& p = item.place;
            MoveWindow(item.widget->hwnd, Scaled(p.Left), Scaled(p.Top), Scaled(p.Width), Scaled(p.Height),
                       FALSE);
        }
        SetClientSize(Scaled(clientWidth), Scaled(clientHeight));
        // Kept for WM_GETMINMAXINFO, which uses it as smallest and largest size alike. It is the
        // outer size, frame included, so it is measured after SetClientSize.
        if (!style_.Sizeable) {
            RECT outer{};
            GetWindowRect(hwnd, &outer);
            fixed_ = {outer.right - outer.left, outer.bottom - outer.top};
        }
    }
    void SetClientSize(int width, int height) override {
        // The size asked for is that of the inner area; AdjustWindowRectEx adds the frame and the
        // caption that the window's styles call for.
        RECT outer{0, 0, width, height};
        AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)));
        SetWindowPos(hwnd, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // Windows sends no WM_SIZE when the size stays the same, so the children are aligned here
        // in any case.
        Realign();
    }
    void SetTabOrder(std::initializer_list<TControl*> order) override {
        // The dialog manager would follow the windows' Z order, which also decides
        // what lies in front (a group's check box over its frame): Tab follows this
        // list instead, across panels (see TabKey).
        tabOrder_.clear();
        for (TControl* control : order) {
            // A cast across the class tree: TControl and Widget meet only in the concrete control.
            // A control of another toolkit gives null and is left out.
            if (auto* widget = dynamic_cast<Widget*>(control)) tabOrder_.push_back(widget);
        }
    }
    // Tab or Shift+Tab in this window: the focus goes to the next control of the tab
    // order that takes input (not hidden, not disabled, not in a disabled panel).
    bool TabKey(HWND focused, bool backwards) {
        // The focus may lie in a window inside a control, so children count as the control itself.
        // When the focused window is not in the list, or no order was set, false leaves Tab to the
        // dialog manager.
        const auto at = std::find_if(tabOrder_.begin(), tabOrder_.end(), [focused](const Widget* widget) {
            return widget->hwnd == focused || IsChild(widget->hwnd, focused);
        });
        if (at == tabOrder_.end()) return false;
        const std::size_t count = tabOrder_.size();
        std::size_t index = static_cast<std::size_t>(at - tabOrder_.begin());
        // Goes round the list once and never back to the start. Going backwards adds the count
        // before taking 1 away, because the index is unsigned: from 0 in a list of 5 it reaches (0
        // + 5 - 1) % 5 = 4.
        for (std::size_t step = 1; step < count; ++step) {
            index = backwards ? (index + count - 1) % count : (index + 1) % count;
            const HWND next = tabOrder_[index]->hwnd;
            if (!IsWindowVisible(next) || !TakesInput(next)) continue;
            ::SetFocus(next);
            // An edit box entered by Tab has its text selected, as in a dialog.
            if ((SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) != 0) {
                SendMessageW(next, EM_SETSEL, 0, -1);
            }
            return true;
        }
        // No other control takes input. The key still counts as used; otherwise the dialog manager
        // would move the focus in its own order.
        return true;
    }
    // The window's tooltips, made when the first control asks for one.
    HWND Tips() {
        // The form owns the tooltip window, so Windows destroys it together with the form. If it
        // cannot be made it stays null, and the next call tries again.
        if (tips_ == nullptr) {
            tips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                    WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                                    CW_USEDEFAULT, CW_USEDEFAULT, hwnd, nullptr, Env().instance, nullptr);
            // Hints of more than one line break where they say.
            if (tips_ != nullptr) SendMessageW(tips_, TTM_SETMAXTIPWIDTH, 0, 600);
        }
        return tips_;
    }
    // Merely remembered here; FocusActive sets the focus each time the form is shown, since a
    // hidden window's control cannot usefully have it.
    void SetActiveControl(TControl* control) override { active_ = dynamic_cast<Widget*>(control); }

    // Records a control's designed place.
    void Place(Widget* widget, TRect place) {
        // The place is kept in designed pixels, because ScaleToFont starts again from it once the
        // final factor is known. Until then the control lies at a place scaled for the screen
        // alone.
        items_.push_back({widget, place});
        MoveWindow(widget->hwnd, Scaled(place.Left), Scaled(place.Top), Scaled(place.Width),
                   Scaled(place.Height), FALSE);
    }
    // Rounds to the nearest pixel: 75 at a factor of 1.25 is 93.75 and becomes 94.
    int Scaled(int pixels) const { return static_cast<int>(std::lround(pixels * factor_)); }

    // Enter and Esc as the dialog manager reports them.
    void DialogCommand(WORD id) {
        // Esc has no effect in a window that is not a dialog. Enter becomes a real click on the
        // default button and so takes the same way to OnClick as the mouse does.
        if (id == IDCANCEL && style_.Dialog) CloseModal(TModalResult::Cancel);
        if (id == IDOK && defaultButton_ != nullptr) SendMessageW(defaultButton_, BM_CLICK, 0, 0);
    }
    void SetDefaultButton(HWND button) { defaultButton_ = button; }
    // Tells WM_CLOSE whether it may go on and destroy the window. A dialog always answers no, as
    // it ends through CloseModal with Cancel and its window is kept. For other forms OnCloseQuery
    // decides, and without a handler the answer is yes.
    bool Closing() {
        if (style_.Dialog) {
            CloseModal(TModalResult::Cancel);
            return false;
        }
        return !OnCloseQuery || OnCloseQuery();
    }

    // Goes through WM_CLOSE, so that Closing is asked just as when the user closes the window.
    void Close() override { SendMessageW(hwnd, WM_CLOSE, 0, 0); }
    void AddShortcut(TShortcut shortcut, std::function<void()> action) override {
        shortcuts_.push_back({shortcut, std::move(action)});
    }
    // Runs the shortcut of a key pressed in the window; false when it is none.
    bool Shortcut(const MSG& message) {
        // A disabled window, such as one with a dialog running over it, runs no shortcuts.
        if (message.message != WM_KEYDOWN || !IsWindowEnabled(hwnd)) return false;
        const bool ctrl = GetKeyState(VK_CONTROL) < 0;
        // Nothing matches while Alt is down. AltGr reports itself as Ctrl and Alt together, so
        // typing a character with it would otherwise set off a Ctrl shortcut.
        if (GetKeyState(VK_MENU) < 0) return false;
        for (const auto& [key, action] : shortcuts_) {
            if (key.Key == static_cast<int>(message.wParam) && key.Ctrl == ctrl) {
                action();
                return true;
            }
        }
        return false;
    }
    void DropFiles(HDROP drop) {
        std::vector<std::string> files;
        // 0xFFFFFFFF in place of an index asks for the number of files. In the loop, a null buffer
        // asks for a name's length without its terminator, hence the + 1, and the resize drops
        // that place again.
        const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            std::wstring name(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
            name.resize(DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size())));
            files.push_back(WideToAnsi(name));
        }
        // Frees the drop's memory, so every name has to be copied out before this.
        DragFinish(drop);
        // Once the drop has ended: what it starts may ask questions.
        if (OnDropFiles && !files.empty()) {
            // The task holds its own copy of the names but only a pointer to the form, so the form
            // must still exist when Run takes the task from the queue.
            Env().tasks.push_back([this, files] {
                if (OnDropFiles) OnDropFiles(files);
            });
            PostThreadMessageW(GetCurrentThreadId(), kRunTask, 0, 0);
        }
    }
    // Gives the place the window has when it is neither maximized nor minimized, so a maximized
    // window still reports its ordinary bounds. These are workspace coordinates, which leave out a
    // taskbar at the top or left; they are meant to go back in through SetPlacement.
    TPlacement Placement() const override {
        WINDOWPLACEMENT place{};
        place.length = sizeof(place);
        GetWindowPlacement(hwnd, &place);
        const RECT& r = place.rcNormalPosition;
        return {{r.left, r.top, r.right - r.left, r.bottom - r.top}, place.showCmd == SW_SHOWMAXIMIZED};
    }
    void SetPlacement(const TPlacement& placement) override {
        WINDOWPLACEMENT place{};
        place.length = sizeof(place);
        // The present values are read first, so that the fields not set here, such as the
        // minimized position, stay as they are.
        GetWindowPlacement(hwnd, &place);
        const TRect& b = placement.Bounds;
        place.rcNormalPosition = {b.Left, b.Top, b.Left + b.Width, b.Top + b.Height};
        // A window not yet shown must stay hidden, so its wish to be maximized waits in maximized_
        // for Show. placed_ then keeps Center from moving the window away from these bounds.
        place.showCmd =
            IsWindowVisible(hwnd) ? (placement.Maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL) : SW_HIDE;
        SetWindowPlacement(hwnd, &place);
        placed_ = true;
        maximized_ = placement.Maximized;
    }
    POINT FixedSize() const { return fixed_; }

  private:
    void Center() {
        // Centred on the screen the first time, then shown where it was left.
        if (!style_.ScreenCenter && !style_.Dialog) {
            if (shownBefore_) return;
        }
        // A place of the user's from an earlier run stands.
        if (shownBefore_ || placed_) return;
        shownBefore_ = true;
        RECT outer{}, work{};
        GetWindowRect(hwnd, &outer);
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        const int width = outer.right - outer.left, height = outer.bottom - outer.top;
        // Centred in the work area, which leaves out the taskbar: a window of 800 by 600 in an
        // area of 1920 by 1040 at the origin goes to (560, 220). Only the position changes.
        SetWindowPos(hwnd, nullptr, work.left + (work.right - work.left - width) / 2,
                     work.top + (work.bottom - work.top - height) / 2, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    void FocusActive() {
        if (active_ != nullptr) ::SetFocus(active_->hwnd);
    }

    struct Item {
        Widget* widget;
        TRect place;
    };
    // Enabled, and so is every window around it inside its form.
    static bool TakesInput(HWND window) {
        // The walk ends at the first window without WS_CHILD, which is the form, so the form's own
        // state is not asked for.
        for (HWND at = window; at != nullptr && (GetWindowLongPtrW(at, GWL_STYLE) & WS_CHILD) != 0;
             at = GetParent(at)) {
            if (!IsWindowEnabled(at)) return false;
        }
        return true;
    }

    TFormStyle style_;
    // Null for a form without an owner. ShowModal disables this window while it runs, and having
    // no owner is what makes closing a form end the program.
    HWND owner_;
    std::vector<Widget*> tabOrder_;
    HWND tips_ = nullptr;
    std::vector<Item> items_;
    // Starts with the screen's scale, so that controls placed before ScaleToFont already have
    // roughly the right size.
    double factor_ = Env().dpi / 96.0;
    Widget* active_ = nullptr;
    HWND defaultButton_ = nullptr;
    TModalResult result_ = TModalResult::None;
    bool modal_ = false;
    bool shownBefore_ = false;
    // Stays at 0 for a sizeable form and until ScaleToFont has run; WM_GETMINMAXINFO then sets no
    // limits.
    POINT fixed_{0, 0};
    std::vector<std::pair<TShortcut, std::function<void()>>> shortcuts_;
    // Set by SetPlacement: the given place counts more than centring.
    bool placed_ = false;
    bool maximized_ = false;
};

// ---------------------------------------------------------------------------------------------------------------

bool MoveFocusByTab(const MSG& message) {
    if (message.message != WM_KEYDOWN || message.wParam != VK_TAB) return false;
    // The high bit says that the key is down. With Ctrl or Alt, Tab is not a move of the focus,
    // and the message goes on its usual way.
    if ((GetKeyState(VK_CONTROL) & 0x8000) != 0 || (GetKeyState(VK_MENU) & 0x8000) != 0) return false;
    // The form is found from the outermost window around the focus, so this serves Run and
    // ShowModal alike. A top window that is no Form gives null, and the message is left to others.
    auto* form = dynamic_cast<Form*>(WidgetOf(GetAncestor(message.hwnd, GA_ROOT)));
    return form != nullptr && form->TabKey(message.hwnd, (GetKeyState(VK_SHIFT) & 0x8000) != 0);
}

// A control straight on a form counts as free to take input, whatever the form's own state. The
// form is disabled while a dialog runs over it, and a control enabled during that time would
// otherwise come back switched off. Inside a panel or scroll box that window's state decides, and
// ApplyEnabled has already worked the state of everything further out into it.
bool AroundTakesInput(const Widget* widget) {
    const auto* around = dynamic_cast<const Widget*>(widget->container);
    if (around == nullptr || dynamic_cast<const Form*>(widget->container) != nullptr) return true;
    return IsWindowEnabled(around->hwnd) != FALSE;
}

void ApplyEnabled(Widget* widget, bool around) {
    // Both must hold. ownEnabled is only read here and changed only by SetEnabled, so a check box
    // switched off by itself stays off when its panel goes off and on again.
    const bool on = around && widget->ownEnabled;
    EnableWindow(widget->hwnd, on);
    // The controls inside show that they take no input, and get their own state back with the panel's.
    if (auto* inside = dynamic_cast<Container*>(widget)) {
        for (Widget* child : inside->children) ApplyEnabled(child, on);
    }
}

void SetToolHint(Widget* widget, const std::wstring& hint) {
    if (widget->container == nullptr || widget->container->form == nullptr) return;
    HWND tips = widget->container->form->Tips();
    if (tips == nullptr) return;
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    // TTF_IDISHWND identifies the tool by its window, and TTF_SUBCLASS lets the tooltip watch that
    // window's mouse messages itself, so the message loops need not pass them on.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = GetParent(widget->hwnd);
    tool.uId = reinterpret_cast<UINT_PTR>(widget->hwnd);
    // Asks whether the control already has a hint: the first one adds a tool, a later one only
    // changes its text. lpszText is still null here, which keeps the tooltip from copying its
    // present text out.
    const bool known = SendMessageW(tips, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool)) != 0;
    // lpszText wants a writable pointer, hence the copy; it has to live until the message has been
    // sent.
    std::wstring text = hint;
    tool.lpszText = text.data();
    SendMessageW(tips, known ? TTM_UPDATETIPTEXTW : TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

// A container with up to two edges, each one pixel wide. AlignArea leaves out exactly the pixels
// that Paint draws, two on every side when both bevels are set, so aligned children do not cover
// the edges. The two must change together.
class Panel : public Control<TPanel>, public Container {
  public:
    Panel(Container* parent, TBevel outer, TBevel inner) : outer_(outer), inner_(inner) {
        form = parent->form;
        MakeChild(this, parent, kPanelClass, L"", WS_CLIPCHILDREN, WS_EX_CONTROLPARENT);
    }
    HWND Host() const override { return hwnd; }
    RECT AlignArea() const override {
        RECT area = Container::AlignArea();
        const int inset = (outer_ != TBevel::None ? 1 : 0) + (inner_ != TBevel::None ? 1 : 0);
        InflateRect(&area, -inset, -inset);
        return area;
    }
    void Paint(HDC dc) const {
        RECT edge{};
        GetClientRect(hwnd, &edge);
        for (const TBevel bevel : {outer_, inner_}) {
            if (bevel == TBevel::None) continue;
            DrawEdge(dc, &edge, bevel == TBevel::Raised ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
            // The second bevel is drawn just inside the first.
            InflateRect(&edge, -1, -1);
        }
    }

  private:
    TBevel outer_;
    TBevel inner_;
};

// A container that scrolls and has a layout of its own in place of Container::Realign:
// ChildChanged places the pictures, the top line and the corner control and sets the scroll bars.
// x_ and y_ are the scrolled distance. A child's place in the content is its window position plus
// that distance, so at y_ = 40 a child at -10 lies at 30 in the content.
class ScrollBox : public Control<TScrollBox>, public Container {
  public:
    explicit ScrollBox(Container* parent) {
        form = parent->form;
        MakeChild(this, parent, kScrollBoxClass, L"", WS_CLIPCHILDREN | WS_HSCROLL | WS_VSCROLL,
                  WS_EX_CLIENTEDGE | WS_EX_CONTROLPARENT);
    }
    HWND Host() const override { return hwnd; }
    void AlignChild(Widget* child, TAlign align) override {
        // Only a Top child is remembered, and the latest one counts; other alignments have no
        // effect in a scroll box.
        if (align == TAlign::Top) topAligned_ = child;
        ChildChanged();
    }
    void Realign() override { ChildChanged(); }
    void SetCorner(TControl* control) override {
        corner_ = dynamic_cast<Widget*>(control);
        ChildChanged();
    }
    void ChildChanged() override {
        // Scroll bars that come or go change the pane's inner size, which leads back here through
        // WM_SIZE and Realign. The flag ends that inner call at once.
        if (relayouting_) return;
        relayouting_ = true;
        RECT room{};
        GetClientRect(hwnd, &room);
        RECT top{};
        if (topAligned_ != nullptr) GetWindowRect(topAligned_->hwnd, &top);
        for (Widget* child : children) {
            if (!child->IsPicture()) continue;
            RECT place{};
            GetWindowRect(child->hwnd, &place);
            // From screen coordinates to the pane's own; the 2 converts both corners of the
            // rectangle.
            MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&place), 2);
            // A picture lies below the top-aligned line, never over its text, whatever the font.
            const int below = static_cast<int>(top.bottom - top.top);
            if (place.top + y_ < below) {
                SetWindowPos(child->hwnd, nullptr, place.left, below - y_, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                place.top = below - y_;
            }
            // The room runs from the picture's corner in the content to the pane's right and
            // bottom edges. A picture not set to fit ignores the call.
            child->FitInto(room.right - (place.left + x_), room.bottom - (place.top + y_));
        }
        // Scroll bars appear only where the children need more room than the pane has.
        int right = 0, bottom = 0;
        for (Widget* child : children) {
            // The line and the corner control are laid out by the pane's width, so counting them
            // could keep a scroll bar alive for their sake alone. Hidden children need no room.
            if (child == topAligned_ || child == corner_ || !IsWindowVisible(child->hwnd)) continue;
            RECT place{};
            GetWindowRect(child->hwnd, &place);
            MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&place), 2);
            right = std::max<int>(right, place.right + x_);
            bottom = std::max<int>(bottom, place.bottom + y_);
        }
        for (int bar : {SB_HORZ, SB_VERT}) {
            RECT client{};
            // Read again for each bar, since the horizontal bar, once shown, takes height from the
            // pane that the vertical one has to reckon with.
            GetClientRect(hwnd, &client);
            SCROLLINFO info{sizeof(info), SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
            // The range counts from 0, hence the - 1. Windows hides a bar whose page covers the
            // whole range: content 500 wide gives nMax 499, and a pane of 500 shows no bar.
            info.nMax = (bar == SB_HORZ ? right : bottom) - 1;
            info.nPage = static_cast<UINT>(bar == SB_HORZ ? client.right : client.bottom);
            SetScrollInfo(hwnd, bar, &info, TRUE);
        }
        // The content may have become smaller than the present scroll position allows; ScrollTo
        // limits the position and moves the children to match.
        ScrollTo(x_, y_);
        if (topAligned_ != nullptr) {
            RECT client{}, place{};
            GetClientRect(hwnd, &client);
            GetWindowRect(topAligned_->hwnd, &place);
            // The line lies at the origin of the content and scrolls with it. Its width is that of
            // the pane after the bars are settled, and it keeps its height.
            MoveWindow(topAligned_->hwnd, -x_, -y_, client.right, place.bottom - place.top, TRUE);
        }
        if (corner_ != nullptr) {
            RECT client{}, place{};
            GetClientRect(hwnd, &client);
            GetWindowRect(corner_->hwnd, &place);
            const int width = place.right - place.left;
            // At the right end of the top line, but not left of the content's origin when the pane
            // is narrower than the control. HWND_TOP puts it in front of the line it shares the
            // row with.
            SetWindowPos(corner_->hwnd, HWND_TOP, std::max<int>(0, client.right - width) - x_, -y_, 0, 0,
                         SWP_NOSIZE | SWP_NOACTIVATE);
        }
        relayouting_ = false;
    }
    void Scroll(int bar, WORD request) {
        SCROLLINFO info{sizeof(info), SIF_ALL, 0, 0, 0, 0, 0};
        GetScrollInfo(hwnd, bar, &info);
        int position = info.nPos;
        // Works out the wish only; ScrollTo limits it, so stepping past either end does no harm. A
        // line is 16 pixels and a page is the visible extent.
        switch (request) {
            case SB_LINEUP:
                position -= 16;
                break;
            case SB_LINEDOWN:
                position += 16;
                break;
            case SB_PAGEUP:
                position -= static_cast<int>(info.nPage);
                break;
            case SB_PAGEDOWN:
                position += static_cast<int>(info.nPage);
                break;
            case SB_THUMBTRACK:
            case SB_THUMBPOSITION:
                // nTrackPos holds the thumb's place in 32 bits; the message itself carries only
                // 16.
                position = info.nTrackPos;
                break;
            default:
                break;
        }
        if (bar == SB_HORZ) {
            ScrollTo(position, y_);
        } else {
            ScrollTo(x_, position);
        }
    }

  private:
    void ScrollTo(int x, int y) {
        SCROLLINFO h{sizeof(h), SIF_ALL, 0, 0, 0, 0, 0}, v = h;
        GetScrollInfo(hwnd, SB_HORZ, &h);
        GetScrollInfo(hwnd, SB_VERT, &v);
        // The furthest position is the content less one page: nMax 999 and a page of 300 allow
        // 700. Where everything fits, the outer max gives 0 and the content goes back to its
        // origin.
        x = std::clamp(x, 0, std::max(0, h.nMax + 1 - static_cast<int>(h.nPage)));
        y = std::clamp(y, 0, std::max(0, v.nMax + 1 - static_cast<int>(v.nPage)));
        if (x != x_ || y != y_) {
            // SW_SCROLLCHILDREN moves the child windows by the difference. x_ and y_ have to
            // change together with that move, because ChildChanged works out each child's place in
            // the content from both.
            ScrollWindowEx(hwnd, x_ - x, y_ - y, nullptr, nullptr, nullptr, nullptr,
                           SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
            x_ = x;
            y_ = y;
        }
        SetScrollPos(hwnd, SB_HORZ, x_, TRUE);
        SetScrollPos(hwnd, SB_VERT, y_, TRUE);
    }

    Widget* topAligned_ = nullptr;
    Widget* corner_ = nullptr;
    int x_ = 0;
    int y_ = 0;
    bool relayouting_ = false;
};

// A bar that changes the width of one control next to it, by mouse or by SetResizedWidth. It sets
// the new width and leaves the positions to the container's Realign, so the control has to be
// aligned Left in the same container.
class Splitter : public Control<TSplitter> {
  public:
    explicit Splitter(Container* parent) { MakeChild(this, parent, kSplitterClass, L"", 0); }
    void SetResized(TControl* resized) override { resized_ = dynamic_cast<Widget*>(resized); }
    void Press(int x) {
        if (resized_ == nullptr) return;
        RECT place{};
        GetWindowRect(resized_->hwnd, &place);
        // The mouse position and the width at the press are kept, and Drag works from them each
        // time; limits met on the way therefore do not add up to an offset. x is a screen
        // coordinate, because the bar itself moves under the mouse.
        startX_ = x;
        startWidth_ = place.right - place.left;
        // With the capture, mouse moves keep arriving after the pointer has left the narrow bar.
        // Drag also takes the capture as the sign that a drag is on.
        SetCapture(hwnd);
    }
    void Drag(int x) {
        if (GetCapture() != hwnd || resized_ == nullptr) return;
        RECT parent{}, self{}, place{};
        GetClientRect(container->Host(), &parent);
        GetWindowRect(hwnd, &self);
        GetWindowRect(resized_->hwnd, &place);
        // Leaves kMinSize for the other side. Where the container is too narrow for both, the
        // outer max decides and the resized control keeps its minimum.
        const int room = parent.right - (self.right - self.left) - kMinSize;
        const int wanted = startWidth_ + x - startX_;
        // The position (0, 0) is provisional: Realign puts the control back in its place and moves
        // everything after it.
        MoveWindow(resized_->hwnd, 0, 0, std::max(kMinSize, std::min(wanted, room)), place.bottom - place.top,
                   TRUE);
        container->Realign();
    }

    int ResizedWidth() const override {
        if (resized_ == nullptr) return 0;
        RECT place{};
        GetWindowRect(resized_->hwnd, &place);
        return place.right - place.left;
    }
    void SetResizedWidth(int width) override {
        if (resized_ == nullptr) return;
        RECT parent{}, self{}, place{};
        GetClientRect(container->Host(), &parent);
        GetWindowRect(hwnd, &self);
        GetWindowRect(resized_->hwnd, &place);
        // The same limits as for a drag, reckoned from the container's present size, so a width is
        // best set once the window has its own.
        const int room = parent.right - (self.right - self.left) - kMinSize;
        MoveWindow(resized_->hwnd, 0, 0, std::max(kMinSize, std::min(width, room)), place.bottom - place.top,
                   TRUE);
        container->Realign();
    }

  private:
    Widget* resized_ = nullptr;
    int startX_ = 0;
    int startWidth_ = 0;
};

class Button : public Control<TButton> {
  public:
    Button(Container* parent, const std::string& caption) : caption_(AnsiToWide(caption)) {
        MakeChild(this, parent, L"BUTTON", caption_, WS_TABSTOP | BS_PUSHBUTTON);
    }
    void SetDefault(bool isDefault) override {
        // The style only draws the button as the default one. Enter reaches it through the form,
        // which has to know its window; see DialogCommand.
        SendMessageW(hwnd, BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
        if (container != nullptr && container->form != nullptr) {
            container->form->SetDefaultButton(isDefault ? hwnd : nullptr);
        }
    }
    void Command(WORD code) override {
        if (code == BN_CLICKED && OnClick) OnClick();
    }
    // Measured without the mnemonic's "&", which takes no room in the drawn caption.
    SIZE Needed() const override { return {TextWidth(ShownCaption(caption_)) + 8, Env().textHeight + 6}; }
    void SetHint(const std::string& hint) override { SetToolHint(this, AnsiToWide(hint)); }
    bool ContextMenu(POINT at) override {
        // Without a handler, false lets the message go on to the system. With one, the key or
        // click counts as used even when the handler offers no items and no menu appears.
        if (!OnContextMenu) return false;
        const std::vector<TMenuItem> items = OnContextMenu();
        if (items.empty()) return true;
        if (at.x == -1 && at.y == -1) {
            // From the keyboard: under the button.
            RECT place{};
            GetWindowRect(hwnd, &place);
            at = {place.left, place.bottom};
        }
        HMENU menu = CreatePopupMenu();
        for (std::size_t i = 0; i < items.size(); ++i) {
            // The ids are the index plus 1, because TrackPopupMenu answers 0 when the menu is
            // closed without a choice.
            AppendMenuW(menu, MF_STRING | (items[i].Enabled ? 0U : static_cast<UINT>(MF_GRAYED)), i + 1,
                        AnsiToWide(items[i].Caption).c_str());
        }
        // TPM_RETURNCMD gives the choice back as the result, and TPM_NONOTIFY keeps the menu from
        // also sending it as a message.
        const UINT chosen = static_cast<UINT>(
            TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN | TPM_TOPALIGN, at.x, at.y, 0,
                           GetParent(hwnd), nullptr));
        // The menu is destroyed before the chosen action runs, so nothing of it is left open
        // whatever that action does. `items` is a copy and still holds the action.
        DestroyMenu(menu);
        if (chosen > 0 && chosen <= items.size() && items[chosen - 1].OnClick) items[chosen - 1].OnClick();
        return true;
    }

  private:
    std::wstring caption_;
};

class CheckBox : public Control<TCheckBox> {
  public:
    CheckBox(Container* parent, const std::string& caption) : caption_(AnsiToWide(caption)) {
        // BS_AUTOCHECKBOX changes its mark by itself before it reports the click, so OnClick
        // already finds the new state in Checked.
        MakeChild(this, parent, L"BUTTON", caption_, WS_TABSTOP | BS_AUTOCHECKBOX);
    }
    bool Checked() const override { return SendMessageW(hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED; }
    void SetChecked(bool checked) override {
        // Setting the mark this way reports no click, so a change made by the program does not run
        // OnClick.
        SendMessageW(hwnd, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    void SetHint(const std::string& hint) override { SetToolHint(this, AnsiToWide(hint)); }
    void Command(WORD code) override {
        if (code == BN_CLICKED && OnClick) OnClick();
    }
    SIZE Needed() const override {
        return {TextWidth(caption_) + GetSystemMetrics(SM_CXMENUCHECK) + 8, Env().textHeight};
    }

  private:
    std::wstring caption_;
};

class Label : public Control<TLabel> {
  public:
    Label(Container* parent, const std::string& caption, bool autoSize)
        : caption_(AnsiToWide(caption)), autoSize_(autoSize) {
        // SS_NOTIFY: a label takes the mouse, so that its tooltip shows.
        MakeChild(this, parent, L"STATIC", caption_, SS_LEFT | SS_NOPREFIX | SS_NOTIFY);
    }
    void SetCaption(const std::string& caption) override {
        caption_ = AnsiToWide(caption);
        SetWindowTextW(hwnd, caption_.c_str());
        // A label of fixed size keeps its designed place when the text changes.
        if (autoSize_) FitText();
    }
    void SetHint(const std::string& hint) override { SetToolHint(this, AnsiToWide(hint)); }
    std::string Caption() const override { return WideToAnsi(caption_); }
    void FitText() {
        RECT place{};
        GetWindowRect(hwnd, &place);
        // The width follows the text exactly; the height and the position stay.
        SetWindowPos(hwnd, nullptr, 0, 0, TextWidth(caption_), place.bottom - place.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // An auto-sized label gives no width, as it grows by itself and must not raise the factor for
    // the whole form.
    SIZE Needed() const override { return {autoSize_ ? 0 : TextWidth(caption_), Env().textHeight}; }
    HBRUSH Colour(HDC dc) override {
        // The letters are drawn without a background of their own over the brush returned here.
        // That brush belongs to the system and is not to be deleted.
        SetBkMode(dc, TRANSPARENT);
        return GetSysColorBrush(COLOR_BTNFACE);
    }

  private:
    std::wstring caption_;
    bool autoSize_;
};

class Edit : public Control<TEdit> {
  public:
    Edit(Container* parent, TTextKind kind) : kind_(kind) {
        MakeChild(this, parent, L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    }
    ~Edit() override {
        // The brush is a GDI object owned by this control; the window does not free it.
        if (brush_ != nullptr) DeleteObject(brush_);
    }
    std::string Text() const override { return WideToAnsi(TextOf(hwnd)); }
    void SetText(const std::string& text) override { Put(AnsiToWide(text)); }
    bool Holds(std::string_view text) const override {
        // A cheap test first, so that a very long text is refused without being converted. With a
        // limit of 10, a text of 21 bytes is refused here, while one of 20 is converted and
        // counted in UTF-16 units.
        if (text.size() > 2 * static_cast<std::size_t>(maxLength_)) return false;
        return AnsiToWide(text).size() <= static_cast<std::size_t>(maxLength_);
    }
    void ShowCutName(std::string_view name) override { Put(ShownName(name)); }
    void SetMaxLength(int characters) override {
        maxLength_ = characters;
        // Limits what the user types or pastes, not what SetWindowTextW puts in. The program asks
        // Holds first when a text has to fit.
        SendMessageW(hwnd, EM_SETLIMITTEXT, static_cast<WPARAM>(characters), 0);
    }
    void SetReadOnly(bool readOnly) override { SendMessageW(hwnd, EM_SETREADONLY, readOnly, 0); }
    bool ReadOnly() const override { return (GetWindowLongPtrW(hwnd, GWL_STYLE) & ES_READONLY) != 0; }
    void SetHint(const std::string& hint) override { SetToolHint(this, AnsiToWide(hint)); }
    void SetColor(std::optional<RgbColor> colour) override {
        // The old brush goes before the new one is made, and InvalidateRect at the end brings the
        // WM_CTLCOLOR message that asks for the new one.
        if (brush_ != nullptr) DeleteObject(brush_);
        brush_ = nullptr;
        if (colour) {
            colour_ = RGB(colour->red, colour->green, colour->blue);
            brush_ = CreateSolidBrush(colour_);
        }
        InvalidateRect(hwnd, nullptr, TRUE);
    }
    HBRUSH Colour(HDC dc) override {
        // Null tells ContainerProc to leave the colours to the system.
        if (brush_ == nullptr) return nullptr;
        SetBkColor(dc, colour_);
        return brush_;
    }
    void Command(WORD code) override {
        // EN_CHANGE comes for typed text and for SetWindowTextW alike, so a text set by the
        // program runs OnChange too. restoring_ leaves out the one change that merely takes a
        // refused text back.
        if (code != EN_CHANGE || restoring_) return;
        if (kind_ == TTextKind::Name) {
            // A name box takes only characters a name in the game's code page can hold.
            const std::wstring now = TextOf(hwnd);
            if (!IsAnsiText(now)) {
                MessageBeep(MB_OK);
                // SetWindowTextW sends EN_CHANGE before it returns, so the flag has to stand
                // around the call. The text goes back to the last accepted one, and OnChange does
                // not run.
                restoring_ = true;
                SetWindowTextW(hwnd, accepted_.c_str());
                restoring_ = false;
                return;
            }
            accepted_ = now;
        }
        if (OnChange) OnChange();
    }
    SIZE Needed() const override { return {0, Env().textHeight + 6}; }

  private:
    void Put(const std::wstring& text) {
        // Only a text that differs is set, and only a set text runs OnChange.
        if (TextOf(hwnd) == text) return;
        // Set before the window's text: Command runs during SetWindowTextW, and if it had to
        // restore, it would take back this text and not an older one.
        accepted_ = text;
        SetWindowTextW(hwnd, text.c_str());
    }

    TTextKind kind_;
    // The limit an edit box has before any is set, so Holds is right without a call of
    // SetMaxLength.
    int maxLength_ = 32767;
    // The last text let through, kept for Command to put back.
    std::wstring accepted_;
    HBRUSH brush_ = nullptr;
    COLORREF colour_ = 0;
    bool restoring_ = false;
};

LRESULT CALLBACK MemoProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data);

class Memo : public Control<TMemo> {
  public:
    explicit Memo(Container* parent) {
        MakeChild(this, parent, L"EDIT", L"",
                  WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_NOHIDESEL,
                  WS_EX_CLIENTEDGE);
        // The subclass sees the keys before the edit box does. It holds a pointer to this object,
        // so the object has to live as long as its window.
        SetWindowSubclass(hwnd, MemoProc, 1, reinterpret_cast<DWORD_PTR>(this));
        // Needs the container that MakeChild has just set. As a Client child the memo takes the
        // room left at this moment, so siblings aligned to the top or left have to be made before
        // it.
        SetAlign(TAlign::Client);
    }
    void SetText(const std::string& text) override {
        std::string lines;
        // A multi-line edit box breaks lines only at "\r\n", so each "\n" gets a "\r" before it.
        // text_ keeps the plain form, which WidthForLongestLine splits at "\n".
        for (const char c : text) {
            if (c == '\n') lines += '\r';
            lines += c;
        }
        text_ = AnsiToWide(text);
        SetWindowTextW(hwnd, AnsiToWide(lines).c_str());
    }
    int WidthForLongestLine() const override {
        int longest = 0;
        std::size_t start = 0;
        // The <= makes an empty text and a piece after the last "\n" count as lines. "ab\ncdef" is
        // measured as 0 to 2 and 3 to 7; after the last piece start is size + 1 and the loop ends.
        while (start <= text_.size()) {
            const std::size_t end = std::min(text_.find(L'\n', start), text_.size());
            longest = std::max(longest, TextWidth(text_.substr(start, end - start)));
            start = end + 1;
        }
        // The text alone is not enough: the edges, a margin and the vertical scroll bar need their
        // room as well, or the longest line would wrap.
        return longest + 4 * GetSystemMetrics(SM_CXEDGE) + 8 + GetSystemMetrics(SM_CXVSCROLL);
    }
    HBRUSH Colour(HDC dc) override {
        // A read-only box in the colours of a tooltip.
        SetBkColor(dc, GetSysColor(COLOR_INFOBK));
        SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
        return GetSysColorBrush(COLOR_INFOBK);
    }
    bool KeyDown(WPARAM key) {
        // The answer says whether the handler used the key; if so, MemoProc keeps it from the edit
        // box.
        if (!OnKeyDown) return false;
        TKeyEvent down;
        down.Key = key == VK_ESCAPE ? kKeyEscape : static_cast<int>(key);
        OnKeyDown(down);
        return down.Handled;
    }

  private:
    std::wstring text_;
};

LRESULT CALLBACK MemoProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    auto* memo = reinterpret_cast<Memo*>(data);
    // The dialog manager asks the focused control before it turns Esc into a cancel. Claiming this
    // one message brings Esc to the memo as an ordinary WM_KEYDOWN and so to OnKeyDown. lParam is
    // null when the question is not about a particular message, and the edit box then answers as
    // usual.
    if (message == WM_GETDLGCODE && lParam != 0 && reinterpret_cast<MSG*>(lParam)->message == WM_KEYDOWN &&
        reinterpret_cast<MSG*>(lParam)->wParam == VK_ESCAPE) {
        return DLGC_WANTMESSAGE;
    }
    if (message == WM_KEYDOWN && memo->KeyDown(wParam)) return 0;
    return DefSubclassProc(window, message, wParam, lParam);
}

class ImageList : public TImageList {
  public:
    ImageList() { handle_ = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 4, 4); }
    ~ImageList() override { ImageList_Destroy(handle_); }
    void Add(const TSmallIcon& icon) override {
        // The colours, and a mask of the pixels that are not drawn: the image list
        // then draws the icon alike with and without alpha blending.
        BITMAPINFO info{};
        // The negative height makes the rows run from the top down, as the icon's pixels do, so
        // one index serves both.
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), 16, -16, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        HBITMAP colours = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        auto* out = static_cast<std::uint32_t*>(bits);
        std::array<WORD, 16> maskRows{};
        for (std::size_t i = 0; i < icon.size(); ++i) {
            const std::uint32_t pixel = icon[i];
            // The icon's alpha is reduced to yes or no: 128 and above is drawn fully opaque,
            // anything less is cleared and masked out.
            const bool drawn = (pixel >> 24) >= 128;
            out[i] = drawn ? (pixel | 0xFF000000u) : 0;
            // A set bit in the mask means that the pixel is not drawn. Pixel 18 is row 1, column
            // 2, and sets 0x8000 >> 2 = 0x2000 in maskRows[1].
            if (!drawn) maskRows[i / 16] = static_cast<WORD>(maskRows[i / 16] | (0x8000u >> (i % 16)));
        }
        // Monochrome rows are whole words, their bits from the left, high byte first.
        std::array<unsigned char, 32> maskBytes{};
        for (std::size_t row = 0; row < 16; ++row) {
            maskBytes[2 * row] = static_cast<unsigned char>(maskRows[row] >> 8);
            maskBytes[2 * row + 1] = static_cast<unsigned char>(maskRows[row] & 0xFF);
        }
        HBITMAP mask = CreateBitmap(16, 16, 1, 1, maskBytes.data());
        ImageList_Add(handle_, colours, mask);
        // The image list has copied both bitmaps into its own, so these two have to be freed here.
        DeleteObject(mask);
        DeleteObject(colours);
    }
    HIMAGELIST Handle() const { return handle_; }

  private:
    HIMAGELIST handle_;
};

// A report list whose rows have two numbers: the index they were added with, kept in the item's
// lParam, and the position where they are shown, which changes with sorting. data_, hints_ and
// texts_ go by the index, the list's own messages by the position; Position and RowAt translate
// between them. The interface's methods take and return the index, while RowData takes a position.
class ListView : public Control<TListView> {
  public:
    explicit ListView(Container* parent) {
        MakeChild(this, parent, WC_LISTVIEWW, L"",
                  WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER,
                  WS_EX_CLIENTEDGE);
        SendMessageW(hwnd, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP);
    }
    void AddColumn(const std::string& caption) override {
        std::wstring text = AnsiToWide(caption);
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = text.data();
        // A provisional width, until FitColumns measures the texts.
        column.cx = 100;
        SendMessageW(hwnd, LVM_INSERTCOLUMNW, static_cast<WPARAM>(columns_++),
                     reinterpret_cast<LPARAM>(&column));
    }
    void SetSmallImages(const TImageList* images) override {
        if (const auto* list = dynamic_cast<const ImageList*>(images)) {
            SendMessageW(hwnd, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(list->Handle()));
        }
    }
    void BeginUpdate() override {
        // The brackets may be nested: the outermost one stops the redrawing, and its end starts it
        // again. An EndUpdate without a BeginUpdate does nothing.
        if (updates_++ == 0) SendMessageW(hwnd, WM_SETREDRAW, FALSE, 0);
    }
    void EndUpdate() override {
        if (updates_ > 0 && --updates_ == 0) {
            // Rows added or changed inside the bracket take their place in the chosen order.
            if (sortColumn_ >= 0) Sort();
            SendMessageW(hwnd, WM_SETREDRAW, TRUE, 0);
            InvalidateRect(hwnd, nullptr, TRUE);
        }
    }
    void Clear() override {
        // Deleting rows can report changes while the lists below are still being emptied; the flag
        // keeps OnChange from running in that state. The sort column stays chosen, so rows added
        // later are sorted by it.
        clearing_ = true;
        SendMessageW(hwnd, LVM_DELETEALLITEMS, 0, 0);
        hints_.clear();
        data_.clear();
        texts_.clear();
        clearing_ = false;
    }
    void AddItems(const std::vector<TListItem>& items) override {
        // New rows are numbered on from the present count. That gives no number twice, because
        // rows are removed only all together, by Clear.
        int row = Count();
        for (const TListItem& item : items) {
            std::wstring caption = ShownName(item.Caption), sub = ShownName(item.SubItem);
            // The texts are kept as shown, cut names with their note, since sorting goes by what
            // the user sees.
            Keep(row, 0, caption);
            Keep(row, 1, sub);
            data_.push_back(item.Data);
            LVITEMW entry{};
            entry.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
            entry.iItem = row;
            entry.pszText = caption.data();
            entry.iImage = item.ImageIndex;
            // The row's index as added: where it is shown changes when the rows are sorted.
            entry.lParam = static_cast<LPARAM>(row);
            // The list answers with the position it gave the row, which is what the message for
            // the second column needs.
            const int at =
                static_cast<int>(SendMessageW(hwnd, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&entry)));
            entry.mask = LVIF_TEXT;
            entry.iSubItem = 1;
            entry.pszText = sub.data();
            SendMessageW(hwnd, LVM_SETITEMTEXTW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&entry));
            ++row;
        }
        // Gives each new row an empty hint, so that SetItemHint finds a place for it.
        hints_.resize(static_cast<std::size_t>(row));
        // Inside an update bracket sorting waits for EndUpdate, so a large batch is sorted once.
        if (sortColumn_ >= 0 && updates_ == 0) Sort();
    }
    int Count() const override { return static_cast<int>(SendMessageW(hwnd, LVM_GETITEMCOUNT, 0, 0)); }
    // The data of the row shown at `position` (its lParam is the index it was added with).
    std::int64_t RowData(int position) const {
        LVITEMW entry{};
        entry.mask = LVIF_PARAM;
        entry.iItem = position;
        // A position outside the list gives 0, which the caller cannot tell from a row whose data
        // is 0.
        if (SendMessageW(hwnd, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&entry)) == 0) return 0;
        const auto row = static_cast<std::size_t>(entry.lParam);
        return row < data_.size() ? data_[row] : 0;
    }
    void SetItemText(int row, std::string_view name) override {
        // A row that was never added has no position and is ignored.
        if (Position(row) < 0) return;
        std::wstring text = ShownName(name);
        // The new text counts for sorting, but the row keeps its position until the next Sort.
        Keep(row, 0, text);
        LVITEMW entry{};
        entry.iSubItem = 0;
        entry.pszText = text.data();
        SendMessageW(hwnd, LVM_SETITEMTEXTW, static_cast<WPARAM>(Position(row)),
                     reinterpret_cast<LPARAM>(&entry));
    }
    void SetItemImage(int row, int imageIndex) override {
        if (Position(row) < 0) return;
        LVITEMW entry{};
        entry.mask = LVIF_IMAGE;
        entry.iItem = Position(row);
        entry.iImage = imageIndex;
        SendMessageW(hwnd, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&entry));
    }
    void SetItemHint(int row, const std::string& hint, std::string_view cutName) override {
        // Hints exist only for rows already added; others are ignored. The note on a cut name's
        // length goes straight after the hint's text.
        if (row < 0 || static_cast<std::size_t>(row) >= hints_.size()) return;
        hints_[static_cast<std::size_t>(row)] = AnsiToWide(hint) + ShownNameCut(cutName);
    }
    int Selected() const override {
        const int at =
            static_cast<int>(SendMessageW(hwnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
        return at < 0 ? kNoSelection : RowAt(at);
    }
    void FitColumns() override {
        // Every column but the last as wide as its header or its widest text.
        for (int column = 0; column == 0 || column + 1 < columns_; ++column) {
            const auto c = static_cast<WPARAM>(column);
            // The list view tells an automatic width only by setting it, so both kinds are set and
            // read back in turn before the wider one stays.
            SendMessageW(hwnd, LVM_SETCOLUMNWIDTH, c, LVSCW_AUTOSIZE);
            const int byText = static_cast<int>(SendMessageW(hwnd, LVM_GETCOLUMNWIDTH, c, 0));
            SendMessageW(hwnd, LVM_SETCOLUMNWIDTH, c, LVSCW_AUTOSIZE_USEHEADER);
            const int byHeader = static_cast<int>(SendMessageW(hwnd, LVM_GETCOLUMNWIDTH, c, 0));
            SendMessageW(hwnd, LVM_SETCOLUMNWIDTH, c, std::max(byText, byHeader));
        }
        if (columns_ >= 3) {
            // The last column's short texts stay in sight: the columns between give up
            // room (down to their header), as the first column shows their names too.
            const auto lastColumn = static_cast<WPARAM>(columns_ - 1);
            // Its texts or its header, whichever is wider (on the last column the
            // header's automatic size would fill the rest instead).
            SendMessageW(hwnd, LVM_SETCOLUMNWIDTH, lastColumn, LVSCW_AUTOSIZE);
            const int byCaption = CaptionWidth(columns_ - 1);
            RECT client{};
            GetClientRect(hwnd, &client);
            const int first = static_cast<int>(SendMessageW(hwnd, LVM_GETCOLUMNWIDTH, 0, 0));
            const int lastWidth =
                std::max(byCaption, static_cast<int>(SendMessageW(hwnd, LVM_GETCOLUMNWIDTH, lastColumn, 0)));
            // The columns between share equally what the first and last leave over: in a pane 600
            // wide, with 200 for the first and 100 for the last, two middle columns get 150 each.
            // One that needs less keeps its width, so some room may be left. A negative share is
            // no harm, as the header's width is the lower limit.
            const int room = (client.right - first - lastWidth) / (columns_ - 2);
            for (int column = 1; column + 1 < columns_; ++column) {
                const auto c = static_cast<WPARAM>(column);
                if (static_cast<int>(SendMessageW(hwnd, LVM_GETCOLUMNWIDTH, c, 0)) <= room) continue;
                SendMessageW(hwnd, LVM_SETCOLUMNWIDTH, c, std::max(room, CaptionWidth(column)));
            }
        }
        FillLastColumn();
    }
    void SetItemColumnText(int row, int column, const std::string& text) override {
        if (Position(row) < 0) return;
        std::wstring wide = AnsiToWide(text);
        Keep(row, column, wide);
        LVITEMW entry{};
        entry.iSubItem = column;
        entry.pszText = wide.data();
        SendMessageW(hwnd, LVM_SETITEMTEXTW, static_cast<WPARAM>(Position(row)),
                     reinterpret_cast<LPARAM>(&entry));
    }
    void SetSortable(bool sortable) override {
        // Decides only whether clicks on a header are obeyed. A sort column already chosen stays
        // in force, and EndUpdate goes on sorting by it.
        sortable_ = sortable;
        LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
        style = sortable ? (style & ~static_cast<LONG_PTR>(LVS_NOSORTHEADER)) : (style | LVS_NOSORTHEADER);
        SetWindowLongPtrW(hwnd, GWL_STYLE, style);
        // The header's buttons too, where the list does not pass the change on.
        HWND headerControl = reinterpret_cast<HWND>(SendMessageW(hwnd, LVM_GETHEADER, 0, 0));
        LONG_PTR headerStyle = GetWindowLongPtrW(headerControl, GWL_STYLE);
        headerStyle =
            sortable ? (headerStyle | HDS_BUTTONS) : (headerStyle & ~static_cast<LONG_PTR>(HDS_BUTTONS));
        SetWindowLongPtrW(headerControl, GWL_STYLE, headerStyle);
    }
    int SortColumn() const override { return sortColumn_; }
    bool SortAscending() const override { return sortAscending_; }
    void Resized() override { FillLastColumn(); }
    void FillLastColumn() {
        // A single column keeps the width FitColumns gave it. On the last column, the automatic
        // header size makes it fill the rest of the pane.
        if (columns_ < 2) return;
        SendMessageW(hwnd, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(columns_ - 1), LVSCW_AUTOSIZE_USEHEADER);
    }
    LRESULT Notify(NMHDR* header) override {
        if (header->code == LVN_ITEMCHANGED) {
            const auto* change = reinterpret_cast<NMLISTVIEW*>(header);
            if (clearing_ || !OnChange) return 0;
            // The exclusive or leaves just the bits that changed, so a row that merely gains or
            // loses the focus is not reported.
            if ((change->uChanged & LVIF_STATE) != 0 &&
                ((change->uOldState ^ change->uNewState) & LVIS_SELECTED) != 0) {
                // One row deselected and another selected are one change of selection.
                if (!pending_) {
                    pending_ = true;
                    // Posted, so it arrives after the list has finished its own handling; changes
                    // in the meantime fall under the same report. The parent's ContainerProc gets
                    // it and calls Flush.
                    PostMessageW(GetParent(hwnd), kListSelection, 0, reinterpret_cast<LPARAM>(hwnd));
                }
            } else if ((change->uChanged & LVIF_STATE) == 0) {
                // Whatever is not a change of state is reported as Text, the program's own changes
                // to a row included.
                OnChange(TItemChange::Text);
            }
        } else if (header->code == LVN_COLUMNCLICK && sortable_) {
            const int column = reinterpret_cast<NMLISTVIEW*>(header)->iSubItem;
            // A second click on the same column turns the order round, while another column starts
            // ascending. It is worked out before sortColumn_ changes, as it needs the old one.
            sortAscending_ = !(column == sortColumn_ && sortAscending_);
            sortColumn_ = column;
            Sort();
        } else if (header->code == LVN_GETINFOTIPW) {
            auto* tip = reinterpret_cast<NMLVGETINFOTIPW*>(header);
            // The tooltip comes for a shown position, while the hints go by the row's index.
            const int row = tip->iItem >= 0 ? RowAt(tip->iItem) : -1;
            if (row >= 0 && static_cast<std::size_t>(row) < hints_.size() && tip->cchTextMax > 0) {
                const std::wstring& hint = hints_[static_cast<std::size_t>(row)];
                // The text has to fit the list's buffer with one place left for the terminator: a
                // buffer of 80 takes 79 characters. A longer hint is cut.
                const std::size_t length =
                    std::min<std::size_t>(hint.size(), static_cast<std::size_t>(tip->cchTextMax - 1));
                std::memcpy(tip->pszText, hint.data(), length * sizeof(wchar_t));
                tip->pszText[length] = L'\0';
            }
        }
        return 0;
    }

    void Flush() {
        // Cleared before the callback, so that a selection made inside OnChange is reported again
        // and not swallowed.
        pending_ = false;
        if (!clearing_ && OnChange) OnChange(TItemChange::State);
    }

  private:
    // The width a column's header text needs.
    int CaptionWidth(int index) const {
        // The list copies at most 63 characters and a terminator, so a longer header is measured
        // by its beginning.
        wchar_t caption[64] = {};
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT;
        column.pszText = caption;
        column.cchTextMax = 64;
        SendMessageW(hwnd, LVM_GETCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column));
        // The bare text width is not enough, as a header has margins. The addition grows with the
        // font: at a text height of 15 it is 20 pixels.
        return static_cast<int>(
                   SendMessageW(hwnd, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(caption))) +
               4 * Env().textHeight / 3;
    }
    // Keeps a row's shown text of a column, for sorting.
    void Keep(int row, int column, const std::wstring& text) {
        if (row < 0) return;
        // Both levels grow as needed, so the columns of a row may be set in any order; the gaps
        // are empty texts.
        if (static_cast<std::size_t>(row) >= texts_.size()) texts_.resize(static_cast<std::size_t>(row) + 1);
        auto& texts = texts_[static_cast<std::size_t>(row)];
        if (static_cast<std::size_t>(column) >= texts.size())
            texts.resize(static_cast<std::size_t>(column) + 1);
        texts[static_cast<std::size_t>(column)] = text;
    }
    const std::wstring& Kept(int row, int column) const {
        // The function returns a reference, so the empty text for a column never set needs a
        // lifetime of its own.
        static const std::wstring none;
        if (row < 0 || static_cast<std::size_t>(row) >= texts_.size()) return none;
        const auto& texts = texts_[static_cast<std::size_t>(row)];
        return static_cast<std::size_t>(column) < texts.size() ? texts[static_cast<std::size_t>(column)]
                                                               : none;
    }
    // Where the row added as `row` is shown now.
    int Position(int row) const {
        // Searches the items for the lParam given in AddItems and gives -1 when there is none. The
        // answer holds only until the list is sorted again.
        LVFINDINFOW find{};
        find.flags = LVFI_PARAM;
        find.lParam = static_cast<LPARAM>(row);
        return static_cast<int>(
            SendMessageW(hwnd, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
    }
    // Which row is shown at `position`.
    int RowAt(int position) const {
        LVITEMW entry{};
        entry.mask = LVIF_PARAM;
        entry.iItem = position;
        // A failed question gives kNoSelection, so callers have to test for it before using the
        // row as an index.
        if (SendMessageW(hwnd, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&entry)) == FALSE)
            return kNoSelection;
        return static_cast<int>(entry.lParam);
    }
    // By the shown text of the sort column, rows of equal text in the order added;
    // the list keeps each row's selection state with the row.
    static int CALLBACK Compare(LPARAM first, LPARAM second, LPARAM self) {
        const auto* list = reinterpret_cast<const ListView*>(self);
        const int row1 = static_cast<int>(first), row2 = static_cast<int>(second);
        const std::wstring& a = list->Kept(row1, list->sortColumn_);
        const std::wstring& b = list->Kept(row2, list->sortColumn_);
        // CompareStringW answers 1, 2 or 3 for less, equal and greater; taking CSTR_EQUAL away
        // gives the -1, 0 or 1 a sort wants.
        const int compared =
            CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1) - CSTR_EQUAL;
        // Not turned round with the direction: rows of equal text keep the order they were added
        // in, descending as well. Being distinct for any two rows, this also makes the result
        // definite.
        if (compared == 0) return row1 - row2;
        return list->sortAscending_ ? compared : -compared;
    }
    void Sort() {
        // By the rows' own numbers (the items' data): positions move while the list sorts.
        SendMessageW(hwnd, LVM_SORTITEMS, reinterpret_cast<WPARAM>(this), reinterpret_cast<LPARAM>(&Compare));
        HWND headerControl = reinterpret_cast<HWND>(SendMessageW(hwnd, LVM_GETHEADER, 0, 0));
        for (int column = 0; column < columns_; ++column) {
            HDITEMW item{};
            item.mask = HDI_FORMAT;
            // The header's format is read before it is changed, because setting it replaces all
            // its flags, alignment included. Each column loses its arrow first, so that just the
            // sort column ends up with one.
            SendMessageW(headerControl, HDM_GETITEMW, static_cast<WPARAM>(column),
                         reinterpret_cast<LPARAM>(&item));
            item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
            if (column == sortColumn_) item.fmt |= sortAscending_ ? HDF_SORTUP : HDF_SORTDOWN;
            SendMessageW(headerControl, HDM_SETITEMW, static_cast<WPARAM>(column),
                         reinterpret_cast<LPARAM>(&item));
        }
        const int selected =
            static_cast<int>(SendMessageW(hwnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
        // Sorting can move the selected row out of sight, so it is scrolled back into view.
        if (selected >= 0) SendMessageW(hwnd, LVM_ENSUREVISIBLE, static_cast<WPARAM>(selected), FALSE);
    }

    int columns_ = 0;
    int updates_ = 0;
    bool clearing_ = false;
    bool pending_ = false;
    std::vector<std::wstring> hints_;
    // Each row's data, by the index it was added with.
    std::vector<std::int64_t> data_;
    std::vector<std::vector<std::wstring>> texts_;
    bool sortable_ = false;
    int sortColumn_ = -1;
    bool sortAscending_ = true;
};

// A Windows bitmap drawn by the system straight from its bytes.
class Image : public Control<TImage> {
  public:
    explicit Image(Container* parent) { MakeChild(this, parent, kImageClass, L"", 0); }
    void Load(const std::string& path) override {
        std::vector<unsigned char> bytes = ReadPictureFile(path);
        Keep(bytes);
    }
    void Show(std::span<const unsigned char> bitmap) override {
        std::vector<unsigned char> copy(bitmap.begin(), bitmap.end());
        Keep(copy);
    }
    void Keep(std::vector<unsigned char>& bitmap) override {
        // Throws before anything has changed, so a bitmap that is refused leaves the present
        // picture standing.
        Check(bitmap);
        // Takes the bytes without copying them; the caller's vector holds the previous picture's
        // bytes afterwards.
        bytes_.swap(bitmap);
        Compose();
        Changed();
    }
    void SetFit(bool fit) override {
        if (fit == fit_) return;
        fit_ = fit;
        Changed();
    }
    bool IsPicture() const override { return true; }
    void FitInto(int width, int height) override {
        // Beyond this point width_ and height_ are at least 1, as Check demands, so the divisions
        // below are sound.
        if (!fit_ || bytes_.empty()) return;
        // The largest size of the picture's proportions within the room.
        const double scale = std::max(
            0.0, std::min(static_cast<double>(width) / width_, static_cast<double>(height) / height_));
        // The smaller ratio makes both sides fit: a picture of 400 by 200 in a room of 300 by 300
        // gets 0.75 and is shown 300 by 150. One pixel stays even where there is no room, so the
        // window does not vanish.
        const int shownWidth = std::max(1, static_cast<int>(std::lround(width_ * scale)));
        const int shownHeight = std::max(1, static_cast<int>(std::lround(height_ * scale)));
        RECT now{};
        GetClientRect(hwnd, &now);
        // The scroll box calls this on every layout; stopping at an unchanged size spares a
        // repaint each time.
        if (now.right == shownWidth && now.bottom == shownHeight) return;
        SetWindowPos(hwnd, nullptr, 0, 0, shownWidth, shownHeight,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        InvalidateRect(hwnd, nullptr, FALSE);
    }
    void Paint(HDC dc) const {
        RECT area{};
        GetClientRect(hwnd, &area);
        if (bytes_.empty()) {
            // No picture: what lies beneath shows, the pane's own background.
            FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
            return;
        }
        // The info header follows the 14 bytes of the file header, and a colour table, where there
        // is one, follows that, so the bytes serve as BITMAPINFO as they are.
        const auto* info = reinterpret_cast<const BITMAPINFO*>(bytes_.data() + 14);
        const unsigned char* bits = bytes_.data() + PixelsAt();
        // The composed copy has a header of its own, so both pointers have to change together.
        if (!composed_.empty()) {
            info = reinterpret_cast<const BITMAPINFO*>(&composedHeader_);
            bits = composed_.data();
        }
        // Smooth where it shrinks; where it grows, each texel a sharp block.
        SetStretchBltMode(dc, area.right < width_ ? HALFTONE : COLORONCOLOR);
        // HALFTONE stretching needs the brush origin set after the mode is chosen, or its pattern
        // may be misaligned.
        SetBrushOrgEx(dc, 0, 0, nullptr);
        // Either way up: StretchDIBits counts rows as the bitmap stores them.
        StretchDIBits(dc, 0, 0, area.right, area.bottom, 0, 0, width_, height_, bits, info, DIB_RGB_COLORS,
                      SRCCOPY);
    }

  private:
    // Puts the value together byte by byte, lowest first, so it works at any address, aligned or
    // not.
    static std::uint32_t Read32(const unsigned char* at) {
        return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 |
               std::uint32_t{at[3]} << 24;
    }
    // The file header gives the pixels' place itself; Check has made sure that it lies within the
    // bytes.
    std::size_t PixelsAt() const { return Read32(bytes_.data() + 10); }
    // What the system can draw of the bytes: a bitmap whose pixels are all there.
    void Check(const std::vector<unsigned char>& bitmap) {
        constexpr const char* kNotABitmap = "Bitmap image is not valid";
        // Both headers have to be there in full before any of their fields is read.
        if (bitmap.size() < 14 + 40 || bitmap[0] != 'B' || bitmap[1] != 'M') throw Error(kNotABitmap);
        const unsigned char* header = bitmap.data() + 14;
        const auto width = static_cast<std::int32_t>(Read32(header + 4));
        const auto height = static_cast<std::int32_t>(Read32(header + 8));
        const unsigned bits = header[14] | unsigned{header[15]} << 8;
        const std::uint32_t pixelsAt = Read32(bitmap.data() + 10);
        // A negative height stands for rows stored from the top down and is allowed. INT32_MIN is
        // ruled out before std::abs, which cannot represent its opposite. pixelsAt must not pass
        // the end, because the subtraction below is unsigned.
        if (Read32(header) < 40 || width <= 0 || height == 0 || height == INT32_MIN || width > 32768 ||
            std::abs(height) > 32768 || bits == 0 || bits > 32 || pixelsAt > bitmap.size())
            throw Error(kNotABitmap);
        const std::uint32_t compression = Read32(header + 16);
        if (compression == BI_RGB || compression == BI_BITFIELDS) {
            // Rows are padded to whole groups of 4 bytes: 10 pixels of 24 bits are 240 bits, (240
            // + 31) / 32 = 8 groups, 32 bytes. The bytes at hand are divided by the stride, so no
            // product of height and stride can overflow.
            const std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
            if ((bitmap.size() - pixelsAt) / stride < static_cast<std::size_t>(std::abs(height)))
                throw Error(kNotABitmap);
        }
        // Set only after every test has passed, so the old picture's size stays valid when one
        // fails. The height is kept without its sign; Compose reads the sign from the header
        // again.
        width_ = width;
        height_ = std::abs(height);
    }
    // The system draws a 32-bit bitmap opaque: where its fourth bytes vary they are
    // its alpha, and the picture is laid over a checkerboard once, here.
    void Compose() {
        // An empty composed_ tells Paint to draw the bitmap's own bytes, so it has to be emptied
        // for each new picture, also where nothing is composed.
        composed_.clear();
        const unsigned char* header = bytes_.data() + 14;
        const unsigned bits = header[14] | unsigned{header[15]} << 8;
        if (bits != 32 || Read32(header + 16) != BI_RGB) return;
        const bool bottomUp = static_cast<std::int32_t>(Read32(header + 8)) > 0;
        const std::size_t stride = static_cast<std::size_t>(width_) * 4;
        const unsigned char* pixels = bytes_.data() + PixelsAt();
        // Compares each pixel's fourth byte with the first one and stops at the first difference.
        // Where all are equal, whether 0 or 255, they are not taken for alpha and the picture is
        // drawn as it is.
        const unsigned char first = pixels[3];
        bool varies = false;
        for (std::size_t i = 3; i < stride * static_cast<std::size_t>(height_) && !varies; i += 4) {
            varies = pixels[i] != first;
        }
        if (!varies) return;
        composed_.resize(stride * static_cast<std::size_t>(height_));
        for (int y = 0; y < height_; ++y) {
            // The composed rows run from the top down, while a bitmap of positive height stores
            // its bottom row first: row 0 is then read from stored row height_ - 1.
            const unsigned char* from =
                pixels + stride * static_cast<std::size_t>(bottomUp ? height_ - 1 - y : y);
            unsigned char* to = composed_.data() + stride * static_cast<std::size_t>(y);
            for (int x = 0; x < width_; ++x, from += 4, to += 4) {
                // Squares of 8 by 8 pixels in two shades: pixel (9, 3) gives 1 + 0, which is odd,
                // and so 204.
                const unsigned square = ((x / 8) + (y / 8)) % 2 != 0 ? 204 : 255;
                const unsigned alpha = from[3];
                for (int c = 0; c < 3; ++c) {
                    // The colour and the square are mixed by alpha, and the 127 rounds the
                    // division by 255: a colour of 100 with alpha 128 over 255 gives (12800 +
                    // 32385 + 127) / 255 = 177.
                    to[c] =
                        static_cast<unsigned char>((from[c] * alpha + square * (255 - alpha) + 127) / 255);
                }
                to[3] = 255;
            }
        }
        composedHeader_ = BITMAPINFOHEADER{};
        composedHeader_.biSize = sizeof(BITMAPINFOHEADER);
        composedHeader_.biWidth = width_;
        composedHeader_.biHeight = -height_;  // top row first
        composedHeader_.biPlanes = 1;
        composedHeader_.biBitCount = 32;
        composedHeader_.biCompression = BI_RGB;
    }
    void Changed() {
        // The window first takes the picture's natural size. ChildChanged then lets a scroll box
        // fit it to the pane again, if it is set to fit, and renew the scroll bars.
        SetWindowPos(hwnd, nullptr, 0, 0, width_, height_, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        InvalidateRect(hwnd, nullptr, FALSE);
        if (container != nullptr) container->ChildChanged();
    }

    std::vector<unsigned char> bytes_;
    std::vector<unsigned char> composed_;  // over the checkerboard, where it has alpha
    BITMAPINFOHEADER composedHeader_{};
    int width_ = 0;
    int height_ = 0;
    bool fit_ = false;
};

// ---------------------------------------------------------------------------------------------------------------

LRESULT CALLBACK ContainerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The first chance to tie the object to its window, while CreateWindowExW is still running. A
    // few messages may arrive even earlier and find no widget, so the cases below have to manage
    // without one.
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    Widget* widget = WidgetOf(window);
    auto* container = dynamic_cast<Container*>(widget);
    auto* form = dynamic_cast<Form*>(widget);
    switch (message) {
        case WM_COMMAND:
            // A control's report carries its window in lParam and goes to the object. Enter and
            // Esc from the dialog manager come without a window and go to the form.
            if (lParam != 0) {
                if (Widget* child = WidgetOf(reinterpret_cast<HWND>(lParam))) {
                    child->Command(HIWORD(wParam));
                    return 0;
                }
            }
            if (form != nullptr) form->DialogCommand(LOWORD(wParam));
            return 0;
        case WM_NOTIFY: {
            auto* header = reinterpret_cast<NMHDR*>(lParam);
            if (Widget* child = WidgetOf(header->hwndFrom)) return child->Notify(header);
            break;
        }
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORBTN:
            if (Widget* child = WidgetOf(reinterpret_cast<HWND>(lParam))) {
                // Without a brush the message falls through to DefWindowProcW, which sets the
                // system's colours.
                if (HBRUSH brush = child->Colour(reinterpret_cast<HDC>(wParam)))
                    return reinterpret_cast<LRESULT>(brush);
            }
            break;
        case WM_SIZE:
            if (container != nullptr) container->Realign();
            break;
        case kListSelection:
            // Checked to be a ListView that still has its object, since the message was posted and
            // arrives some time after the change.
            if (auto* list = dynamic_cast<ListView*>(WidgetOf(reinterpret_cast<HWND>(lParam)))) list->Flush();
            return 0;
        case WM_PAINT:
            // Only a panel draws something itself; forms and scroll boxes leave their painting to
            // the system.
            if (auto* panel = dynamic_cast<Panel*>(widget)) {
                PAINTSTRUCT paint;
                HDC dc = BeginPaint(window, &paint);
                panel->Paint(dc);
                EndPaint(window, &paint);
                return 0;
            }
            break;
        case WM_HSCROLL:
        case WM_VSCROLL:
            if (auto* box = dynamic_cast<ScrollBox*>(widget)) {
                box->Scroll(message == WM_HSCROLL ? SB_HORZ : SB_VERT, LOWORD(wParam));
                return 0;
            }
            break;
        case WM_GETMINMAXINFO:
            if (form != nullptr && form->FixedSize().x > 0) {
                auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
                // The same smallest and largest size keeps a form that is not sizeable at the size
                // ScaleToFont gave it.
                limits->ptMinTrackSize = limits->ptMaxTrackSize = form->FixedSize();
                return 0;
            }
            break;
        case WM_CLOSE:
            // Returning 0 keeps the window; otherwise DefWindowProcW destroys it.
            if (form != nullptr && !form->Closing()) return 0;
            break;
        case WM_CONTEXTMENU:
            // A control that does not use the message passes it up to its parent, with wParam
            // still naming the window it began in. The second test leaves out a click on this
            // window itself.
            if (Widget* child = WidgetOf(reinterpret_cast<HWND>(wParam));
                child != nullptr && child != widget) {
                // The halves are read as signed numbers: screens left of or above the main one
                // have negative coordinates, and the keyboard sends (-1, -1).
                if (child->ContextMenu(
                        {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}))
                    return 0;
            }
            break;
        case WM_DROPFILES:
            if (form != nullptr) {
                form->DropFiles(reinterpret_cast<HDROP>(wParam));
                return 0;
            }
            break;
        case WM_DESTROY:
            // Only a form without an owner ends the message loop; an owned one closes without
            // touching it.
            if (form != nullptr && GetWindow(window, GW_OWNER) == nullptr) PostQuitMessage(0);
            break;
        case WM_NCDESTROY:
            // The last message a window gets. Forgetting the handle here keeps ~Form from
            // destroying the window a second time.
            if (widget != nullptr) widget->hwnd = nullptr;
            break;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK SplitterProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (auto* splitter = dynamic_cast<Splitter*>(WidgetOf(window))) {
        POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        // Press and Drag compare positions across moves of the bar itself, so they need
        // coordinates that do not move with it.
        ClientToScreen(window, &at);
        switch (message) {
            case WM_LBUTTONDOWN:
                splitter->Press(at.x);
                return 0;
            case WM_MOUSEMOVE:
                splitter->Drag(at.x);
                return 0;
            case WM_LBUTTONUP:
                // This ends the drag as well, because Drag does nothing without the capture.
                ReleaseCapture();
                return 0;
            default:
                break;
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK WakeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kRunThreadTasks) {
        std::deque<std::function<void()>> tasks;
        {
            // The queue is taken over whole under the lock and run without it, so a task may call
            // PostFromThread itself without blocking. The queue is then empty again, which makes
            // the next task posted send a new wake-up.
            std::lock_guard lock(Env().threadTasksLock);
            tasks.swap(Env().threadTasks);
        }
        for (auto& task : tasks) task();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK ImageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        // BeginPaint and EndPaint run even without an object, because a window whose area stays
        // invalid gets WM_PAINT again and again.
        if (auto* image = dynamic_cast<Image*>(WidgetOf(window))) image->Paint(dc);
        EndPaint(window, &paint);
        return 0;
    }
    // Says that the background is done: Paint covers the whole area, and erasing it first would
    // flicker.
    if (message == WM_ERASEBKGND) return 1;
    return DefWindowProcW(window, message, wParam, lParam);
}

// Casts from the toolkit's interface across to the window's container side. A null parent, or one
// that holds no controls here, ends in the error.
Container* ContainerOf(TWinControl* parent) {
    auto* container = dynamic_cast<Container*>(parent);
    if (container == nullptr) throw Error("A control needs a window to lie on");
    return container;
}

// Hands a new control's designed place to the form around it, however deep the panels are nested,
// so that ScaleToFont can find it. The place itself is relative to the direct parent.
template <class Made>
Made* Placed(Made* control, TWinControl* parent, TRect place) {
    Container* container = ContainerOf(parent);
    if (container->form != nullptr) container->form->Place(control, place);
    return control;
}

// Makes the controls and keeps them for its own lifetime, while the forms it makes belong to the
// caller. It has to outlive those forms: their child windows point to the controls held here and
// still receive messages while a form is destroyed.
class Win32Toolkit : public TToolkit {
  public:
    std::unique_ptr<TForm> CreateForm(const TFormStyle& style, TForm* owner) override {
        auto* ownerForm = dynamic_cast<Form*>(owner);
        return std::make_unique<Form>(style, ownerForm != nullptr ? ownerForm->hwnd : nullptr);
    }
    TPanel* CreatePanel(TWinControl* parent, const char*, TRect place, TBevel outer, TBevel inner) override {
        return Placed(Own(new Panel(ContainerOf(parent), outer, inner)), parent, place);
    }
    TSplitter* CreateSplitter(TWinControl* parent, const char*, TRect place) override {
        return Placed(Own(new Splitter(ContainerOf(parent))), parent, place);
    }
    TScrollBox* CreateScrollBox(TWinControl* parent, const char*, TRect place) override {
        return Placed(Own(new ScrollBox(ContainerOf(parent))), parent, place);
    }
    TButton* CreateButton(TWinControl* parent, const char*, const std::string& caption,
                          TRect place) override {
        return Placed(Own(new Button(ContainerOf(parent), caption)), parent, place);
    }
    TCheckBox* CreateCheckBox(TWinControl* parent, const char*, const std::string& caption, TRect place,
                              bool framesCaption) override {
        auto* box = Placed(Own(new CheckBox(ContainerOf(parent), caption)), parent, place);
        // As a frame's caption it lies in front of the frame's edge.
        if (framesCaption) SetWindowPos(box->hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        return box;
    }
    TLabel* CreateLabel(TWinControl* parent, const char*, const std::string& caption, TRect place,
                        bool autoSize) override {
        auto* label = Placed(Own(new Label(ContainerOf(parent), caption, autoSize)), parent, place);
        // After Placed, since it replaces the designed width with that of the text.
        if (autoSize) label->FitText();
        return label;
    }
    TEdit* CreateEdit(TWinControl* parent, const char*, TRect place, TTextKind kind) override {
        return Placed(Own(new Edit(ContainerOf(parent), kind)), parent, place);
    }
    TMemo* CreateMemo(TWinControl* parent, const char*) override {
        return Own(new Memo(ContainerOf(parent)));
    }
    TListView* CreateListView(TWinControl* parent, const char*, TRect place) override {
        return Placed(Own(new ListView(ContainerOf(parent))), parent, place);
    }
    TImage* CreateImage(TWinControl* parent, const char*, TRect place) override {
        auto* image = Own(new Image(ContainerOf(parent)));
        // It lies over the controls made before it.
        SetWindowPos(image->hwnd, HWND_TOP, place.Left, place.Top, place.Width, place.Height, SWP_NOACTIVATE);
        return image;
    }
    std::unique_ptr<TImageList> CreateImageList() override { return std::make_unique<ImageList>(); }

    // For the thread of the message loop only: the queue has no lock, and the message goes to the
    // calling thread. The task does not run at once but when Run gets to the message.
    void Post(std::function<void()> task) override {
        Env().tasks.push_back(std::move(task));
        PostThreadMessageW(GetCurrentThreadId(), kRunTask, 0, 0);
    }
    int Run() override {
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            // A message without a window would be lost in DispatchMessageW, so it is caught here.
            // All waiting tasks run, those they add included; the messages posted for them then
            // find an empty queue, which does no harm.
            if (message.hwnd == nullptr && message.message == kRunTask) {
                while (!Env().tasks.empty()) {
                    // Moved out and removed before it runs, because the task may add others to the
                    // same queue.
                    auto task = std::move(Env().tasks.front());
                    Env().tasks.pop_front();
                    task();
                }
                continue;
            }
            HWND top = GetAncestor(message.hwnd, GA_ROOT);
            // The order counts: the form's shortcuts come first, then its own tab order, then the
            // dialog manager with Enter, Esc and mnemonics. Only what none of them takes is
            // dispatched in the ordinary way.
            if (auto* form = dynamic_cast<Form*>(WidgetOf(top)); form != nullptr && form->Shortcut(message))
                continue;
            if (MoveFocusByTab(message)) continue;
            if (top != nullptr && IsDialogMessageW(top, &message)) continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        // The value given to PostQuitMessage, which is 0 when a form without an owner was closed.
        return static_cast<int>(message.wParam);
    }
    // Unlike Post, this may be called from any thread: the lock guards the queue, and PostMessageW
    // reaches the wake-up window across threads. The task runs on the thread that built Env(), so
    // Env() has to exist already.
    void PostFromThread(std::function<void()> task) override {
        Environment& environment = Env();
        bool first = false;
        {
            std::lock_guard lock(environment.threadTasksLock);
            // Asked before the task goes in: a queue that already holds something has its wake-up
            // on the way.
            first = environment.threadTasks.empty();
            environment.threadTasks.push_back(std::move(task));
        }
        // One wake-up runs every task queued until then.
        if (first) PostMessageW(environment.wake, kRunThreadTasks, 0, 0);
    }

    std::vector<TRect> WorkAreas() const override {
        std::vector<TRect> areas;
        // The callback is a plain function and can capture nothing, so the list travels through
        // the data parameter.
        EnumDisplayMonitors(
            nullptr, nullptr,
            [](HMONITOR monitor, HDC, LPRECT, LPARAM data) -> BOOL {
                MONITORINFO info{};
                info.cbSize = sizeof(info);
                // A monitor that gives no answer is left out, and returning TRUE goes on to the
                // next one. The areas leave out taskbars and may have negative coordinates.
                if (GetMonitorInfoW(monitor, &info)) {
                    const RECT& r = info.rcWork;
                    reinterpret_cast<std::vector<TRect>*>(data)->push_back(
                        {r.left, r.top, r.right - r.left, r.bottom - r.top});
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&areas));
        return areas;
    }

  private:
    // Controls live as long as the program's windows; their windows go with their form.
    template <class Made>
    Made* Own(Made* control) {
        // Takes ownership of a control just made; the pointer given back stays valid as long as
        // this toolkit.
        controls_.emplace_back(control);
        return control;
    }
    std::vector<std::unique_ptr<Widget>> controls_;
};

// ---------------------------------------------------------------------------------------------------------------

HWND WindowOf(TForm* form) {
    // A null or foreign form gives null, and the dialog is then shown without an owner.
    auto* window = dynamic_cast<Form*>(form);
    return window != nullptr ? window->hwnd : nullptr;
}

class Win32FileChooser : public FileChooser {
  public:
    std::optional<FileDialogAnswer> Choose(TForm* parent, const FileDialogRequest& request) override {
        // Pairs of a label and a pattern, each ended by a zero, with an empty string ending the
        // list: the literal's own terminator supplies that last zero.
        static const char kFilter[] = "NetImmerse files (*.nif)\0*.nif\0All files (*.*)\0*.*\0";
        std::vector<char> file(32768, '\0');
        // The buffer carries the proposed name in and the chosen path out. One byte less than its
        // size is copied at most, so a terminating zero remains.
        std::memcpy(file.data(), request.fileName.data(), std::min(request.fileName.size(), file.size() - 1));
        OPENFILENAMEA dialog{};
        dialog.lStructSize = sizeof(dialog);
        dialog.hwndOwner = WindowOf(parent);
        dialog.lpstrFilter = kFilter;
        // The dialog counts its filters from 1. A filter that is not the second known one counts
        // as the first.
        dialog.nFilterIndex = request.nameFilter == kMeshNameFilters[1] ? 2 : 1;
        dialog.lpstrFile = file.data();
        dialog.nMaxFile = static_cast<DWORD>(file.size());
        dialog.lpstrInitialDir = request.initialDir.empty() ? nullptr : request.initialDir.c_str();
        dialog.lpstrDefExt = kMeshDefaultSuffix;
        // Opening demands an existing file. Saving asks before it overwrites and does not accept a
        // read-only file, so the caller need not test either.
        dialog.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY |
                       (request.save ? OFN_OVERWRITEPROMPT | OFN_NOREADONLYRETURN : OFN_FILEMUSTEXIST);
        const BOOL chosen = request.save ? GetSaveFileNameA(&dialog) : GetOpenFileNameA(&dialog);
        // Cancelling and a failure of the dialog both give an empty answer.
        if (!chosen) return std::nullopt;
        return FileDialogAnswer{file.data(), kMeshNameFilters[dialog.nFilterIndex == 2 ? 1 : 0]};
    }
};

class Win32MessageBoxes : public MessageBoxes {
  public:
    void Show(TForm* parent, const std::string& text, const std::string& caption, Icon icon,
              TTextKind) override {
        // The kind of text makes no difference here, since both kinds go through the system's one
        // code page.
        MessageBoxW(WindowOf(parent), AnsiToWide(text).c_str(), AnsiToWide(caption).c_str(),
                    static_cast<UINT>(MB_OK) |
                        static_cast<UINT>(icon == Icon::Error ? MB_ICONERROR : MB_ICONWARNING));
    }

    Answer AskToSave(TForm* parent, const std::string& text, const std::string& caption) override {
        const std::wstring question = AnsiToWide(text);
        const std::wstring title = AnsiToWide(caption);
        // The task dialog of the common controls 6 names the answers; it is looked up, as an older
        // comctl32 has none, and then a box with Yes, No and Cancel asks.
        using TaskDialogFunction = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);
        // Finds the library only if it is already loaded and adds no reference, so there is
        // nothing to release.
        HMODULE controls = GetModuleHandleW(L"comctl32.dll");
        auto* taskDialog = controls != nullptr ? reinterpret_cast<TaskDialogFunction>(reinterpret_cast<void*>(
                                                     GetProcAddress(controls, "TaskDialogIndirect")))
                                               : nullptr;
        if (taskDialog != nullptr) {
            // The buttons carry the ids of Yes and No, so AnswerOf can read the answer of either
            // dialog.
            const TASKDIALOG_BUTTON buttons[] = {{IDYES, L"&Save"}, {IDNO, L"&Discard"}};
            TASKDIALOGCONFIG config{};
            config.cbSize = sizeof(config);
            config.hwndParent = WindowOf(parent);
            config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
            config.dwCommonButtons = TDCBF_CANCEL_BUTTON;
            config.pszWindowTitle = title.c_str();
            config.pszMainIcon = TD_WARNING_ICON;
            config.pszContent = question.c_str();
            config.cButtons = 2;
            config.pButtons = buttons;
            config.nDefaultButton = IDYES;
            // Anything that ends the dialog without a button being reported counts as cancelling.
            // If the call itself fails, the plain box below asks instead.
            int pressed = IDCANCEL;
            if (SUCCEEDED(taskDialog(&config, &pressed, nullptr, nullptr))) return AnswerOf(pressed);
        }
        // A message box has fixed button names, so the text has to explain what they do.
        const std::wstring explained = question + L"\n\nYes saves them, No discards them.";
        return AnswerOf(MessageBoxW(WindowOf(parent), explained.c_str(), title.c_str(),
                                    static_cast<UINT>(MB_YESNOCANCEL) | static_cast<UINT>(MB_ICONQUESTION)));
    }

  private:
    static Answer AnswerOf(int pressed) {
        // Every other result, a failed box's 0 included, means Cancel, so no failure is taken for
        // permission to discard.
        return pressed == IDYES ? Answer::Save : pressed == IDNO ? Answer::Discard : Answer::Cancel;
    }
};

class Win32FolderBrowser : public FolderBrowser {
  public:
    std::optional<std::string> BrowseForFolder(TForm* parent, const std::string& title) override {
        char name[MAX_PATH] = {};
        BROWSEINFOA browse{};
        browse.hwndOwner = WindowOf(parent);
        // The shell writes the folder's display name here; the path is worked out from the
        // returned item list instead.
        browse.pszDisplayName = name;
        browse.lpszTitle = title.c_str();
        browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
        PIDLIST_ABSOLUTE chosen = SHBrowseForFolderA(&browse);
        if (chosen == nullptr) return std::nullopt;
        char path[MAX_PATH] = {};
        const BOOL found = SHGetPathFromIDListA(chosen, path);
        // The item list belongs to the caller and is freed before the test, so that both ways out
        // release it.
        CoTaskMemFree(chosen);
        if (!found) return std::nullopt;
        return std::string(path);
    }
};

}  // namespace

std::unique_ptr<TToolkit> MakeWin32Toolkit() {
    (void)Env();
    return std::make_unique<Win32Toolkit>();
}

std::unique_ptr<FileChooser> MakeWin32FileChooser() {
    return std::make_unique<Win32FileChooser>();
}

std::unique_ptr<MessageBoxes> MakeWin32MessageBoxes() {
    return std::make_unique<Win32MessageBoxes>();
}

std::unique_ptr<FolderBrowser> MakeWin32FolderBrowser() {
    return std::make_unique<Win32FolderBrowser>();
}

// `row` is the position shown at present, not the index the row was added with. A list of another
// toolkit gives 0.
std::int64_t Win32RowData(const TListView* list, int row) {
    const auto* view = dynamic_cast<const ListView*>(list);
    return view != nullptr ? view->RowData(row) : 0;
}

void* Win32WindowOf(const TControl* control) {
    // Goes from the interface across to the Widget that holds the window; a null or foreign
    // control gives null.
    const auto* widget = dynamic_cast<const Widget*>(control);
    return widget != nullptr ? widget->hwnd : nullptr;
}

}  // namespace velmora
