#pragma once

#include <cstddef>
#include <string>

namespace velmora {

// A block of memory that the program and one of its helpers both map, so that a
// large result crosses once instead of through a pipe. The program creates it
// under a fresh name that only its own user may open (read and written by its
// owner alone: mode 0600 on POSIX, a DACL of the owner's one entry on Windows),
// tells the helper the name, and forgets the name once the helper has opened the
// block; the block lives on while either side maps it. What a helper leaves in it
// is outside input.
class SharedMemory {
  public:
    SharedMemory() = default;
    SharedMemory(SharedMemory&& other) noexcept;
    SharedMemory& operator=(SharedMemory&& other) noexcept;
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;
    ~SharedMemory();

    // A new block of size bytes, filled with zeros, its memory taken at once; an
    // empty one where the system gives none.
    static SharedMemory Create(std::size_t size);
    // The block of that name, mapped whole; an empty one where there is no such
    // block of at least size bytes, or it is not our own.
    static SharedMemory Open(const std::string& name, std::size_t size);

    // Gives up the name: on POSIX it is removed at once; a Windows section's name
    // goes with the last handle to it, and the helper's Open keeps none, so once
    // the helper has opened the block and this is called, the name is gone on
    // both systems while the views live on.
    void ForgetName() noexcept;

    bool IsOpen() const noexcept { return data_ != nullptr; }
    unsigned char* Data() const noexcept { return data_; }
    std::size_t Size() const noexcept { return size_; }
    const std::string& Name() const noexcept { return name_; }

  private:
    void Close() noexcept;
    // Where the system keeps a handle of the block: maps size bytes of the block
    // through that handle, which the caller keeps or closes.
    bool MapView(void* mapping, std::size_t size);

    unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
    std::string name_;  // empty once forgotten, and on the helper's side
    void* handle_ =
        nullptr;  // the system's handle of the block, held by its maker until the name is given up
};

}  // namespace velmora
