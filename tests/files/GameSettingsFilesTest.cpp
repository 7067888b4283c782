#include <gtest/gtest.h>

#include "files/GameSettingsFiles.h"
#include "files/ProfileCases.h"

namespace velmora {
namespace {

using Names = std::vector<std::string>;

TEST(GameSettingsFilesTest, IniArchivesInTheOrderOfTheirNumbers) {
    const struct {
        const char* text;
        Names archives;
    } cases[] = {
        {"[Archives]\r\nArchive 0=Tribunal.bsa\r\nArchive 1=Bloodmoon.bsa\r\n",
         {"Tribunal.bsa", "Bloodmoon.bsa"}},
        {"[Game Files]\nGameFile0=Morrowind.esm\n[archives]\n archive 1 = B.bsa \nARCHIVE "
         "0=A.bsa\n[General]\n"
         "Archive 2=Not.bsa\n",
         {"A.bsa", "B.bsa"}},
        {"[Archives]\n;Archive 0=Off.bsa\nArchive X=Bad.bsa\nArchive 3=\nArchive 0=First.bsa\nArchive "
         "0=Again.bsa",
         {"First.bsa"}},
        // As the profile functions read them: quotes go, the first of a key wins,
        // "Archive 00" is another key.
        {"[Archives]\nArchive 0=\"My Mod.bsa\"\nArchive 1=B.bsa\nArchive 1=Later.bsa\nArchive 00=Zero.bsa\n",
         {"My Mod.bsa", "B.bsa"}},
        {"[Archives]\nArchive 00=Zero.bsa\nArchive 1=One.bsa\n", {}},
        // The list ends at the first number without a value.
        {"[Archives]\nArchive 0=A.bsa\nArchive 2=C.bsa\n", {"A.bsa"}},
        {"[Archives]\nArchive 0=A.bsa\nArchive 1=\nArchive 2=C.bsa\n", {"A.bsa"}},
        {"[Archives]\nArchive 0=A.bsa\nArchive 1=\"\"\nArchive 2=C.bsa\n", {"A.bsa"}},
        {"[Archives]\nArchive 1=B.bsa\n", {}},
        {"[Archives]\nArchive 0=A.bsa\n[Archives]\nArchive 1=B.bsa\n", {"A.bsa"}},
        {"Archive 0=OutsideASection.bsa\n", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseIniArchives(c.text), c.archives);
    }
}

// The answers of GetPrivateProfileString (the Windows stage asks the real one).
TEST(GameSettingsFilesTest, ProfileStringsAreReadAsTheWindowsProfileFunctionsReadThem) {
    for (const test::ProfileCase& c : test::kProfileCases) {
        SCOPED_TRACE(testing::Message() << c.text << " | " << c.key);
        const std::optional<std::string> value = ReadProfileString(c.text, "Archives", c.key);
        ASSERT_EQ(value.has_value(), c.expected != nullptr);
        if (value) {
            EXPECT_EQ(*value, c.expected);
        }
    }
}

}  // namespace
}  // namespace velmora
