#include <filesystem>
#include <system_error>

#include "platform/Error.h"
#include "platform/File.h"
#include "platform/NativePath.h"

namespace velmora {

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
