/*
 * Tests the rule that finds characters Windows does not allow in names, with a table for plain
 * text and a separate test for double-byte text.
 */
#include <gtest/gtest.h>

#include "platform/PathRules.h"

namespace velmora {
namespace {

TEST(ForbiddenNameTest, CharactersWindowsRefusesInNames) {
    struct Case {
        // A std::string, so that the case with a zero byte inside keeps all three of its bytes.
        std::string path;
        bool forbidden;
    };
    const Case cases[] = {
        {"C:\\Morrowind\\Data Files\\Textures\\tx_a.dds", false},
        {"\\\\server\\share\\tx_a.dds", false},
        {"relative/tx_a.dds", false},
        {"", false},
        {"c:tx_a.dds", false},  // a drive's current folder
        {"tx:a.dds", true},     // would name an alternate stream
        {"C:\\a:b.dds", true},
        {"1:\\a.dds", true},  // no drive letter
        {"a<b", true},
        {"a>b", true},
        {"a\"b", true},
        {"a|b", true},
        {"a?b", true},
        {"a*b", true},
        {"a\tb", true},
        {std::string("a\0b", 3), true},
        {"a\x7F\xE9.dds", false},
    };
    for (const Case& c : cases) {
        // Both styles must give the same verdict, so a name is judged alike on either platform.
        EXPECT_EQ(HasForbiddenNameCharacter(c.path, WindowsPathStyle()), c.forbidden) << c.path;
        EXPECT_EQ(HasForbiddenNameCharacter(c.path, PosixPathStyle()), c.forbidden) << c.path;
    }
}

TEST(ForbiddenNameTest, SecondByteOfADoubleByteCharacterIsNeverForbidden) {
    const PathStyle style{false, &IsLeadByteCodePage932};
    EXPECT_FALSE(HasForbiddenNameCharacter("C:\\\x83\x7C.dds", style));  // "|" as second byte
    EXPECT_TRUE(HasForbiddenNameCharacter("C:\\\x83\x7C.dds", WindowsPathStyle()));
    // 0x83 0x7C is passed over as one character, and the real bar after it is still found.
    EXPECT_TRUE(HasForbiddenNameCharacter("C:\\\x83\x7C|.dds", style));
    EXPECT_FALSE(HasForbiddenNameCharacter("C:\\a\x83", style));  // a lone lead byte at the end
}

}  // namespace
}  // namespace velmora
