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

// The hash the game looks names up by, as bsatool writes it: over the name as given,
// whatever its case, separators or bytes beyond ASCII, in names of every length
// (both halves wrap past four bytes in the longer ones).
TEST(BsaArchivePosixTest, NameHashIsTheOneBsatoolWrites) {
    test::TempDir dir;
    const test::BsaFiles files = {
        {"a", "1"},
        {"ab", "2"},
        {"abc", "3"},
        {"textures\\tx_wood.dds", "4"},
        {"Textures/Sub/TX_Stone.TGA", "5"},
        {"textures\\tx_\xc3\xa9t\xc3\xa9_\xff\x80.dds", "6"},
        {"textures\\a_rather_long_folder_name\\with_a_longer_file_name_0123456789.dds", "7"}};
    ASSERT_TRUE(test::MakeBsaWithBsatool(dir.Path() / "made.bsa", dir.Path() / "in", files))
        << "bsatool (Debian package openmw-cs) is needed";
    const auto bytes = test::ReadBytes(dir.Path() / "made.bsa");
    std::string problem;
    const auto index = BsaIndex::Parse(bytes.data(), bytes.size(), bytes.size(), problem);
    ASSERT_TRUE(index.has_value()) << problem;
    ASSERT_EQ(index->Count(), files.size());
    for (const BsaEntry& entry : index->Entries()) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(entry.hash, BsaNameHash(entry.name));
    }

    // Names in compared form: bsatool's sorted table serves the look-ups.
    const test::BsaFiles compared = {{"textures\\tx_wood.dds", "wood"},
                                     {"textures\\tx_wood.tga", "wood tga"},
                                     {"icons\\a.dds", "icon"},
                                     {"textures\\sub\\tx_\xc3\xa9.dds", "accent"}};
    ASSERT_TRUE(test::MakeBsaWithBsatool(dir.Path() / "compared.bsa", dir.Path() / "in2", compared));
    BsaArchive archive(dir.File("compared.bsa"));
    ASSERT_TRUE(archive.Refresh(problem)) << problem;
    for (const auto& [name, content] : compared) {
        for (const std::string& asked : {name, "\\" + name}) {
            SCOPED_TRACE(asked);
            const auto entry = archive.Find(asked);
            ASSERT_TRUE(entry.has_value());
            const auto read = archive.Read(*entry);
            EXPECT_EQ(std::string(read.begin(), read.end()), content);
        }
    }
    const auto comparedBytes = test::ReadBytes(dir.Path() / "compared.bsa");
    EXPECT_TRUE(BsaIndex::Parse(comparedBytes.data(), comparedBytes.size(), comparedBytes.size(), problem)
                    ->FindsByArchiveHash());
}

}  // namespace
}  // namespace velmora
