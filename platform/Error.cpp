/*
 * Turns I/O error codes into user text, which IoError's constructor fetches when ThrowLastIoError
 * raises the last failure.
 */
#include "platform/Error.h"

namespace velmora {

std::string IoErrorText(std::uint32_t code) {
    switch (code) {
        case kErrorFileNotFound:
            return "File not found";
        case kErrorPathNotFound:
            return "Path not found";
        case kErrorAccessDenied:
            return "File access denied";
        case kErrorDiskFull:
            return "Disk full";
        default:
            return "I/O error " + std::to_string(code);
    }
}

void ThrowLastIoError() {
    // Call this before another call can overwrite the last error.
    throw IoError(LastIoErrorCode());
}

std::string ErrorReportText(const std::string& message) {
    // Compared unsigned, so bytes from 0x80 up also gain a "."; "!" and ")" sort lower and gain
    // none.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.')) {
        return message + ".";
    }
    return message;
}

}  // namespace velmora
