#include "platform/SharedMemory.h"

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

namespace velmora {

void SharedMemory::Close() noexcept {
    ForgetName();
    if (data_ != nullptr) ::UnmapViewOfFile(data_);
    data_ = nullptr;
    size_ = 0;
}

bool SharedMemory::MapView(void* mapping, std::size_t size) {
    data_ = static_cast<unsigned char*>(::MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, size));
    size_ = data_ != nullptr ? size : 0;
    return data_ != nullptr;
}

namespace {

// Security that lets our own user alone open the block: a DACL with one entry,
// for the user of this process, who also owns it. Without it the section takes
// the token's default, which may let the system's accounts and the logon session
// in, or (under Wine) no DACL at all, which lets everyone in.
class OwnerOnlySecurity {
  public:
    OwnerOnlySecurity() {
        HANDLE token = nullptr;
        if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return;
        DWORD needed = 0;
        ::GetTokenInformation(token, TokenUser, nullptr, 0, &needed);
        user_.resize(needed);
        const bool haveUser =
            needed > 0 && ::GetTokenInformation(token, TokenUser, user_.data(), needed, &needed);
        ::CloseHandle(token);
        if (!haveUser) return;
        PSID sid = reinterpret_cast<TOKEN_USER*>(user_.data())->User.Sid;
        acl_.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + ::GetLengthSid(sid));
        auto* acl = reinterpret_cast<PACL>(acl_.data());
        ready_ = ::InitializeAcl(acl, static_cast<DWORD>(acl_.size()), ACL_REVISION) &&
                 ::AddAccessAllowedAce(acl, ACL_REVISION, FILE_MAP_ALL_ACCESS | READ_CONTROL, sid) &&
                 ::InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
                 ::SetSecurityDescriptorOwner(&descriptor_, sid, FALSE) &&
                 ::SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE);
        attributes_ = {sizeof attributes_, &descriptor_, FALSE};
    }
    OwnerOnlySecurity(const OwnerOnlySecurity&) = delete;
    OwnerOnlySecurity& operator=(const OwnerOnlySecurity&) = delete;
    // Null where it could not be made: then no block is made either.
    SECURITY_ATTRIBUTES* Attributes() { return ready_ ? &attributes_ : nullptr; }

  private:
    std::vector<unsigned char> user_;  // TOKEN_USER, which the SID lies in
    std::vector<unsigned char> acl_;
    SECURITY_DESCRIPTOR descriptor_{};
    SECURITY_ATTRIBUTES attributes_{};
    bool ready_ = false;
};

}  // namespace

SharedMemory SharedMemory::Create(std::size_t size) {
    SharedMemory block;
    if (size == 0) return block;
    OwnerOnlySecurity security;
    if (security.Attributes() == nullptr) return block;
    static std::atomic<unsigned> serial{0};
    // A mapping in the session's own namespace, opened by our own user alone.
    const std::string name = "Local\\velmora-" + std::to_string(::GetCurrentProcessId()) + "-" +
                             std::to_string(serial++) + "-" + std::to_string(::GetTickCount64());
    const auto wide = static_cast<unsigned long long>(size);
    HANDLE mapping =
        ::CreateFileMappingA(INVALID_HANDLE_VALUE, security.Attributes(), PAGE_READWRITE,
                             static_cast<DWORD>(wide >> 32), static_cast<DWORD>(wide), name.c_str());
    if (mapping == nullptr) return block;
    if (::GetLastError() == ERROR_ALREADY_EXISTS || !block.MapView(mapping, size)) {
        ::CloseHandle(mapping);
        return block;
    }
    // The handle keeps the name until the helper has opened the block.
    block.handle_ = mapping;
    block.name_ = name;
    return block;
}

SharedMemory SharedMemory::Open(const std::string& name, std::size_t size) {
    SharedMemory block;
    if (size == 0 || name.rfind("Local\\velmora-", 0) != 0) return block;
    HANDLE mapping = ::OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
    if (mapping == nullptr) return block;
    // A view larger than the block fails: a block too small is not opened.
    block.MapView(mapping, size);
    // The view keeps the block; the handle would keep its name.
    ::CloseHandle(mapping);
    return block;
}

// A mapping's name lasts as long as a handle to it, not as long as a view: once
// both sides hold only their views, the name is gone.
void SharedMemory::ForgetName() noexcept {
    if (handle_ != nullptr) ::CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
    name_.clear();
}

}  // namespace velmora
