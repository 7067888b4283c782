#include "ui/ErrorGuard.h"

#include "platform/Error.h"
#include "ui/Text.h"

namespace velmora {

void ReportApplicationError(MessageBoxes& boxes, QWidget* parent, const std::string& message) noexcept {
    try {
        boxes.Show(parent, PathToQString(ErrorReportText(message)), kApplicationTitle,
                   MessageBoxes::Icon::Error);
    } catch (...) {
        // Nothing is left to report with; the event loop goes on.
    }
}

}  // namespace velmora
