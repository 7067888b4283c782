// Path rules under the system's code page, against the A functions of Windows.
// ctest runs these twice: under the system's code page as it stands, and with a
// Japanese locale (code page 932) where Wine can give one.
#include <windows.h>
#undef DeleteFile

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/File.h"
#include "platform/FileServices.h"
#include "platform/PathRules.h"
#include "support/TempDir.h"

namespace velmora {
namespace {

// "ソ" in code page 932: its second byte is "\"; "ポ" has "|" as second byte.
const std::string kSo = "\x83\x5C";
const std::string kPo = "\x83\x7C";

class CodePageWin32Test : public ::testing::Test {
  protected:
    void SetUp() override {
        // The run that asks for a code page fails without it: a run that skips
        // every case would pass unseen.
        ASSERT_TRUE(ExpectedCodePage().empty() || std::to_string(::GetACP()) == ExpectedCodePage())
            << "the system code page is " << ::GetACP() << ", not " << ExpectedCodePage();
    }

    static std::string ExpectedCodePage() {
        const char* wanted = std::getenv("VELMORA_EXPECT_CODE_PAGE");
        return wanted != nullptr ? wanted : "";
    }
};

TEST_F(CodePageWin32Test, NativeStyleTakesLeadBytesFromTheSystemCodePage) {
    const PathStyle style = NativePathStyle();
    ASSERT_NE(style.isLeadByte, nullptr);
    for (unsigned byte = 0; byte < 256; ++byte) {
        const auto b = static_cast<unsigned char>(byte);
        EXPECT_EQ(style.isLeadByte(b), ::IsDBCSLeadByteEx(::GetACP(), b) != FALSE) << byte;
    }
    EXPECT_FALSE(style.slashIsSeparator);
}

TEST_F(CodePageWin32Test, SecondByteIsNoSeparatorUnderADoubleByteCodePage) {
    const PathStyle style = NativePathStyle();
    const bool doubleByte = ::GetACP() == 932;
    if (!doubleByte) {
        ASSERT_FALSE(style.isLeadByte(0x83)) << "code page " << ::GetACP();
    }
    EXPECT_EQ(EndsWithSeparator("Textures\\" + kSo, style), !doubleByte);
    EXPECT_EQ(WithTrailingSeparator("E:\\" + kSo, style), "E:\\" + kSo + (doubleByte ? "\\" : ""));
    EXPECT_EQ(ExtractFileExt("a.b" + kSo + "c", style), doubleByte ? ".b" + kSo + "c" : "");
    EXPECT_EQ(HasForbiddenNameCharacter(kPo + ".dds", style), !doubleByte);
}

TEST_F(CodePageWin32Test, WindowsReadsADoubleBytePathAsTheRulesDo) {
    if (::GetACP() != 932) GTEST_SKIP() << "the system code page is " << ::GetACP() << ", not double-byte";
    test::TempDir dir;
    // Wine keeps names in the host's character set, which needs a Japanese locale
    // on the host (tools/run-windows-tests makes one); Windows always can.
    const std::string probe = dir.File("") + kSo + "probe";
    const HANDLE handle =
        ::CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // Where the double-byte run was asked for, its host locale was made for this.
        ASSERT_TRUE(ExpectedCodePage().empty())
            << "no double-byte name can be stored (error " << ::GetLastError() << ")";
        GTEST_SKIP() << "this system cannot store double-byte names (error " << ::GetLastError() << ")";
    }
    ::CloseHandle(handle);
    ::DeleteFileA(probe.c_str());
    // One file named "ソ.dds" (no folder "\x83"), and "ポ.dds" may be created at all.
    const std::string so = dir.File("") + kSo + ".dds";
    const std::string po = dir.File("") + kPo + ".dds";
    File::CreateForWriting(so).Close();
    File::CreateForWriting(po).Close();
    EXPECT_TRUE(SystemFileServices().FileExists(so));
    EXPECT_TRUE(SystemFileServices().FileExists(po));
    EXPECT_EQ(test::ListFiles(dir.Path()).size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "\x83"));
}

}  // namespace
}  // namespace velmora
