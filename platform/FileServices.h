#pragma once

#include <string>

namespace velmora {

// The Windows file services the program relies on, behind an interface so that
// the logic above can be tested with scripted answers and failures. Paths are
// Windows paths (see NativePath.h for how POSIX reads them).
class FileServices {
  public:
    virtual ~FileServices() = default;

    // True only for an existing regular file; a folder does not count.
    virtual bool FileExists(const std::string& path) = 0;
    // True only for an existing folder.
    virtual bool FolderExists(const std::string& path) = 0;
    // Deletes a file; false when it could not be deleted.
    [[nodiscard]] virtual bool DeleteFile(const std::string& path) = 0;
    // Copies the whole file, never replacing an existing destination and leaving
    // nothing behind on failure (Windows CopyFile with fail-if-exists).
    [[nodiscard]] virtual bool CopyFileNoReplace(const std::string& source, const std::string& dest) = 0;
    // Creates every missing folder of the path, outermost first. False when a
    // folder could not be created; raises Error for an empty path.
    [[nodiscard]] virtual bool ForceDirectories(const std::string& path) = 0;
};

// The services of the operating system.
FileServices& SystemFileServices();

// The system's temporary folder as GetTempPathA gives it (ending in a separator),
// or empty text when the system reports none.
std::string SystemTempPath();

}  // namespace velmora
