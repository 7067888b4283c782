/*
 * Checks a texture list from being built out of found records, through renames, to the queries
 * that pick out changed or wrongly sized entries. A rename acts on whichever entry is selected, so
 * the tests set the selection first and then read the entry's state and the length indicator. The
 * indicator belongs to the list and not to an entry, so it can describe an entry that is no longer
 * selected or no longer there. The later tests change or drop the source text and the list itself
 * to pin down who owns the bytes of a name.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/TextureList.h"

namespace velmora {
namespace {

// The offset grows before it is stored, so the records lie at 110, 210, 310 and so on, which lets
// tests tell entries of equal name apart. The refs only view the names passed in, and both are
// gone once the caller's statement ends, so the returned list must hold its own bytes.
TextureList ListOf(std::initializer_list<std::string> names) {
    std::vector<TTextureRef> refs;
    std::int32_t offset = 10;
    for (const auto& name : names) refs.push_back({name, offset += 100});
    TextureList list;
    BuildTextureEntries(list, refs);
    return list;
}

TEST(TextureListTest, BuiltEntriesAreUnchangedInFileOrderWithoutSelection) {
    TextureList list = ListOf({"b.dds", "a.tga", "b.dds"});
    // A selection that would still be in range for the two new entries shows that building resets
    // it, not that it merely fell off the end.
    list.SetSelected(1);
    BuildTextureEntries(list, {{"first.dds", 5}, {"second.tga", 90}});
    ASSERT_EQ(list.Count(), 2u);
    EXPECT_EQ(list.Selected(), TextureList::kNoSelection);
    EXPECT_EQ(list[0].Name, "first.dds");
    EXPECT_EQ(list[0].OrigName, "first.dds");
    EXPECT_EQ(list[0].RecordOffset, 5);
    EXPECT_EQ(list[0].State, tsUnchanged);
    EXPECT_EQ(list[1].RecordOffset, 90);
    EXPECT_EQ(list[1].State, tsUnchanged);
}

TEST(TextureListTest, RenameRuleGivesStateAndIndicator) {
    // The indicator is the found length minus the typed length, with its sign: 14 - 13 gives "+1",
    // 14 - 16 gives "-2", and equal lengths give "OK" whatever the text.
    struct Case {
        std::string orig;
        std::string typed;
        TTextureState state;
        std::string indicator;
    };
    // The names with a zero byte are given an explicit length; as plain literals both would end at
    // "a" and compare as unchanged.
    const Case cases[] = {
        {"tx_oak_lid.tga", "tx_oak_lid.tg", tsBadLength, "+1"},
        {"tx_oak_lid.tga", "tx_oak_lid.tga1", tsBadLength, "-1"},
        {"tx_oak_lid.tga", "tx_oak_lid.tgaxy", tsBadLength, "-2"},
        {"tx_oak_lid.tga", "TX_oak_lid.tga", tsRenamed, "OK"},
        {"tx_oak_lid.tga", "tx_oak_top.dds", tsRenamed, "OK"},
        {"tx_oak_lid.tga", "tx_oak_lid.tga", tsUnchanged, "OK"},
        {"tx_oak_lid.tga", "", tsBadLength, "+14"},
        {"", "", tsUnchanged, "OK"},
        {"", "abc", tsBadLength, "-3"},
        {std::string("a\0b", 3), std::string("a\0c", 3), tsRenamed, "OK"},
        {"\xE4\xF6.dds", "\xC4\xD6.dds", tsRenamed, "OK"},
    };
    for (const Case& c : cases) {
        // Each case needs a new list, because the indicator would carry over from the case before.
        TextureList list = ListOf({c.orig});
        list.SetSelected(0);
        RenameTexture(list, c.typed);
        EXPECT_EQ(list[0].Name, c.typed) << c.orig << " -> " << c.typed;
        EXPECT_EQ(list[0].State, c.state) << c.orig << " -> " << c.typed;
        EXPECT_EQ(list.LengthIndicator(), c.indicator) << c.orig << " -> " << c.typed;
    }
}

TEST(TextureListTest, RenameWithoutSelectionChangesNothing) {
    TextureList list = ListOf({"a.dds", "b.dds"});
    list.SetSelected(0);
    // Two bytes too long, so the "-2" expected at the end can only stem from this rename and not
    // from the ignored one, which would give "+2".
    RenameTexture(list, "a.ddsxx");
    list.SetSelected(TextureList::kNoSelection);
    RenameTexture(list, "zzz");
    EXPECT_EQ(list[0].Name, "a.ddsxx");
    EXPECT_EQ(list[1].Name, "b.dds");
    EXPECT_EQ(list.LengthIndicator(), "-2");
}

TEST(TextureListTest, IndicatorSurvivesRebuildAndDescribesTheLastRename) {
    TextureList list = ListOf({"abc.dds"});
    EXPECT_EQ(list.LengthIndicator(), "OK");
    list.SetSelected(0);
    RenameTexture(list, "ab");
    // The new entry has never been renamed, yet "+5" (7 - 2) from the old one stays.
    BuildTextureEntries(list, {{"x.dds", 1}});
    EXPECT_EQ(list.LengthIndicator(), "+5");
}

TEST(TextureListTest, OneBadEntryAnywhereBlocksUntilMended) {
    TextureList list = ListOf({"a.dds", "b.dds", "c.dds"});
    EXPECT_FALSE(HasBadLength(list));
    EXPECT_FALSE(HasBadLength(TextureList()));
    list.SetSelected(1);
    RenameTexture(list, "bb.dds");
    list.SetSelected(2);
    RenameTexture(list, "C.dds");
    EXPECT_TRUE(HasBadLength(list));  // the bad entry is not the selected one
    list.SetSelected(1);
    // Mending needs only the right length, not the found name: "B.dds" leaves the entry renamed,
    // and that doesn't block.
    RenameTexture(list, "B.dds");
    EXPECT_FALSE(HasBadLength(list));
}

TEST(TextureListTest, RenamedEntriesAreTheRenamedOnesInListOrder) {
    TextureList list = ListOf({"same.dds", "same.dds", "other.tga", "last.bmp"});
    // The renames run in the order 3, 1, 2, 0, so a result in order of renaming would differ from
    // one in list order.
    list.SetSelected(3);
    RenameTexture(list, "LAST.bmp");
    list.SetSelected(1);
    RenameTexture(list, "emas.dds");
    list.SetSelected(2);
    RenameTexture(list, "other.tg");  // bad, not treated
    list.SetSelected(0);
    RenameTexture(list, "same.dds");  // typed back, unchanged
    const auto renamed = RenamedEntries(list);
    ASSERT_EQ(renamed.size(), 2u);
    EXPECT_EQ(renamed[0].Name, "emas.dds");
    // Entries 0 and 1 were found under the same name; the offset proves that the second one was
    // returned.
    EXPECT_EQ(renamed[0].RecordOffset, list[1].RecordOffset);
    EXPECT_EQ(renamed[1].Name, "LAST.bmp");
    EXPECT_EQ(list[0].State, tsUnchanged);

    // Names of another length join them where a save allows such names.
    const auto changed = ChangedEntries(list);
    ASSERT_EQ(changed.size(), 3u);
    EXPECT_EQ(changed[0].Name, "emas.dds");
    EXPECT_EQ(changed[1].Name, "other.tg");
    EXPECT_EQ(changed[1].State, tsBadLength);
    EXPECT_EQ(changed[2].Name, "LAST.bmp");
}

TEST(TextureListTest, NamesKeepTheBytesFoundWhateverHappensToTheImageOrTheList) {
    // Records inside other records' names, as long external names give them, and
    // names from separate buffers listed out of address order.
    std::string image = "..first_name_runs_on..second..";
    const std::string other = "elsewhere.dds";
    const std::string_view bytes = image;
    // As byte ranges of the image, the first name covers 2 to 28 and encloses 8 to 22 and 20 to
    // 28, which overlap each other in "..". The last name is empty but still has to yield an
    // entry.
    const std::vector<TTextureRef> refs = {{bytes.substr(2, 26), 10}, {bytes.substr(8, 14), 20},
                                           {bytes.substr(20, 8), 30}, {other, 40},
                                           {bytes.substr(8, 4), 50},  {bytes.substr(4, 0), 60}};
    TextureList list;
    BuildTextureEntries(list, refs);
    // A save patches the image in place; the list keeps what it found.
    std::memset(image.data(), 'X', image.size());
    const std::string_view expected[] = {
        "first_name_runs_on..second", "name_runs_on..", "..second", "elsewhere.dds", "name", ""};
    ASSERT_EQ(list.Count(), std::size(expected));
    for (std::size_t i = 0; i < list.Count(); ++i) {
        EXPECT_EQ(list[i].OrigName, expected[i]) << i;
        EXPECT_EQ(list[i].Name, expected[i]) << i;
        EXPECT_EQ(list[i].State, tsUnchanged) << i;
    }

    // Entries handed on outlive the list and its next mesh.
    list.SetSelected(1);
    RenameTexture(list, "NAME_runs_on..");
    const std::vector<TTextureEntry> renamed = RenamedEntries(list);
    // Copies taken straight from the list must keep their names alive just as those from
    // RenamedEntries do.
    const std::vector<TTextureEntry> unchanged = {list[0], list[2]};
    BuildTextureEntries(list, {{"x.dds", 1}});
    list.Clear();
    ASSERT_EQ(renamed.size(), 1u);
    EXPECT_EQ(renamed[0].Name, "NAME_runs_on..");
    EXPECT_EQ(renamed[0].OrigName, "name_runs_on..");
    EXPECT_EQ(unchanged[0].OrigName, "first_name_runs_on..second");
    EXPECT_EQ(unchanged[1].Name, "..second");
}

TEST(TextureListTest, TypedNamesAreTheirOwnTextAndTheFoundNameTypedBackIsSharedAgain) {
    std::string typed = "b.dds";
    TextureList list = ListOf({"a.dds", "a.dds"});
    list.SetSelected(0);
    RenameTexture(list, typed);
    // Changing the caller's buffer after the rename would show through if the entry only viewed
    // it.
    typed[0] = 'Z';
    EXPECT_EQ(list[0].Name, "b.dds");
    EXPECT_EQ(list[0].State, tsRenamed);
    RenameTexture(list, "a.dds");
    EXPECT_EQ(list[0].State, tsUnchanged);
    // Comparing addresses, not text, shows that the entry went back to the found bytes and kept no
    // copy of the typed ones.
    EXPECT_EQ(list[0].Name.data(), list[0].OrigName.data());
}

}  // namespace
}  // namespace velmora
