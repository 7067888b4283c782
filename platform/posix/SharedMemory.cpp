/*
 * Shares memory between processes through a named POSIX object. The creating side picks a fresh
 * name, sizes the object and maps it; another process passes that name and a size to map the same
 * pages. Only a created block keeps the name, so closing it also unlinks the object, while closing
 * an opened one just unmaps.
 */
#include "platform/SharedMemory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

namespace velmora {

void SharedMemory::Close() noexcept {
    ForgetName();
    // munmap needs the mapped length, so size_ is cleared only afterwards; a second call finds
    // nothing left to do.
    if (data_ != nullptr) ::munmap(data_, size_);
    data_ = nullptr;
    size_ = 0;
}

namespace {

unsigned char* MapWhole(int fd, std::size_t size) {
    void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return data == MAP_FAILED ? nullptr : static_cast<unsigned char*>(data);
}

}  // namespace

SharedMemory SharedMemory::Create(std::size_t size) {
    SharedMemory block;
    if (size == 0) return block;
    std::random_device seed;
    for (int attempt = 0; attempt < 20; ++attempt) {
        char name[64];
        std::snprintf(name, sizeof name, "/velmora-%ld-%08x", static_cast<long>(::getpid()), seed());
        const int fd = ::shm_open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd < 0) {
            // A taken name costs one of the 20 attempts; any other error returns an unopened block
            // at once.
            if (errno == EEXIST) continue;
            return block;
        }
        block.name_ = name;
        // Its pages taken now: a block that the system could not fill later would
        // end whoever touched the missing page.
        if (::ftruncate(fd, static_cast<off_t>(size)) == 0 &&
            ::posix_fallocate(fd, 0, static_cast<off_t>(size)) == 0) {
            block.data_ = MapWhole(fd, size);
            block.size_ = block.data_ != nullptr ? size : 0;
        }
        ::close(fd);
        // Without a mapping nobody can use the object, so its name goes now.
        if (!block.IsOpen()) block.ForgetName();
        return block;
    }
    return block;
}

SharedMemory SharedMemory::Open(const std::string& name, std::size_t size) {
    SharedMemory block;
    if (size == 0 || name.size() < 2 || name[0] != '/' || name.find('/', 1) != std::string::npos)
        return block;
    const int fd = ::shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) return block;
    struct stat status {};
    // Touching pages beyond the object's end would raise SIGBUS, so one smaller than size is
    // refused, as is another user's.
    if (::fstat(fd, &status) == 0 && status.st_uid == ::geteuid() && status.st_size >= 0 &&
        static_cast<unsigned long long>(status.st_size) >= size) {
        block.data_ = MapWhole(fd, size);
        if (block.data_ != nullptr) block.size_ = size;
    }
    ::close(fd);
    return block;
}

void SharedMemory::ForgetName() noexcept {
    if (!name_.empty()) ::shm_unlink(name_.c_str());
    name_.clear();
}

}  // namespace velmora
