#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ui/controls/Controls.h"
#include "ui/controls/Dialogs.h"

namespace velmora {

// The control layer on the platform's own controls (user32, comctl32, comdlg32,
// shell32): what the Windows program passes its windows.
std::unique_ptr<TToolkit> MakeWin32Toolkit();
std::unique_ptr<FileChooser> MakeWin32FileChooser();
std::unique_ptr<MessageBoxes> MakeWin32MessageBoxes();
std::unique_ptr<FolderBrowser> MakeWin32FolderBrowser();

// The system's window (an HWND) of a window or control made by the toolkit above,
// for tests that drive it by its window messages; nullptr for any other.
void* Win32WindowOf(const TControl* control);
// The data of the row a list made by the toolkit above shows at `position`; the
// control keeps the row's index as the item's own value, so that it can sort.
std::int64_t Win32RowData(const TListView* list, int position);

// The program's single-byte text as the controls' UTF-16 text and back: through
// the system's ANSI code page, which on Windows is the game's code page too, so a
// name shown and read back keeps its bytes.
std::wstring AnsiToWide(std::string_view text);
std::string WideToAnsi(std::wstring_view text);

}  // namespace velmora
