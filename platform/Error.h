#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace velmora {

// Windows error codes that the program tells apart; every platform reports its
// failures with these codes so that the user sees the same texts everywhere.
inline constexpr std::uint32_t kErrorFileNotFound = 2;
inline constexpr std::uint32_t kErrorPathNotFound = 3;
inline constexpr std::uint32_t kErrorTooManyOpenFiles = 4;
inline constexpr std::uint32_t kErrorAccessDenied = 5;
inline constexpr std::uint32_t kErrorNotEnoughMemory = 8;
inline constexpr std::uint32_t kErrorWriteFault = 29;
inline constexpr std::uint32_t kErrorReadFault = 30;
inline constexpr std::uint32_t kErrorSharingViolation = 32;
inline constexpr std::uint32_t kErrorLockViolation = 33;
inline constexpr std::uint32_t kErrorHandleDiskFull = 39;
inline constexpr std::uint32_t kErrorFileExists = 80;
inline constexpr std::uint32_t kErrorInvalidParameter = 87;
inline constexpr std::uint32_t kErrorDiskFull = 112;
inline constexpr std::uint32_t kErrorInvalidName = 123;
inline constexpr std::uint32_t kErrorAlreadyExists = 183;
inline constexpr std::uint32_t kErrorFileTooLarge = 223;

// The text the user sees for an input/output error code: "File not found",
// "Path not found", "File access denied", "Disk full", otherwise "I/O error N".
std::string IoErrorText(std::uint32_t code);

// Any error that ends a command and reaches the application error report.
class Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// An input/output failure of the platform, carrying the Windows error code.
class IoError : public Error {
  public:
    explicit IoError(std::uint32_t code) : Error(IoErrorText(code)), code_(code) {}
    std::uint32_t Code() const noexcept { return code_; }

  private:
    std::uint32_t code_;
};

// The Windows code that matches an errno value (POSIX) or the value itself (Windows).
std::uint32_t LastIoErrorCode();

// Throws IoError for LastIoErrorCode().
[[noreturn]] void ThrowLastIoError();

// The text of the application error report for an error message: a "." is added
// when the message's last character sorts after ".".
std::string ErrorReportText(const std::string& message);

}  // namespace velmora
