#include <gtest/gtest.h>

#include "files/GameSettingsFiles.h"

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
         {"Again.bsa"}},
        {"Archive 0=OutsideASection.bsa\n", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseIniArchives(c.text), c.archives);
    }
}

}  // namespace
}  // namespace velmora
