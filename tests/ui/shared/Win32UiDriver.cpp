// The driver on the platform's own controls: each action is the window message a
// user's action gives (BM_CLICK, WM_SETTEXT, LVM_SETITEMSTATE, a key posted into the
// program's own message loop), and everything is read back by window messages and
// from the screen.
#include "ui/shared/Win32UiDriver.h"

#include <gtest/gtest.h>

// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <algorithm>
#include <memory>
#include <utility>

#include "ui/win32/Win32Toolkit.h"

namespace velmora::test {

// ADD_FAILURE marks the test as failed but does not leave it, so the null handle still goes back
// to the caller.
HWND HandleOf(const TControl* control) {
    auto* window = static_cast<HWND>(Win32WindowOf(control));
    if (window == nullptr) ADD_FAILURE() << "not a control of the Win32 toolkit";
    return window;
}

// The buffer has one place more than the text for the closing zero, which the final resize cuts
// off: "deck" gives length 4, a buffer of 5 and a result of 4 characters. WM_GETTEXTLENGTH may
// report more than the text has, so the count that WM_GETTEXT copied wins when it is smaller.
std::wstring WindowText(HWND window) {
    const auto length = static_cast<std::size_t>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
    std::wstring text(length + 1, L'\0');
    const auto got = static_cast<std::size_t>(SendMessageW(
        window, WM_GETTEXT, static_cast<WPARAM>(length + 1), reinterpret_cast<LPARAM>(text.data())));
    text.resize(std::min(got, length));
    return text;
}

// Returns as soon as the queue is empty instead of waiting for more. Dispatching WM_TIMER calls
// the timer's own callback.
void PumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // A main window destroyed by an earlier test ends no later loop.
        if (message.message == WM_QUIT) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

std::vector<HWND> ThreadWindows(const wchar_t* className) {
    struct Search {
        const wchar_t* className;
        std::vector<HWND> found;
    } search{className, {}};
    // The callback captures nothing, as the API takes a plain function pointer, so the search
    // travels through the LPARAM. Returning TRUE keeps the enumeration going after a match.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            wchar_t name[64] = {};
            GetClassNameW(window, name, 64);
            if (lstrcmpiW(name, s->className) == 0) s->found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

namespace {

// Enabled, and so is every window around it up to its own top-level window.
bool TakesInput(HWND window) {
    // The walk stops at the first window without WS_CHILD and does not test that one. An enabled
    // button in a disabled panel gives false, but a top-level window disabled by a modal dialog
    // does not change the result; Press checks for that itself.
    for (HWND at = window; at != nullptr && (GetWindowLongPtrW(at, GWL_STYLE) & WS_CHILD) != 0;
         at = GetParent(at)) {
        if (!IsWindowEnabled(at)) return false;
    }
    return true;
}

// A timer callback gets no data of the caller's, so the act waits in this one slot. A second
// WhileModal before the first act has run replaces it.
std::function<void()>& PendingModalAct() {
    static std::function<void()> act;
    return act;
}

void CALLBACK RunModalAct(HWND, UINT, UINT_PTR timer, DWORD) {
    // The timer would fire again every 20 ms, also inside a loop that the act itself opens, so it
    // is stopped first.
    KillTimer(nullptr, timer);
    // The slot is emptied before the act runs, because the act may call WhileModal again, as a
    // repeated search for a dialog does. Clearing it afterwards would wipe out the newly stored
    // act.
    auto act = std::move(PendingModalAct());
    PendingModalAct() = nullptr;
    if (act) act();
}

class Win32UiDriver : public UiDriver {
  public:
    TToolkit& Toolkit() override { return *toolkit_; }
    void Settle() override { PumpMessages(); }

    void Show(TForm& form) override {
        form.Show();
        HWND window = HandleOf(&form);
        SetForegroundWindow(window);
        UpdateWindow(window);
        PumpMessages();
    }
    bool Shown(TForm& form) override { return IsWindowVisible(HandleOf(&form)) != FALSE; }
    std::string Caption(TForm& form) override { return WideToAnsi(WindowText(HandleOf(&form))); }

    void Click(TButton* button) override { Press(HandleOf(button)); }
    void Click(TCheckBox* box) override { Press(HandleOf(box)); }
    bool Checked(TCheckBox* box) override {
        return SendMessageW(HandleOf(box), BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
    void Type(TEdit* box, const std::string& text) override {
        HWND window = HandleOf(box);
        // WM_SETTEXT changes even a disabled or read-only box, so what a user could not type over
        // has to be refused here.
        if (!TakesInput(window) || ReadOnly(box)) return;
        const std::wstring wide = AnsiToWide(text);
        SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
        PumpMessages();
    }
    std::string Text(TEdit* box) override { return WideToAnsi(WindowText(HandleOf(box))); }
    bool ReadOnly(TEdit* box) override {
        return (GetWindowLongPtrW(HandleOf(box), GWL_STYLE) & ES_READONLY) != 0;
    }
    std::string Caption(TLabel* label) override { return WideToAnsi(WindowText(HandleOf(label))); }
    bool ShowsWholeCaption(TLabel* label) override {
        HWND window = HandleOf(label);
        const std::wstring text = WindowText(window);
        HDC dc = GetDC(window);
        // A fresh device context has the system's default font, so the label's own is selected
        // before measuring. The old one goes back before the context is released.
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(window, WM_GETFONT, 0, 0)));
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        SelectObject(dc, old);
        ReleaseDC(window, dc);
        RECT client{};
        GetClientRect(window, &client);
        // A client rectangle starts at 0, so its right edge is the width: a caption of 80 pixels
        // in a label 75 wide gives false.
        return client.right >= size.cx;
    }
    std::string Text(TMemo* memo) override {
        std::wstring text = WindowText(HandleOf(memo));
        // Windows edit controls end lines with "\r\n"; without the '\r', "a\r\nb" reads as "a\nb".
        text.erase(std::remove(text.begin(), text.end(), L'\r'), text.end());
        return WideToAnsi(text);
    }
    std::string Hint(TControl* control) override {
        HWND window = HandleOf(control);
        // A tooltip window knows a tool by its owner and id, here the control's parent and the
        // control's own handle. Each tooltip window of the thread is asked until one knows the
        // control.
        for (HWND tips : ThreadWindows(TOOLTIPS_CLASSW)) {
            TTTOOLINFOW tool{};
            tool.cbSize = sizeof(tool);
            tool.hwnd = GetParent(window);
            tool.uId = reinterpret_cast<UINT_PTR>(window);
            // lpszText is still null here, so this only asks whether the tool exists; the text is
            // fetched afterwards into a real buffer.
            if (!SendMessageW(tips, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool))) continue;
            std::wstring text(4096, L'\0');
            tool.lpszText = text.data();
            SendMessageW(tips, TTM_GETTEXTW, text.size(), reinterpret_cast<LPARAM>(&tool));
            text.resize(wcslen(text.c_str()));
            return WideToAnsi(text);
        }
        return {};
    }
    bool Enabled(TControl* control) override { return TakesInput(HandleOf(control)); }
    bool Visible(TControl* control) override { return IsWindowVisible(HandleOf(control)) != FALSE; }

    int Rows(TListView* list) override {
        return static_cast<int>(SendMessageW(HandleOf(list), LVM_GETITEMCOUNT, 0, 0));
    }
    std::string RowText(TListView* list, int row, int column) override {
        std::wstring text(70000, L'\0');
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = text.data();
        item.cchTextMax = static_cast<int>(text.size());
        const auto length = static_cast<std::size_t>(SendMessageW(
            HandleOf(list), LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item)));
        text.resize(length);
        return WideToAnsi(text);
    }
    int RowIcon(TListView* list, int row) override { return Item(list, row, LVIF_IMAGE).iImage; }
    std::int64_t RowData(TListView* list, int row) override { return Win32RowData(list, row); }
    void SelectRow(TListView* list, int row) override {
        HWND window = HandleOf(list);
        if (!TakesInput(window)) return;
        LVITEMW state{};
        state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        // The mask names both bits in either case, so a state of 0 clears them rather than leaving
        // them alone.
        state.state = row == TListView::kNoSelection ? 0u : LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageW(window, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
        if (row != TListView::kNoSelection)
            SendMessageW(window, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
        PumpMessages();
    }
    int SelectedRow(TListView* list) override {
        // Starting at -1 searches from the first row, and -1 comes back when no row is selected.
        return static_cast<int>(
            SendMessageW(HandleOf(list), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    }

    TControl* NextByTab(TForm& form, TControl* from, std::span<TControl* const> among) override {
        Show(form);
        HWND start = HandleOf(from);
        SetFocus(start);
        // The key goes through the program's own event loop, as a key the user presses.
        PostMessageW(start, WM_KEYDOWN, VK_TAB, 0x000F0001);
        // The same value as for the key going down, with bits 30 and 31 set to mark a release:
        // 0x000F0001 becomes 0xC00F0001.
        PostMessageW(start, WM_KEYUP, VK_TAB, static_cast<LPARAM>(0xC00F0001u));
        // WM_QUIT is handed out only once no posted message is left, so the Tab queued above is
        // handled before Run returns.
        toolkit_->Post([] { PostQuitMessage(0); });
        (void)toolkit_->Run();
        HWND focused = GetFocus();
        for (TControl* control : among) {
            if (HandleOf(control) == focused) return control;
        }
        return nullptr;
    }
    void PressEscape(TControl* control) override {
        HWND window = HandleOf(control);
        PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
        PostMessageW(window, WM_KEYUP, VK_ESCAPE, static_cast<LPARAM>(0xC0010001u));
    }

    ScreenPixels Picture(TImage* image) override {
        HWND window = HandleOf(image);
        // RDW_UPDATENOW paints before the call returns, so ReadScreen copies the new picture and
        // not the former one.
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        PumpMessages();
        return ReadScreen(window);
    }

    void WhileModal(std::function<void()> act) override {
        PendingModalAct() = std::move(act);
        // The timer belongs to no window, so whichever message loop of this thread dispatches it
        // runs the act.
        SetTimer(nullptr, 0, 20, RunModalAct);
    }

  private:
    static void Press(HWND window) {
        if (!IsWindowVisible(window)) {
            ADD_FAILURE() << "a hidden control cannot be clicked";
            return;
        }
        if (!TakesInput(window)) return;
        HWND top = GetAncestor(window, GA_ROOT);
        // A modal dialog disables its owner, and a user's click would not reach a button there.
        if (!IsWindowEnabled(top)) return;
        // SendMessage returns only after the click's handler has ended, including any modal dialog
        // it opens. An answer to such a dialog must therefore be set up with WhileModal before the
        // click.
        SendMessageW(window, BM_CLICK, 0, 0);
        PumpMessages();
    }
    static LVITEMW Item(TListView* list, int row, UINT mask) {
        LVITEMW item{};
        item.mask = mask;
        item.iItem = row;
        SendMessageW(HandleOf(list), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        return item;
    }

    std::unique_ptr<TToolkit> toolkit_ = MakeWin32Toolkit();
};

}  // namespace

ScreenPixels ReadScreen(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    ScreenPixels pixels{client.right, client.bottom, {}};
    // An empty client area returns with no pixels, before any drawing object is made that would
    // need freeing.
    if (pixels.width <= 0 || pixels.height <= 0) return pixels;
    HDC screen = GetDC(window);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    // The negative height puts the top row first, as ScreenPixels wants. At 32 bits a pixel the
    // rows have no padding, so width times height values lie in one run.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), pixels.width, -pixels.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP copy = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, copy);
    BitBlt(memory, 0, 0, pixels.width, pixels.height, screen, 0, 0, SRCCOPY);
    // GDI may hold drawing calls back in a batch; the copy must be finished before the bits are
    // read directly.
    GdiFlush();
    const auto* read = static_cast<const std::uint32_t*>(bits);
    // The bitmap owns these bits, so they are copied out before it is deleted.
    pixels.rgb.assign(
        read, read + static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height));
    // The top byte carries no colour and may hold anything; 0xFF102030 becomes 0x102030, so pixels
    // compare as plain 0xRRGGBB.
    for (std::uint32_t& pixel : pixels.rgb) pixel &= 0xFFFFFFu;
    // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
    // first.
    SelectObject(memory, old);
    DeleteObject(copy);
    DeleteDC(memory);
    ReleaseDC(window, screen);
    return pixels;
}

UiDriver& Driver() {
    // Made at the first call and kept until the program ends, so the tests share one toolkit.
    static Win32UiDriver driver;
    return driver;
}

}  // namespace velmora::test
