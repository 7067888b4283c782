#pragma once

#include <cstddef>
#include <string>

namespace velmora {

// A block of memory that the program and one of its helpers both map, so that a
// large result crosses once instead of through a pipe. The program creates it
// under a fresh name that only its own user may open, tells the helper the name,
// and forgets the name once the helper has opened the block; the block lives on
// while either side maps it. What a helper leaves in it is outside input.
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

    // Removes the name where the system can (POSIX); a Windows section keeps its
    // name while it is open, to our own user's processes only. Either way the
    // name is not used again.
    void ForgetName() noexcept;

    bool IsOpen() const noexcept { return data_ != nullptr; }
    unsigned char* Data() const noexcept { return data_; }
    std::size_t Size() const noexcept { return size_; }
    const std::string& Name() const noexcept { return name_; }

  private:
    void Close() noexcept;
    // Where the system keeps a handle of the block: takes over that handle and maps
    // size bytes of the block; closed where it cannot.
    bool MapView(void* mapping, std::size_t size);

    unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
    std::string name_;        // empty once forgotten, and on the helper's side
    void* handle_ = nullptr;  // the system's handle of the block, where it keeps one
};

}  // namespace velmora
