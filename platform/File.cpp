#include "platform/File.h"

#include "platform/Error.h"

// What every platform's file does alike; opening, reading, writing and
// replacing live in posix/ and win32/.
namespace velmora {

File::File(File&& other) noexcept : handle_(other.handle_) {
    other.handle_ = -1;
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        CloseQuietly();
        handle_ = other.handle_;
        other.handle_ = -1;
    }
    return *this;
}

File::~File() {
    CloseQuietly();
}

void ReplacingFileWriter::WriteAll(const void* buffer, std::size_t count) {
    if (temporaryFile_.Write(buffer, count) != count) throw IoError(kErrorDiskFull);
}

}  // namespace velmora
