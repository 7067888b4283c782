#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace velmora {

// An open file, released when the object goes. Paths are Windows paths; on POSIX
// they pass through the platform's path translation first. Every failure raises
// IoError with the Windows code.
class File {
  public:
    File() = default;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    // Opens an existing file for reading only, without denying other programs
    // reading or writing it.
    static File OpenForReading(const std::string& path);
    // The same, and in size the file's size at opening, as Size() would tell it
    // then (0 for a pipe or device), without asking the system once more.
    static File OpenForReading(const std::string& path, std::int64_t& size);

    // Opens an existing regular file for reading like OpenForReading, for a file in
    // a folder that others may write to: a symbolic link at the path is taken for
    // no file, and a folder, pipe or device is refused ("File access denied")
    // without waiting on it.
    static File OpenRegularForReading(const std::string& path);

    // Creates the file, or empties an existing one, for writing only. While it is
    // open every other attempt to open it for writing fails; reading is allowed.
    static File CreateForWriting(const std::string& path);

    // Creates a new file for writing only, denying other writers like
    // CreateForWriting. Fails (IoError "File exists") when anything is at the path
    // already, a folder or a symbolic link included, even one that leads nowhere:
    // nothing is ever written through an existing name.
    static File CreateNew(const std::string& path);

    bool IsOpen() const noexcept;
    // True for a regular file; false for a pipe, device or folder.
    bool IsRegular() const;
    std::int64_t Size() const;
    // Moves the position of the next Read or Write to offset bytes from the start.
    void Seek(std::int64_t offset);
    // Reads up to count bytes; fewer only at the end of the file.
    [[nodiscard]] std::size_t Read(void* buffer, std::size_t count);
    // Reads the bytes of a regular file from offset on into the parts in turn, as
    // one read into the parts laid end to end would, and tells how many it read;
    // fewer only at the end of the file. A picture's rows go to their places this
    // way with no copy of our own. Where the next Read starts afterwards is
    // unspecified.
    [[nodiscard]] std::size_t ReadAt(std::int64_t offset, std::span<const std::span<unsigned char>> parts);
    // Writes up to count bytes and tells how many were written; fewer means the
    // device took no more (a full disk).
    [[nodiscard]] std::size_t Write(const void* buffer, std::size_t count);
    // Pushes everything written so far to the device.
    void Flush();
    // Closes the file; raises when the system reports a failure on closing.
    void Close();

    // Takes over an open handle of the platform.
    explicit File(std::intptr_t handle) noexcept : handle_(handle) {}

  private:
    void CloseQuietly() noexcept;

    std::intptr_t handle_ = -1;
};

// Writes a file so that the user never sees it half written: the bytes go to a
// temporary file in the target's folder, which replaces the target only on
// Commit, after everything was written and flushed. Without Commit (an error on
// the way) the temporary file is removed and the target stays as it was.
class ReplacingFileWriter {
  public:
    // Refuses a target that exists and may not be written (read-only, or held
    // open for writing by another program) and a folder that does not exist.
    explicit ReplacingFileWriter(const std::string& target);
    ReplacingFileWriter(const ReplacingFileWriter&) = delete;
    ReplacingFileWriter& operator=(const ReplacingFileWriter&) = delete;
    ~ReplacingFileWriter();

    // Writes the whole buffer; a short write raises IoError("Disk full").
    void WriteAll(const void* buffer, std::size_t count);
    void Commit();

  private:
    std::string target_;     // native path of the target
    std::string temporary_;  // native path of the temporary file
    File file_;              // the old target, held while it is replaced
    File temporaryFile_;
    bool committed_ = false;
};

// Creates a new file holding exactly the bytes, closed, through
// File::CreateNew. On any failure the file it created is removed again and
// IoError is raised; an existing file at the path is never touched.
void WriteNewFile(const std::string& path, const void* data, std::size_t count);

}  // namespace velmora
