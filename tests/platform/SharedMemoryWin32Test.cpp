#include <aclapi.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "platform/SharedMemory.h"

namespace velmora {
namespace {

// The user this process runs as.
std::vector<unsigned char> TokenUser() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    DWORD needed = 0;
    ::GetTokenInformation(token, ::TokenUser, nullptr, 0, &needed);
    std::vector<unsigned char> user(needed);
    if (needed == 0 || !::GetTokenInformation(token, ::TokenUser, user.data(), needed, &needed)) user.clear();
    ::CloseHandle(token);
    return user;
}

// The encoded textures in the block are the user's own: its security descriptor
// names our user as its owner and lets no one else in (a missing DACL would let
// everyone in; the token's default may add the system's accounts and the logon
// session).
TEST(SharedMemoryWin32Test, TheBlockIsReadAndWrittenByItsOwnerAlone) {
    const std::vector<unsigned char> user = TokenUser();
    ASSERT_FALSE(user.empty());
    PSID self = reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;

    SharedMemory block = SharedMemory::Create(1 << 16);
    ASSERT_TRUE(block.IsOpen());
    HANDLE mapping = ::OpenFileMappingA(READ_CONTROL, FALSE, block.Name().c_str());
    ASSERT_NE(mapping, nullptr);
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD result =
        ::GetSecurityInfo(mapping, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                          &owner, nullptr, &dacl, nullptr, &descriptor);
    ::CloseHandle(mapping);
    ASSERT_EQ(result, static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_NE(owner, nullptr);
    EXPECT_TRUE(::EqualSid(owner, self));
    ASSERT_NE(dacl, nullptr) << "no DACL: everyone may open the block";
    ASSERT_GT(dacl->AceCount, 0);
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        SCOPED_TRACE(i);
        void* entry = nullptr;
        ASSERT_TRUE(::GetAce(dacl, i, &entry));
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        ASSERT_EQ(header->AceType, ACCESS_ALLOWED_ACE_TYPE);
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        EXPECT_TRUE(::EqualSid(reinterpret_cast<PSID>(&allowed->SidStart), self));
        EXPECT_EQ(allowed->Mask & (FILE_MAP_READ | FILE_MAP_WRITE),
                  static_cast<DWORD>(FILE_MAP_READ | FILE_MAP_WRITE));
    }
    ::LocalFree(descriptor);
}

}  // namespace
}  // namespace velmora
