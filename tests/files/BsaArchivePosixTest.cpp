#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "files/BsaArchive.h"
#include "files/GameData.h"
#include "platform/Error.h"
#include "support/AddressSpaceLimit.h"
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

using Bytes = std::vector<unsigned char>;

std::uint32_t Get32(const Bytes& bytes, std::size_t at) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// Writes the archive with `gap` more bytes of name table, left as a hole: the file
// is as large as its header claims and holds next to nothing on the disk.
void WriteWithSparseNameTable(const std::filesystem::path& path, Bytes bytes, std::uint64_t gap) {
    const std::uint32_t directory = Get32(bytes, 4);
    const std::size_t hashes = 12 + directory;
    const auto claimed = static_cast<std::uint32_t>(directory + gap);
    std::memcpy(bytes.data() + 4, &claimed, 4);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(hashes));
    out.seekp(static_cast<std::streamoff>(hashes + gap));
    out.write(reinterpret_cast<const char*>(bytes.data() + hashes),
              static_cast<std::streamsize>(bytes.size() - hashes));
    ASSERT_TRUE(out.good());
}

// A header may claim a name table of gigabytes in a file that holds them only as a
// hole: opening it takes memory for the names the entries use, not for the claim.
TEST(BsaArchivePosixTest, AHugeNameTableInASparseFileTakesMemoryOnlyForTheNamesUsed) {
    for (const std::uint64_t gap : {std::uint64_t{1} << 30, std::uint64_t{3} << 30}) {
        SCOPED_TRACE(gap);
        test::TempDir dir;
        const auto path = dir.Path() / "huge.bsa";
        WriteWithSparseNameTable(
            path, test::MakeBsa({{"textures\\a.dds", "aaaa"}, {"Textures\\B.dds", "bb"}}), gap);
        ASSERT_GT(std::filesystem::file_size(path), gap);
        const int result = test::RunWithinAddressSpace(std::size_t{64} << 20, [&] {
            BsaArchive archive(dir.File("huge.bsa"));
            std::string problem;
            if (!archive.Refresh(problem)) return 1;
            const auto a = archive.Find("textures\\a.dds");
            const auto b = archive.Find("textures\\b.dds");
            if (!a || !b || archive.Read(*a) != Bytes{'a', 'a', 'a', 'a'} ||
                archive.Read(*b) != Bytes{'b', 'b'})
                return 2;
            return 0;
        });
        EXPECT_EQ(result, 0) << "1: refused, 2: entries wrong, 3: out of memory";
    }
}

// An entry may claim up to 4 GiB; one larger than any image that can be read is
// refused before anything is allocated for it.
TEST(BsaArchivePosixTest, AnEntryLargerThanAnyImageIsRefusedBeforeItIsRead) {
    test::TempDir dir;
    Bytes bytes = test::MakeBsa({{"textures\\big.dds", "x"}});
    const std::uint32_t claimed = 0xfffffff0u;
    std::memcpy(bytes.data() + 12, &claimed, 4);
    test::WriteBytes(dir.Path() / "big.bsa", bytes);
    std::filesystem::resize_file(dir.Path() / "big.bsa", bytes.size() - 1 + claimed);
    const int result = test::RunWithinAddressSpace(std::size_t{64} << 20, [&] {
        GameDataView view(GameDataSources{{}, {dir.File("big.bsa")}});
        if (!view.Refresh().empty()) return 1;
        const TextureLocation found = view.Find("big.tga");
        if (found.kind != TextureLocation::Kind::Archive) return 1;
        try {
            (void)view.ReadEntry(found);
        } catch (const Error&) {
            return 0;
        }
        return 2;
    });
    EXPECT_EQ(result, 0) << "1: not found, 2: read whole, 3: out of memory";
}

}  // namespace
}  // namespace velmora
