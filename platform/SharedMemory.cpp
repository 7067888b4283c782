/*
 * Hands a shared memory block from one object to another, leaving the source null, zero and empty.
 */
#include "platform/SharedMemory.h"

#include <utility>

namespace velmora {

SharedMemory::SharedMemory(SharedMemory&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      name_(std::exchange(other.name_, std::string())),
      handle_(std::exchange(other.handle_, nullptr)) {}

SharedMemory& SharedMemory::operator=(SharedMemory&& other) noexcept {
    if (this != &other) {
        // Has to run before the exchanges, while the fields still describe the old block; the
        // self-check above keeps it from closing the block being moved.
        Close();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        name_ = std::exchange(other.name_, std::string());
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

SharedMemory::~SharedMemory() {
    Close();
}

}  // namespace velmora
