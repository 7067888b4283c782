#include <gtest/gtest.h>

#include <string>

#include "ui/qt/QtText.h"

namespace velmora {
namespace {

TEST(NameTextTest, EveryByteSurvivesTheWayThroughAControl) {
    std::string all;
    for (int byte = 1; byte < 256; ++byte) all.push_back(static_cast<char>(byte));
    const QString shown = NameToQString(all);
    EXPECT_EQ(shown.size(), 255);
    EXPECT_EQ(NameFromQString(shown), all);
    EXPECT_TRUE(IsNameText(shown));
}

TEST(NameTextTest, ShowsWindows1252Characters) {
    struct Case {
        std::string bytes;
        char16_t shown;
    };
    const Case cases[] = {{"\x80", u'\u20AC'}, {"\x81", u'\u0081'}, {"\x8D", u'\u008D'}, {"\x8F", u'\u008F'},
                          {"\x90", u'\u0090'}, {"\x9D", u'\u009D'}, {"\x9F", u'\u0178'}, {"\xE9", u'\u00E9'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c.bytes[0])));
        EXPECT_EQ(NameToQString(c.bytes), QString(QChar(c.shown)));
        EXPECT_EQ(NameFromQString(QString(QChar(c.shown))), c.bytes);
    }
}

TEST(NameTextTest, CharactersOutsideTheCodePageAreNotNameText) {
    EXPECT_FALSE(IsNameText(QString::fromUtf16(u"tx_\u03A9.dds")));
    EXPECT_EQ(NameFromQString(QString::fromUtf16(u"tx_\u03A9.dds")), "tx_?.dds");
}

TEST(NameTextTest, NamesLongerThanAnyPathShowTheirStartAndLength) {
    const std::string path(kLongestShownName, 'p');
    EXPECT_EQ(ShownName(path), NameToQString(path));
    EXPECT_EQ(ShownName(""), "");
    const std::string start = "textures\\\x80" + std::string(kShownNameStart - 10, 'x');
    EXPECT_EQ(ShownName(start + std::string(kLongestShownName + 1 - kShownNameStart, 'y')),
              NameToQString(start) + QString::fromUtf8("… (260 bytes)"));
    EXPECT_EQ(ShownName(start + std::string(1234567, '\0')),
              NameToQString(start) + QString::fromUtf8("… (1,234,631 bytes)"));
}

}  // namespace
}  // namespace velmora
