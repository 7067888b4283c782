#include "platform/SharedMemory.h"

#include <windows.h>

#include <atomic>
#include <string>

namespace velmora {

void SharedMemory::Close() noexcept {
    ForgetName();
    if (data_ != nullptr) ::UnmapViewOfFile(data_);
    if (handle_ != nullptr) ::CloseHandle(static_cast<HANDLE>(handle_));
    data_ = nullptr;
    size_ = 0;
    handle_ = nullptr;
}

bool SharedMemory::MapView(void* mapping, std::size_t size) {
    handle_ = mapping;
    data_ = static_cast<unsigned char*>(::MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, size));
    if (data_ == nullptr) {
        Close();
        return false;
    }
    size_ = size;
    return true;
}

SharedMemory SharedMemory::Create(std::size_t size) {
    SharedMemory block;
    if (size == 0) return block;
    static std::atomic<unsigned> serial{0};
    // A mapping in the session's own namespace, with the default security of our
    // user: only our own processes may open it.
    const std::string name = "Local\\velmora-" + std::to_string(::GetCurrentProcessId()) + "-" +
                             std::to_string(serial++) + "-" + std::to_string(::GetTickCount64());
    const auto wide = static_cast<unsigned long long>(size);
    HANDLE mapping =
        ::CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, static_cast<DWORD>(wide >> 32),
                             static_cast<DWORD>(wide), name.c_str());
    if (mapping == nullptr) return block;
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(mapping);
        return block;
    }
    if (block.MapView(mapping, size)) block.name_ = name;
    return block;
}

SharedMemory SharedMemory::Open(const std::string& name, std::size_t size) {
    SharedMemory block;
    if (size == 0 || name.rfind("Local\\velmora-", 0) != 0) return block;
    HANDLE mapping = ::OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
    if (mapping == nullptr) return block;
    // A view larger than the block fails: a block too small is not opened.
    block.MapView(mapping, size);
    return block;
}

// A mapping's name lasts as long as a handle to it: ours is kept for the view,
// so the name stays, but it is only ever used once.
void SharedMemory::ForgetName() noexcept {
    name_.clear();
}

}  // namespace velmora
