/*
 * Tests the path rules as tables: each row gives an input and the result expected under Windows,
 * POSIX and double-byte rules. CheckAllStyles runs one rule over all rows, so the differences
 * between the styles stand side by side. The recurring trap is a byte that looks like a separator,
 * dot or colon but is the second half of a double-byte character.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/PathRules.h"

namespace velmora {
namespace {

// Windows with a double-byte code page (Shift-JIS), where 0x5C may be the second
// byte of a character such as 0x83 0x5C.
PathStyle DoubleByteStyle() {
    return {false, IsLeadByteCodePage932};
}

// One input and what each style makes of it.
template <typename T>
struct Case {
    std::string input;
    T windows;
    T posix;
    T doubleByte;
};

template <typename T, typename Rule>
void CheckAllStyles(const std::vector<Case<T>>& cases, Rule rule) {
    for (const auto& c : cases) {
        // PrintToString escapes unprintable bytes, which keeps the trace readable for the
        // double-byte inputs.
        SCOPED_TRACE(testing::PrintToString(c.input));
        EXPECT_EQ(rule(c.input, WindowsPathStyle()), c.windows) << "Windows style";
        EXPECT_EQ(rule(c.input, PosixPathStyle()), c.posix) << "POSIX style";
        EXPECT_EQ(rule(c.input, DoubleByteStyle()), c.doubleByte) << "code page 932";
    }
}

TEST(PathRulesTest, ExtensionStartsAtTheLastDotOfTheName) {
    // The search for a dot stops at a separator or colon. "/" separates only in POSIX style, so
    // "folder.d/name" has the extension ".d/name" in the other two.
    CheckAllStyles<std::string>(
        {
            {"tx_a.dds", ".dds", ".dds", ".dds"},
            {"a.b.tga", ".tga", ".tga", ".tga"},
            {"noext", "", "", ""},
            {"name.", ".", ".", "."},
            {"", "", "", ""},
            {"folder.d\\name", "", "", ""},
            {"folder.d/name", ".d/name", "", ".d/name"},
            {"C:x.y", ".y", ".y", ".y"},
            {"x.y:z", "", "", ""},
            // 0x83 0x5C is one character: its second byte is no "\".
            {"tex.dd\x83\x5C", "", "", ".dd\x83\x5C"},
            // Nor is a second byte "." or ":".
            {"a.b\x81.", ".", ".", ".b\x81."},
            {"a.b\x81:c", "", "", ".b\x81:c"},
            // A lead byte at the very end stands alone.
            {"a.b\x81", ".b\x81", ".b\x81", ".b\x81"},
        },
        ExtractFileExt);
}

TEST(PathRulesTest, RemoveFileExtKeepsWhatExtractFileExtDoesNotTake) {
    // The two results join up to the input again: "folder" and ".d/name" on Windows, "a" and
    // ".b\x81." in the double-byte style.
    CheckAllStyles<std::string>(
        {
            {"tx_a.dds", "tx_a", "tx_a", "tx_a"},
            {"noext", "noext", "noext", "noext"},
            {"folder.d/name", "folder", "folder.d/name", "folder"},
            {"a.b\x81.", "a.b\x81", "a.b\x81", "a"},
        },
        RemoveFileExt);
}

TEST(PathRulesTest, EndsWithSeparatorTestsTheLastWholeCharacter) {
    // 0x83 0x5C ends in the byte of a backslash but is one character in the double-byte style. One
    // more backslash behind it does count.
    CheckAllStyles<bool>(
        {
            {"C:\\", true, true, true},
            {"C:", false, false, false},
            {"", false, false, false},
            {"/media/cd/", false, true, false},
            {"\x83\x5C", true, true, false},
            {"\x83\x5C\\", true, true, true},
            {"ab\x81", false, false, false},
        },
        EndsWithSeparator);
    // A lead byte claims whatever follows it, so the colon in "\x83:" belongs to the character.
    CheckAllStyles<bool>(
        {
            {"E:", true, true, true},
            {"E:\\", true, true, true},
            {"E", false, false, false},
            {"\x83:", true, true, false},
            {"cd/", false, true, false},
        },
        EndsWithSeparatorOrColon);
}

TEST(PathRulesTest, WithTrailingSeparatorAddsABackslashOnlyWhereNoneEnds) {
    // A colon is no separator here, so "E:" gains a backslash. The added character is a backslash
    // in POSIX style too, and empty text becomes a lone one.
    CheckAllStyles<std::string>(
        {
            {"E:", "E:\\", "E:\\", "E:\\"},
            {"E:\\", "E:\\", "E:\\", "E:\\"},
            {"", "\\", "\\", "\\"},
            {"/media/cd/", "/media/cd/\\", "/media/cd/", "/media/cd/\\"},
            {"\x83\x5C", "\x83\x5C", "\x83\x5C", "\x83\x5C\\"},
        },
        WithTrailingSeparator);
}

TEST(PathRulesTest, CharacterStartFindsTheLeadByteOfASecondByte) {
    // The pairs are 1-2 and 3-4, and 5 stands alone. Bytes 3 to 5 are equal, so looking one byte
    // back cannot tell them apart: the run of lead bytes before an index has to be counted.
    const std::string text = "a\x83\x5C\x83\x83\x83";
    struct {
        std::size_t index;
        std::size_t singleByte;
        std::size_t doubleByte;
    } cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 1}, {3, 3, 3}, {4, 4, 3}, {5, 5, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(CharacterStart(text, c.index, WindowsPathStyle()), c.singleByte);
        EXPECT_EQ(CharacterStart(text, c.index, PosixPathStyle()), c.singleByte);
        EXPECT_EQ(CharacterStart(text, c.index, DoubleByteStyle()), c.doubleByte);
    }
}

TEST(PathRulesTest, SplitPathListSplitsAtWholeSemicolonsAndLeavesOutEmptyEntries) {
    using List = std::vector<std::string>;
    // In the double-byte style the first ";" after 0x83 is part of a character, so "a\x83;b" stays
    // one entry. A backslash at the end of an entry is kept.
    CheckAllStyles<List>(
        {
            {"", {}, {}, {}},
            {";;", {}, {}, {}},
            {"C:\\t\\;D:\\", {"C:\\t\\", "D:\\"}, {"C:\\t\\", "D:\\"}, {"C:\\t\\", "D:\\"}},
            {";a\x83;b;;c;", {"a\x83", "b", "c"}, {"a\x83", "b", "c"}, {"a\x83;b", "c"}},
            {"a\x83", {"a\x83"}, {"a\x83"}, {"a\x83"}},
        },
        SplitPathList);
}

TEST(PathRulesTest, AsciiUpperChangesOnlyAsciiLetters) {
    // 0xE9 is a letter in some code pages and must still come through unchanged.
    EXPECT_EQ(AsciiUpper("tx_a\xE9z.dds"), "TX_A\xE9Z.DDS");
}

TEST(PathRulesTest, PathKeyFoldsLetterCaseAndSlashWhereItSeparates) {
    // POSIX style turns "/" into a backslash while the others leave it, so keys can be compared
    // only when made with the same style.
    CheckAllStyles<std::string>({{"tx/a\\b.dds", "TX/A\\B.DDS", "TX\\A\\B.DDS", "TX/A\\B.DDS"}}, PathKey);
}

TEST(PathRulesTest, AFullPathNeedsNoCurrentFolder) {
    // A drive counts only at the start of the path, hence the row "mods\D:\a.nif".
    CheckAllStyles<bool>(
        {
            {"D:\\Games\\a.nif", true, true, true},
            {"d:/mods/a.nif", false, true, false},
            {"\\\\server\\share\\a.nif", true, true, true},
            {"//server/share/a.nif", false, true, false},
            {"/home/a.nif", false, true, false},
            {"\\games\\a.nif", false, true, false},  // the current drive's root on Windows
            {"D:a.nif", false, true, false},         // the drive's current folder on Windows
            {"a.nif", false, false, false},
            {"mods\\D:\\a.nif", false, false, false},
            {"", false, false, false},
        },
        IsFullPath);
}

// The file system reads a run of separators as one; the two that open a network
// path stay two, so that it never meets the folder of that name at the root.
TEST(PathRulesTest, PathKeyReadsARunOfSeparatorsAsOne) {
    // Three leading backslashes shrink to two, not to one. On Windows "\/" is no run, since "/"
    // does not separate there. After 0x83 the first backslash belongs to the character, which
    // leaves a single separator and nothing to merge.
    CheckAllStyles<std::string>(
        {
            {"C:\\game\\\\Data Files\\", "C:\\GAME\\DATA FILES\\", "C:\\GAME\\DATA FILES\\",
             "C:\\GAME\\DATA FILES\\"},
            {"C:\\game\\/Data Files", "C:\\GAME\\/DATA FILES", "C:\\GAME\\DATA FILES",
             "C:\\GAME\\/DATA FILES"},
            {"\\\\srv\\share\\\\x", "\\\\SRV\\SHARE\\X", "\\\\SRV\\SHARE\\X", "\\\\SRV\\SHARE\\X"},
            {"\\\\\\srv\\x", "\\\\SRV\\X", "\\\\SRV\\X", "\\\\SRV\\X"},
            {"//srv/x", "//SRV/X", "\\\\SRV\\X", "//SRV/X"},
            // The second byte of a double-byte character is no separator.
            {"\x83\\\\x", "\x83\\X", "\x83\\X", "\x83\\\\X"},
        },
        PathKey);
    EXPECT_NE(PathKey("\\\\srv\\x", WindowsPathStyle()), PathKey("\\srv\\x", WindowsPathStyle()));
}

}  // namespace
}  // namespace velmora
