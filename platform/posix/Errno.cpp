/*
 * Translates errno values into Windows error codes, so that an IoError carries the same numbers on
 * POSIX. Several errno values may share one code, so the way back is lost.
 */
#include <cerrno>

#include "platform/Error.h"

namespace velmora {

namespace {

// ERROR_IO_DEVICE: the request could not be performed because of a device error.
constexpr std::uint32_t kErrorIoDevice = 1117;
constexpr std::uint32_t kErrorFilenameExcedRange = 206;
constexpr std::uint32_t kErrorNotSupported = 50;

}  // namespace

std::uint32_t WindowsCodeFromErrno(int error) {
    switch (error) {
        // Covers a missing folder too; ThrowOpenError tells the two apart before it comes here.
        case ENOENT:
            return kErrorFileNotFound;
        case ENOTDIR:
        case ELOOP:
            return kErrorPathNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            return kErrorAccessDenied;
        case EMFILE:
        case ENFILE:
            return kErrorTooManyOpenFiles;
        case ENOMEM:
            return kErrorNotEnoughMemory;
        case EAGAIN:
        case EBUSY:
        case ETXTBSY:
            return kErrorSharingViolation;
        case ENOSPC:
        case EDQUOT:
            return kErrorDiskFull;
        case EFBIG:
        case EOVERFLOW:
            return kErrorFileTooLarge;
        case EEXIST:
            return kErrorFileExists;
        case ENAMETOOLONG:
            return kErrorFilenameExcedRange;
        case EINVAL:
            return kErrorInvalidParameter;
        case ENOSYS:
        // On Linux ENOTSUP has this same value, so a case of its own would not compile.
        case EOPNOTSUPP:
            return kErrorNotSupported;
        // Any value not listed, 0 included, ends up as 1117.
        default:
            return kErrorIoDevice;
    }
}

// Call it straight after the failure: a call in between, such as close, may overwrite errno.
std::uint32_t LastIoErrorCode() {
    return WindowsCodeFromErrno(errno);
}

}  // namespace velmora
