#include "ui/ErrorGuard.h"

#include "platform/Error.h"

namespace velmora {

void ReportApplicationError(MessageBoxes& boxes, TForm* parent, const std::string& message) noexcept {
    try {
        boxes.Show(parent, ErrorReportText(message), kApplicationTitle, MessageBoxes::Icon::Error);
    } catch (...) {
        // Nothing is left to report with; the event loop goes on.
    }
}

}  // namespace velmora
