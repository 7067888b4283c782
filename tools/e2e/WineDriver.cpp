// Drives velmora.exe from outside, as a user would, for the Windows end-to-end run
// (tools/run-windows-e2e): starts it with a mesh on its command line, waits for the
// loaded main window and takes the steps given, each through window messages to the
// program's real controls and dialogs, then closes it and answers with its exit code.
//   velmora-e2e-driver <velmora.exe> <mesh> <step>...
//   select:N         select row N of the texture list (LVM_SETITEMSTATE)
//   settext:NAME     put NAME into the name box at once (WM_SETTEXT)
//   type:NAME        select the name box's text and type NAME over it (WM_CHAR)
//   preview:FILE     read the shown picture back from the screen into a binary PPM
//   list:FILE        each row's two texts and the name box's text as the system's
//                    ANSI code page gives them (LVM_GETITEMTEXTA, WM_GETTEXT), one
//                    line each; FILE.utf8 has the same texts as UTF-8 of the
//                    controls' own (wide) text
//   save:PATH        click "Save as...", type PATH into the system's save dialog and
//                    press its OK button; message boxes that follow are answered
//   shot:WINDOW:FILE the window (main, options, readme) with its frame, read from
//                    the screen into a binary PPM; options and readme are opened with
//                    their buttons and closed again
// The same steps (but shot) are what velmora-e2e-steps takes on Linux. Every message
// box is answered with OK and written to standard output as "box: caption | text".
#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

PROCESS_INFORMATION program{};

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

std::wstring TextOf(HWND window) {
    wchar_t text[1024] = {};
    SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 10000,
                        nullptr);
    return text;
}

std::string AnsiTextOf(HWND window) {
    char text[1024] = {};
    SendMessageTimeoutA(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 10000,
                        nullptr);
    return text;
}

std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    std::string out(text.size() * 4, '\0');
    out.resize(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, text.data(),
                                                            static_cast<int>(text.size()), out.data(),
                                                            static_cast<int>(out.size()), nullptr, nullptr)));
    return out;
}

std::wstring Wide(const std::string& text) {
    if (text.empty()) return {};
    std::wstring out(text.size(), L'\0');
    out.resize(static_cast<std::size_t>(MultiByteToWideChar(
        CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), static_cast<int>(out.size()))));
    return out;
}

// The program's visible top-level windows of one class.
std::vector<HWND> ProgramWindows(const wchar_t* kind) {
    struct Search {
        const wchar_t* kind;
        std::vector<HWND> found;
    } search{kind, {}};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process == program.dwProcessId && IsWindowVisible(window) && ClassOf(window) == s->kind)
                s->found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WaitForWindow(const wchar_t* kind, const std::wstring& captionStart, int seconds) {
    for (int i = 0; i < seconds * 10; ++i) {
        for (HWND window : ProgramWindows(kind)) {
            if (TextOf(window).rfind(captionStart, 0) == 0) return window;
        }
        if (WaitForSingleObject(program.hProcess, 100) == WAIT_OBJECT_0) return nullptr;
    }
    return nullptr;
}

// A child control by its class and, where given, its text.
HWND Child(HWND parent, const wchar_t* kind, const wchar_t* text = nullptr) {
    struct Search {
        const wchar_t* kind;
        const wchar_t* text;
        HWND found;
    } search{kind, text, nullptr};
    EnumChildWindows(
        parent,
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            if (ClassOf(window) == s->kind && (s->text == nullptr || TextOf(window) == s->text)) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Waits until the program's window thread has handled what was sent and posted to it.
void Settle(HWND window) {
    for (int i = 0; i < 4; ++i) {
        DWORD_PTR result = 0;
        SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &result);
        Sleep(100);
    }
}

// Whether a label of the window says that the preview is still reading its texture.
bool StatusSaysReading(HWND form) {
    bool reading = false;
    EnumChildWindows(
        form,
        [](HWND child, LPARAM found) -> BOOL {
            wchar_t kind[16]{};
            wchar_t text[64]{};
            GetClassNameW(child, kind, 16);
            GetWindowTextW(child, text, 64);
            if (std::wstring(kind) == L"Static" && std::wstring(text) == L" Reading the texture...") {
                *reinterpret_cast<bool*>(found) = true;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&reading));
    return reading;
}

// Memory in the program's process, for the list view's messages that carry pointers.
struct Remote {
    Remote() {
        at = static_cast<char*>(
            VirtualAllocEx(program.hProcess, nullptr, 8192, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    }
    ~Remote() {
        if (at != nullptr) VirtualFreeEx(program.hProcess, at, 0, MEM_RELEASE);
    }
    bool Write(std::size_t offset, const void* data, std::size_t size) const {
        return WriteProcessMemory(program.hProcess, at + offset, data, size, nullptr) != FALSE;
    }
    bool Read(std::size_t offset, void* data, std::size_t size) const {
        return ReadProcessMemory(program.hProcess, at + offset, data, size, nullptr) != FALSE;
    }
    char* at = nullptr;
};

std::string ListTextA(HWND list, int row, int column) {
    Remote remote;
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = remote.at + 1024;
    item.cchTextMax = 4096;
    remote.Write(0, &item, sizeof(item));
    const auto length =
        SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(remote.at));
    std::string text(static_cast<std::size_t>(length), '\0');
    remote.Read(1024, text.data(), text.size());
    return text;
}

std::wstring ListTextW(HWND list, int row, int column) {
    Remote remote;
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = reinterpret_cast<wchar_t*>(remote.at + 1024);
    item.cchTextMax = 2048;
    remote.Write(0, &item, sizeof(item));
    const auto length =
        SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(remote.at));
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    remote.Read(1024, text.data(), text.size() * sizeof(wchar_t));
    return text;
}

// The screen's pixels in a rectangle, as a binary PPM.
bool Capture(RECT area, const std::string& path) {
    const int width = area.right - area.left, height = area.bottom - area.top;
    if (width <= 0 || height <= 0) return false;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
    GdiFlush();
    bool written = false;
    if (FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fprintf(out, "P6\n%d %d\n255\n", width, height);
        const auto columns = static_cast<std::size_t>(width);
        const std::size_t stride = (columns * 3 + 3) & ~std::size_t{3};
        std::vector<unsigned char> row(columns * 3);
        for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
            const auto* source = static_cast<const unsigned char*>(bits) + y * stride;
            for (std::size_t x = 0; x < columns; ++x) {
                row[x * 3] = source[x * 3 + 2];
                row[x * 3 + 1] = source[x * 3 + 1];
                row[x * 3 + 2] = source[x * 3];
            }
            std::fwrite(row.data(), 1, row.size(), out);
        }
        written = std::fclose(out) == 0;
    }
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return written;
}

void Repaint(HWND window) {
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Settle(window);
    Sleep(300);
}

// A dialog box of the program: the save dialog or a message box.
HWND FindDialog() {
    const auto found = ProgramWindows(L"#32770");
    return found.empty() ? nullptr : found.front();
}

HWND FileNameBox(HWND dialog) {
    for (int id : {0x47c, 0x480}) {  // cmb13 (explorer style), edt1
        if (HWND box = GetDlgItem(dialog, id)) return box;
    }
    return nullptr;
}

void AnswerBox(HWND box) {
    std::string text;
    EnumChildWindows(
        box,
        [](HWND window, LPARAM data) -> BOOL {
            if (ClassOf(window) == L"Static") {
                const std::string line = Utf8(TextOf(window));
                if (!line.empty()) *reinterpret_cast<std::string*>(data) += line;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&text));
    std::printf("box: %s | %s\n", Utf8(TextOf(box)).c_str(), text.c_str());
    std::fflush(stdout);
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
    for (int i = 0; i < 100 && IsWindow(box) && IsWindowVisible(box); ++i) Sleep(50);
}

// Answers message boxes until none has come for a while.
void AnswerBoxes(HWND main) {
    for (int quiet = 0; quiet < 15;) {
        Settle(main);
        if (HWND box = FindDialog()) {
            AnswerBox(box);
            quiet = 0;
        } else {
            ++quiet;
        }
    }
}

struct MainWindow {
    HWND form, list, edit, image;
};

bool OpenAndShoot(const MainWindow& main, const wchar_t* button, const wchar_t* caption,
                  const std::string& path) {
    HWND opener = Child(main.form, L"Button", button);
    if (opener == nullptr) return false;
    PostMessageW(opener, BM_CLICK, 0, 0);
    HWND form = WaitForWindow(L"VelmoraForm", caption, 20);
    if (form == nullptr) return false;
    Repaint(form);
    RECT area{};
    GetWindowRect(form, &area);
    const bool shot = Capture(area, path);
    PostMessageW(form, WM_CLOSE, 0, 0);
    for (int i = 0; i < 100 && IsWindowVisible(form); ++i) Sleep(50);
    Settle(main.form);
    return shot && !IsWindowVisible(form);
}

bool Step(const MainWindow& main, const std::string& step) {
    const std::size_t colon = step.find(':');
    const std::string verb = step.substr(0, colon);
    const std::string value = colon == std::string::npos ? std::string() : step.substr(colon + 1);
    if (verb == "select") {
        const int row = std::atoi(value.c_str());
        Remote remote;
        LVITEMW item{};
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        item.state = LVIS_SELECTED | LVIS_FOCUSED;
        remote.Write(0, &item, sizeof(item));
        if (!SendMessageW(main.list, LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                          reinterpret_cast<LPARAM>(remote.at)))
            return false;
        Settle(main.form);
        // The selection refresh has put the row's name into the name box.
        for (int i = 0; i < 100 && TextOf(main.edit) != ListTextW(main.list, row, 0); ++i) Settle(main.form);
        return TextOf(main.edit) == ListTextW(main.list, row, 0);
    }
    if (verb == "settext") {
        SendMessageA(main.edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value.c_str()));
        Settle(main.form);
        return AnsiTextOf(main.edit) == value;
    }
    if (verb == "type") {
        SendMessageW(main.edit, EM_SETSEL, 0, -1);
        for (wchar_t c : Wide(value)) PostMessageW(main.edit, WM_CHAR, c, 1);
        // Each key runs the rename rule; a busy machine takes its time over them.
        for (int i = 0; i < 300 && AnsiTextOf(main.edit) != value; ++i) Sleep(100);
        Settle(main.form);
        return AnsiTextOf(main.edit) == value;
    }
    if (verb == "preview") {
        // The texture is read off the window's thread: the status line says so from a
        // quarter of a second on, until the picture shows.
        Settle(main.form);
        for (int i = 0; i < 300 && StatusSaysReading(main.form); ++i) Settle(main.form);
        if (!IsWindowVisible(main.image)) return false;
        Repaint(main.form);
        RECT picture{}, pane{};
        GetWindowRect(main.image, &picture);
        // Only what the pane shows of it.
        HWND scrollBox = GetParent(main.image);
        GetClientRect(scrollBox, &pane);
        MapWindowPoints(scrollBox, nullptr, reinterpret_cast<POINT*>(&pane), 2);
        IntersectRect(&picture, &picture, &pane);
        return Capture(picture, value);
    }
    if (verb == "list") {
        Settle(main.form);
        FILE* ansi = std::fopen(value.c_str(), "wb");
        FILE* utf8 = std::fopen((value + ".utf8").c_str(), "wb");
        if (ansi == nullptr || utf8 == nullptr) return false;
        const auto rows = SendMessageW(main.list, LVM_GETITEMCOUNT, 0, 0);
        for (int row = 0; row < rows; ++row) {
            std::fprintf(ansi, "%s\t%s\n", ListTextA(main.list, row, 0).c_str(),
                         ListTextA(main.list, row, 1).c_str());
            std::fprintf(utf8, "%s\t%s\n", Utf8(ListTextW(main.list, row, 0)).c_str(),
                         Utf8(ListTextW(main.list, row, 1)).c_str());
        }
        std::fprintf(ansi, "Edit1\t%s\n", AnsiTextOf(main.edit).c_str());
        std::fprintf(utf8, "Edit1\t%s\n", Utf8(TextOf(main.edit)).c_str());
        return std::fclose(ansi) == 0 && std::fclose(utf8) == 0;
    }
    if (verb == "save") {
        HWND button = Child(main.form, L"Button", L"&Save as...");
        if (button == nullptr) return false;
        PostMessageW(button, BM_CLICK, 0, 0);
        HWND dialog = nullptr;
        for (int i = 0; i < 300 && dialog == nullptr; ++i) {
            Sleep(100);
            dialog = FindDialog();
            if (dialog != nullptr && FileNameBox(dialog) == nullptr) {
                AnswerBox(dialog);  // the save refused before its dialog
                return false;
            }
        }
        if (dialog == nullptr) return false;
        Sleep(500);  // the dialog fills its folder view before it takes a name
        SendMessageA(FileNameBox(dialog), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value.c_str()));
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
        for (int i = 0; i < 600 && IsWindow(dialog) && IsWindowVisible(dialog); ++i) Sleep(50);
        if (IsWindow(dialog) && IsWindowVisible(dialog)) return false;
        AnswerBoxes(main.form);
        return true;
    }
    if (verb == "shot") {
        const std::size_t second = value.find(':');
        const std::string window = value.substr(0, second), path = value.substr(second + 1);
        if (window == "main") {
            Repaint(main.form);
            RECT area{};
            GetWindowRect(main.form, &area);
            return Capture(area, path);
        }
        if (window == "options") return OpenAndShoot(main, L"&Options", L"Velmora - Options", path);
        if (window == "readme") return OpenAndShoot(main, L"?", L"Velmora: readme", path);
        return false;
    }
    std::fprintf(stderr, "unknown step: %s\n", step.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: velmora-e2e-driver <velmora.exe> <mesh> <step>...\n");
        return 2;
    }
    std::string command = std::string("\"") + argv[1] + "\" \"" + argv[2] + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    if (!CreateProcessA(argv[1], command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &program)) {
        std::fprintf(stderr, "cannot start %s (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    int failed = 0;
    MainWindow main{};
    main.form = WaitForWindow(L"VelmoraForm", L"Velmora: ", 90);
    if (main.form == nullptr) {
        std::fprintf(stderr, "no main window with a loaded mesh\n");
        if (HWND box = FindDialog()) AnswerBox(box);
        TerminateProcess(program.hProcess, 1);
        return 1;
    }
    Settle(main.form);
    main.list = Child(main.form, L"SysListView32");
    main.edit = Child(main.form, L"Edit");
    main.image = Child(main.form, L"VelmoraImage");
    std::printf("main window: %s\n", Utf8(TextOf(main.form)).c_str());
    for (int i = 3; i < argc && failed == 0; ++i) {
        const bool done = Step(main, argv[i]);
        std::printf("%s %s\n", done ? "ok    " : "FAILED", argv[i]);
        std::fflush(stdout);
        if (!done) failed = 1;
    }
    // Any box still open (an error report) is answered before the window closes.
    if (HWND box = FindDialog()) AnswerBox(box);
    PostMessageW(main.form, WM_CLOSE, 0, 0);
    DWORD code = 1;
    if (WaitForSingleObject(program.hProcess, 30000) != WAIT_OBJECT_0) {
        std::fprintf(stderr, "velmora.exe did not end after its window was closed\n");
        TerminateProcess(program.hProcess, 1);
        failed = 1;
    }
    GetExitCodeProcess(program.hProcess, &code);
    std::printf("velmora.exe exit code %lu\n", code);
    return failed != 0 ? 1 : static_cast<int>(code);
}
