#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string_view>

#include "files/BsaArchive.h"
#include "support/BsaFixture.h"
#include "support/TempDir.h"

namespace velmora {
namespace {

using test::BsaFiles;
using Bytes = std::vector<unsigned char>;

std::string Content(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::optional<BsaIndex> Parse(const Bytes& bytes, std::string& problem) {
    return BsaIndex::Parse(bytes.data(), bytes.size(), bytes.size(), problem);
}

void Put32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
}

TEST(BsaArchiveTest, FindsEntriesWhateverTheCaseAndSeparatorsAndReadsThemByOffset) {
    test::TempDir dir;
    const BsaFiles files = {{"textures\\tx_a.dds", "first"},
                            {"Textures/Sub/TX_B.tga", "second entry"},
                            {"textures\\tx_a.dds", "later copy"},
                            {"meshes\\empty.nif", ""}};
    test::WriteBytes(dir.Path() / "a.bsa", test::MakeBsa(files));
    BsaArchive archive(dir.File("a.bsa"));
    std::string problem;
    ASSERT_TRUE(archive.Refresh(problem)) << problem;

    const struct {
        const char* asked;
        const char* stored;  // nullptr: not found
        const char* content;
    } cases[] = {
        {"textures\\tx_a.dds", "textures\\tx_a.dds", "later copy"},
        {"TEXTURES/TX_A.DDS", "textures\\tx_a.dds", "later copy"},
        {"\\/textures\\sub\\tx_b.tga", "Textures/Sub/TX_B.tga", "second entry"},
        {"meshes\\empty.nif", "meshes\\empty.nif", ""},
        {"textures\\tx_a.tga", nullptr, nullptr},
        {"tx_a.dds", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        const auto entry = archive.Find(c.asked);
        ASSERT_EQ(entry.has_value(), c.stored != nullptr);
        if (!entry) continue;
        EXPECT_EQ(entry->name, c.stored);
        EXPECT_EQ(Content(archive.Read(*entry)), c.content);
    }
}

// The game's own archives hold names in compared form with a sorted hash table, and
// are looked up by hash; others are indexed by name. Both answer alike.
TEST(BsaArchiveTest, LooksUpByTheArchivesOwnHashWhereItCanAndByNameOtherwise) {
    // Equal hashes: the first half's bytes 0 and 4 trade places.
    ASSERT_EQ(BsaNameHash("textures\\a1.dds"), BsaNameHash("uexttres\\a1.dds"));
    const BsaFiles files = {{"textures\\tx_a.dds", "first"},    {"textures\\sub\\tx_b.tga", "second"},
                            {"textures\\a1.dds", "one"},        {"meshes\\empty.nif", ""},
                            {"uexttres\\a1.dds", "collides"},   {"textures\\tx_a.dds", "later copy"},
                            {"textures\\tx_\xe9.dds", "accent"}};
    BsaFiles mixedCase = files;
    mixedCase[3].first = "Meshes\\Empty.nif";
    BsaFiles leadingSeparator = files;
    leadingSeparator[3].first = "\\meshes\\empty.nif";
    const struct {
        const char* what;
        Bytes bytes;
        bool byHash;
    } archives[] = {
        {"sorted by hash, names in compared form", test::MakeBsa(files), true},
        {"unsorted", test::MakeBsa(files, test::BsaOrder::AsGiven), false},
        {"a name in mixed case", test::MakeBsa(mixedCase), false},
        {"a name with a leading separator", test::MakeBsa(leadingSeparator), false},
    };
    const struct {
        const char* asked;
        const char* content;  // nullptr: not found
    } cases[] = {
        {"textures\\tx_a.dds", "later copy"},
        {"/Textures/TX_A.DDS", "later copy"},
        {"textures/sub\\TX_B.TGA", "second"},
        {"textures\\a1.dds", "one"},
        {"uexttres\\a1.dds", "collides"},
        {"MESHES\\EMPTY.NIF", ""},
        {"textures\\tx_\xe9.dds", "accent"},
        {"textures\\tx_\xc9.dds", nullptr},
        {"textures\\tx_b.tga", nullptr},
        {"textures\\sub", nullptr},
        {"", nullptr},
    };
    for (const auto& archive : archives) {
        SCOPED_TRACE(archive.what);
        std::string problem;
        const auto index = Parse(archive.bytes, problem);
        ASSERT_TRUE(index.has_value()) << problem;
        EXPECT_EQ(index->FindsByArchiveHash(), archive.byHash);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.asked);
            const auto entry = index->Find(c.asked);
            ASSERT_EQ(entry.has_value(), c.content != nullptr);
            if (!entry) continue;
            EXPECT_EQ(BsaKey(entry->name), BsaKey(c.asked));
            EXPECT_EQ(
                std::string(archive.bytes.begin() + static_cast<std::ptrdiff_t>(entry->offset),
                            archive.bytes.begin() + static_cast<std::ptrdiff_t>(entry->offset + entry->size)),
                c.content);
        }
    }
}

// FNV-1a over eight bytes at a time with a fixed start, as a name index might hash
// names: the names below are chosen to land in one short stretch of its slots.
std::uint64_t FixedSeedHash(std::string_view key) {
    std::uint64_t hash = 0xcbf29ce484222325ull ^ key.size();
    std::size_t i = 0;
    for (; i + 8 <= key.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, key.data() + i, 8);
        hash = (hash ^ word) * 0x100000001b3ull;
        hash ^= hash >> 29;
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, key.data() + i, key.size() - i);
    hash = (hash ^ tail) * 0x100000001b3ull;
    return hash ^ (hash >> 32);
}

// Opening an archive costs a number of name comparisons in proportion to n log n
// whatever its names: ordinary ones, names crafted to crowd a fixed hash's slots,
// names that differ only at their end, one name held many times.
TEST(BsaArchiveTest, IndexingAnyNamesTakesComparisonsInProportionToNLogN) {
    constexpr std::size_t kCount = 3000;
    const auto numbered = [](std::size_t i) { return "Textures\\TX_" + std::to_string(i) + ".dds"; };
    std::vector<std::string> crowded;
    for (std::size_t i = 0; crowded.size() < kCount; ++i) {
        const std::string name = numbered(i);
        // 8192 slots for 3000 names; these all want one of the first 64.
        if ((FixedSeedHash(BsaKey(name)) & 8191) < 64) crowded.push_back(name);
    }
    std::vector<std::string> ordinary;
    std::vector<std::string> longCommonStart;
    std::vector<std::string> repeated;
    for (std::size_t i = 0; i < kCount; ++i) {
        ordinary.push_back(numbered(i));
        longCommonStart.push_back("Textures\\" + std::string(200, 'x') + std::to_string(i));
        repeated.push_back("Textures\\Same.dds");
    }
    const struct {
        const char* what;
        const std::vector<std::string>& names;
    } sets[] = {{"ordinary", ordinary},
                {"crowding a fixed hash", crowded},
                {"long common start", longCommonStart},
                {"one name repeated", repeated}};
    double logN = 0;
    for (std::size_t n = kCount; n > 1; n /= 2) ++logN;
    for (const auto& set : sets) {
        SCOPED_TRACE(set.what);
        BsaFiles files;
        for (const std::string& name : set.names) files.push_back({name, "x"});
        const Bytes bytes = test::MakeBsa(files, test::BsaOrder::AsGiven);
        std::string problem;
        const auto index = Parse(bytes, problem);
        ASSERT_TRUE(index.has_value()) << problem;
        ASSERT_FALSE(index->FindsByArchiveHash());
        EXPECT_LE(static_cast<double>(index->IndexComparisons()), 4 * kCount * logN);
        // Every name is still found, the later of a name held twice.
        for (std::size_t i = 0; i < set.names.size(); i += 97) {
            const auto entry = index->Find(set.names[i]);
            ASSERT_TRUE(entry.has_value()) << set.names[i];
            EXPECT_EQ(entry->name, set.names[i]);
        }
        if (set.names.front() == set.names.back()) {
            EXPECT_EQ(index->Find(set.names.front())->offset, index->Entries().back().offset);
        }
    }
}

TEST(BsaArchiveTest, DamagedArchivesAreRefusedWithTheReason) {
    const Bytes good = test::MakeBsa({{"textures\\a.dds", "aaaa"}, {"textures\\b.dds", "bb"}});
    // Two entries: sizes and offsets at 12, name offsets at 28, names at 36.
    const struct {
        const char* what;
        void (*damage)(Bytes&);
        const char* problem;
    } cases[] = {
        {"empty file", [](Bytes& b) { b.clear(); }, "shorter than an archive header"},
        {"other version", [](Bytes& b) { b[1] = 2; }, "not a Morrowind archive"},
        {"absurd count", [](Bytes& b) { Put32(b, 8, 0xffffffffu); }, "its file count does not fit its table"},
        {"table past the end", [](Bytes& b) { Put32(b, 4, 0x7fffffffu); },
         "its table runs past the end of the file"},
        {"truncated data", [](Bytes& b) { b.pop_back(); }, "an entry lies past the end of the file"},
        {"size past the end", [](Bytes& b) { Put32(b, 20, 0xffffffffu); },
         "an entry lies past the end of the file"},
        {"offset past the end", [](Bytes& b) { Put32(b, 24, 0xfffffff0u); },
         "an entry lies past the end of the file"},
        {"name offset outside", [](Bytes& b) { Put32(b, 32, 1000); },
         "a name lies outside its name table or has no end"},
        {"unterminated name", [](Bytes& b) { b[36 + 14 + 1 + 14] = 'x'; },
         "a name lies outside its name table or has no end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = good;
        c.damage(bytes);
        std::string problem;
        EXPECT_FALSE(Parse(bytes, problem).has_value());
        EXPECT_EQ(problem, c.problem);
    }
    // An entry whose offset and size add up past 4 GiB lies inside an archive that
    // large, and past the end of any smaller one.
    Bytes far = good;
    Put32(far, 20, 0xfffffff0u);
    Put32(far, 24, 0x20u);
    for (const std::uint64_t size :
         {std::uint64_t{far.size()}, std::uint64_t{0xffffffffu}, std::uint64_t{6} << 30}) {
        std::string problem;
        EXPECT_EQ(BsaIndex::Parse(far.data(), far.size(), size, problem).has_value(), size > 0x100000000u)
            << size;
    }
    // Every cut of a sound archive is refused rather than read past its end.
    for (std::size_t size = 0; size < good.size(); ++size) {
        const Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
        std::string problem;
        EXPECT_FALSE(Parse(cut, problem).has_value()) << size;
    }
}

TEST(BsaArchiveTest, IndexIsReadAgainOnlyWhenTheFileChanges) {
    test::TempDir dir;
    const auto path = dir.Path() / "a.bsa";
    test::WriteBytes(path, test::MakeBsa({{"textures\\a.dds", "one"}}));
    // A time in whole seconds, which every file system and its clients keep exactly.
    const auto time = std::chrono::floor<std::chrono::seconds>(std::filesystem::last_write_time(path)) -
                      std::chrono::hours(1);
    std::filesystem::last_write_time(path, time);
    BsaArchive archive(dir.File("a.bsa"));
    std::string problem;
    ASSERT_TRUE(archive.Refresh(problem));

    // Same size and time: the index stands, even over bytes it would refuse.
    Bytes garbage = test::ReadBytes(path);
    std::fill(garbage.begin(), garbage.begin() + 12, 0);
    test::WriteBytes(path, garbage);
    std::filesystem::last_write_time(path, time);
    EXPECT_TRUE(archive.Refresh(problem));
    EXPECT_TRUE(archive.Find("textures\\a.dds").has_value());

    // Changed: read again, and left out with its reason while damaged.
    std::filesystem::last_write_time(path, time + std::chrono::seconds(5));
    EXPECT_FALSE(archive.Refresh(problem));
    EXPECT_EQ(problem, "not a Morrowind archive");
    EXPECT_FALSE(archive.Find("textures\\a.dds").has_value());
    EXPECT_FALSE(archive.Refresh(problem));
    EXPECT_EQ(problem, "") << "the reason is given once per change";

    test::WriteBytes(path, test::MakeBsa({{"textures\\b.dds", "two"}}));
    EXPECT_TRUE(archive.Refresh(problem));
    EXPECT_TRUE(archive.Find("textures\\b.dds").has_value());
    EXPECT_FALSE(archive.Find("textures\\a.dds").has_value());
}

}  // namespace
}  // namespace velmora
