#include <gtest/gtest.h>

#include "core/TextureList.h"

namespace velmora {
namespace {

TextureList ListOf(std::initializer_list<std::string> names) {
    std::vector<TTextureRef> refs;
    std::int32_t offset = 10;
    for (const auto& name : names) refs.push_back({name, offset += 100});
    TextureList list;
    BuildTextureEntries(list, refs);
    return list;
}

TEST(SharedNameTest, CountsTheRecordsThatNameATexture) {
    const TextureList list = ListOf({"tx_a.dds", "tx_b.dds", "tx_a.dds", "TX_A.dds", "tx_a.dds"});
    EXPECT_EQ(RecordsNamed(list, "tx_a.dds"), 3u);  // letter case tells names apart
    EXPECT_EQ(RecordsNamed(list, "tx_b.dds"), 1u);
    EXPECT_EQ(RecordsNamed(list, "tx_c.dds"), 0u);
}

TEST(SharedNameTest, RenamingTogetherReachesEveryRecordOfTheNameAndNoOther) {
    TextureList list = ListOf({"tx_a.dds", "tx_b.dds", "tx_a.dds", "TX_A.dds", "tx_a.dds"});
    // One record renamed on its own before: it takes the new name too.
    list.SetSelected(4);
    RenameTexture(list, "tx_q.dds");
    list.SetSelected(2);
    EXPECT_EQ(RenameTextureTogether(list, "tx_z.dds"), (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(list.Selected(), 2);
    for (const std::size_t i : {0u, 2u, 4u}) {
        EXPECT_EQ(list[i].Name, "tx_z.dds");
        EXPECT_EQ(list[i].State, tsRenamed);
    }
    EXPECT_EQ(list[1].State, tsUnchanged);
    EXPECT_EQ(list[3].State, tsUnchanged);

    // A wrong length is taken by all of them, with the indicator for the selected one.
    RenameTextureTogether(list, "tx_zz.dds");
    EXPECT_EQ(list.LengthIndicator(), "-1");
    EXPECT_EQ(list[0].State, tsBadLength);
    EXPECT_EQ(list[4].State, tsBadLength);
}

TEST(SharedNameTest, RenamingTogetherWithTheSelectedEntrysOwnNameKeepsItWhole) {
    TextureList list = ListOf({"tx_a.dds", "tx_a.dds"});
    list.SetSelected(1);
    RenameTexture(list, "tx_k.dds");
    // The text views the name that the renaming replaces.
    RenameTextureTogether(list, list[1].Name);
    EXPECT_EQ(list[0].Name, "tx_k.dds");
    EXPECT_EQ(list[1].Name, "tx_k.dds");
}

TEST(SharedNameTest, WithoutSelectionNothingIsRenamed) {
    TextureList list = ListOf({"tx_a.dds", "tx_a.dds"});
    EXPECT_TRUE(RenameTextureTogether(list, "tx_b.dds").empty());
    EXPECT_EQ(list[0].State, tsUnchanged);
    EXPECT_EQ(list.LengthIndicator(), "OK");
}

}  // namespace
}  // namespace velmora
