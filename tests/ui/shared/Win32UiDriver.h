#pragma once

// clang-format off
#include <windows.h>
// clang-format on

#include <string>
#include <string_view>
#include <vector>

#include "ui/shared/UiDriver.h"

// What the Win32 driver reads and writes with, for the tests that only Windows has.
namespace velmora::test {

// The window of a control or window made by the Win32 toolkit.
HWND HandleOf(const TControl* control);
// The window's text as WM_GETTEXT gives it.
std::wstring WindowText(HWND window);
// Delivers what is queued for this thread's windows.
void PumpMessages();
// The top-level windows of this thread of a window class (as "#32770" for dialog boxes).
std::vector<HWND> ThreadWindows(const wchar_t* className);
// The window's client area as the screen shows it.
ScreenPixels ReadScreen(HWND window);

}  // namespace velmora::test
