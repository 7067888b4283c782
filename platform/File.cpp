#include "platform/File.h"

#include <filesystem>
#include <system_error>

#include "platform/Error.h"
#include "platform/NativePath.h"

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

void WriteNewFile(const std::string& path, const void* data, std::size_t count) {
    File file = File::CreateNew(path);
    try {
        if (file.Write(data, count) != count) throw IoError(kErrorDiskFull);
        // Closed, not synced: a new file replaces nothing, so there is nothing to
        // protect from a crash half way, and syncing every texture costs dearly.
        file.Close();
    } catch (...) {
        file = File();
        // The file is ours: CreateNew made it a moment ago.
        std::error_code ignored;
        std::filesystem::remove(ToNativePath(path), ignored);
        throw;
    }
}

}  // namespace velmora
