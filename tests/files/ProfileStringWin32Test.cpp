// Morrowind.ini as the real Windows profile functions read it.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "files/GameSettingsFiles.h"
#include "files/ProfileCases.h"
#include "support/TempDir.h"

namespace velmora {
namespace {

constexpr const char* kDefault = "\x01(default)";

// What GetPrivateProfileStringA gives for the key of [Archives]; nullopt for its default.
std::optional<std::string> RealProfileString(const std::string& file, const std::string& key) {
    char buffer[1024] = {};
    ::GetPrivateProfileStringA("Archives", key.c_str(), kDefault, buffer, sizeof buffer, file.c_str());
    if (std::string(buffer) == kDefault) return std::nullopt;
    return std::string(buffer);
}

TEST(ProfileStringWin32Test, ReadProfileStringAnswersAsGetPrivateProfileString) {
    test::TempDir dir;
    int count = 0;
    for (const test::ProfileCase& c : test::kProfileCases) {
        SCOPED_TRACE(testing::Message() << c.text << " | " << c.key);
        // A file of its own for each case: the profile functions may keep a file
        // they read a moment ago.
        const std::string name = "Morrowind" + std::to_string(++count) + ".ini";
        const std::string file = dir.File(name);
        test::WriteText(dir.Path() / name, c.text);
        const std::optional<std::string> real = RealProfileString(file, c.key);
        // The table holds the real function's answers ...
        ASSERT_EQ(real.has_value(), c.expected != nullptr);
        if (real) {
            EXPECT_EQ(*real, c.expected);
        }
        // ... and the reader gives them too.
        EXPECT_EQ(ReadProfileString(c.text, "Archives", c.key), real);

        // The game's list: Archive 0, 1, ... up to the first without a value.
        std::vector<std::string> archives;
        for (int number = 0;; ++number) {
            const auto value = RealProfileString(file, "Archive " + std::to_string(number));
            if (!value || value->empty()) break;
            archives.push_back(*value);
        }
        EXPECT_EQ(ParseIniArchives(c.text), archives);
    }
}

}  // namespace
}  // namespace velmora
