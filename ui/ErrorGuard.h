#pragma once

#include <exception>
#include <new>
#include <string>

#include "ui/controls/Dialogs.h"

namespace velmora {

// The application's title: the caption of its main window before a load and of
// the application error report.
inline constexpr const char* kApplicationTitle = "Velmora";

// The application error report: the message (with the "." rule), the error icon
// and the application's title.
void ReportApplicationError(MessageBoxes& boxes, TForm* parent, const std::string& message) noexcept;

// Runs an event handler; an error that escapes it ends the handler and goes to the
// application error report, and the event loop goes on.
template <class Handler>
void RunGuarded(MessageBoxes& boxes, TForm* parent, Handler&& handler) noexcept {
    try {
        handler();
    } catch (const std::bad_alloc&) {
        ReportApplicationError(boxes, parent, "Out of memory");
    } catch (const std::exception& error) {
        ReportApplicationError(boxes, parent, error.what());
    } catch (...) {
        ReportApplicationError(boxes, parent, "Unknown error");
    }
}

}  // namespace velmora
