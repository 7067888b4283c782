#include <gtest/gtest.h>

#include "files/BsaArchive.h"
#include "support/BsaFixture.h"
#include "support/TempDir.h"

namespace velmora {
namespace {

// OpenMW's bsatool, the reference writer of these archives, runs on the build machine only.
TEST(BsaArchivePosixTest, ReadsArchivesMadeByBsatool) {
    test::TempDir dir;
    const test::BsaFiles files = {{"textures\\tx_wood.dds", std::string(3000, 'w')},
                                  {"textures\\sub\\tx_stone.tga", "stone"},
                                  {"Icons/A.dds", "icon"}};
    ASSERT_TRUE(test::MakeBsaWithBsatool(dir.Path() / "made.bsa", dir.Path() / "in", files))
        << "bsatool (Debian package openmw-cs) is needed";
    BsaArchive archive(dir.File("made.bsa"));
    std::string problem;
    ASSERT_TRUE(archive.Refresh(problem)) << problem;
    for (const auto& [name, content] : files) {
        SCOPED_TRACE(name);
        const auto entry = archive.Find(name);
        ASSERT_TRUE(entry.has_value());
        const auto bytes = archive.Read(*entry);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), content);
    }
}

}  // namespace
}  // namespace velmora
