/*
 * Checks the helpers that carry names between the game, the user and the output: conversion
 * between Windows-1252 and UTF-8, escaping for JSON and tab-separated text, splitting "old=new"
 * pairs and joining paths. Most tests run a table of cases, and they share no state.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "cli/Arguments.h"
#include "cli/MeshPaths.h"
#include "cli/Text.h"

namespace velmora::cli {
namespace {

TEST(CliText, EveryByteOfAGameNameComesBackFromItsUtf8) {
    std::string all;
    // The zero byte and the bytes undefined in the code page are included, so no name can change
    // on the way out and back.
    for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
    EXPECT_EQ(Utf8ToGameText(GameTextToUtf8(all)), all);
}

TEST(CliText, ConvertsWindows1252ToUtf8) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"textures\\rf\\flin_cards.tga", "textures\\rf\\flin_cards.tga"},
        {"caf\xE9", "caf\u00e9"},
        {"\x80\x8A\x9F", "\u20ac\u0160\u0178"},
        {"\x81\x8D\x8F\x90\x9D", "\u0081\u008d\u008f\u0090\u009d"},  // undefined in the code page
        {"\xA0\xFF", "\u00a0\u00ff"},
    };
    for (const auto& [game, utf8] : cases) {
        EXPECT_EQ(GameTextToUtf8(game), utf8);
        EXPECT_EQ(Utf8ToGameText(utf8), game);
    }
}

TEST(CliText, RefusesTextTheGameCannotHold) {
    // The first four are not valid UTF-8: a stray byte, a cut-off sequence, an overlong form and a
    // surrogate. The others are valid but have no byte; U+0080 is refused because byte 0x80 is the
    // euro sign.
    for (const std::string text :
         {"\xFF", "ab\xC3", "\xC0\xAF", "\xED\xA0\x80", "\u0100", "\u0080", "\U0001F600"}) {
        EXPECT_EQ(Utf8ToGameText(text), std::nullopt) << text;
    }
}

TEST(CliText, EscapesJsonStrings) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "\"\""},
        {"a\\b\"c", "\"a\\\\b\\\"c\""},
        {"\t\n\r\b\f", "\"\\t\\n\\r\\b\\f\""},
        {std::string("\x01\x1F\x7F", 3), "\"\\u0001\\u001f\\u007f\""},
        {std::string("\0", 1), "\"\\u0000\""},
        {"caf\u00e9\u20ac", "\"caf\u00e9\u20ac\""},
        {"bad\xE9!", "\"bad\ufffd!\""},  // not UTF-8: replaced, never passed through
    };
    for (const auto& [text, json] : cases) EXPECT_EQ(JsonString(text), json);
}

TEST(CliText, KeepsEachRowOfTabSeparatedTextOneRow) {
    // Control characters become visible symbols, while the backslash stays as it is, so Windows
    // paths remain readable.
    EXPECT_EQ(TsvField("a\tb\r\nc\x7F\\d"), "a\u2409b\u240d\u240ac\u2421\\d");
}

TEST(CliArguments, SplitsAPairWhereBothNamesHaveTheSameLength) {
    struct Case {
        std::string text, oldName, newName;
    };
    // In the second case, the "=" at index 7 has seven characters on each side, so it splits the
    // pair, although an earlier "=" stands at index 1.
    const std::vector<Case> cases = {
        {"a.dds=b.dds", "a.dds", "b.dds"},
        {"a=b.dds=c=d.dds", "a=b.dds", "c=d.dds"},  // "=" inside the names
        {"abc=de", "abc", "de"},                    // lengths differ: the first "=" splits
        {"=", "", ""},
    };
    for (const Case& c : cases) {
        std::string oldName, newName;
        ASSERT_TRUE(SplitPair(c.text, oldName, newName)) << c.text;
        EXPECT_EQ(oldName, c.oldName);
        EXPECT_EQ(newName, c.newName);
    }
    std::string oldName, newName;
    EXPECT_FALSE(SplitPair("no-equals", oldName, newName));
}

TEST(CliPaths, JoinsAFolderAndARelativePathAsTheUserWroteTheFolder) {
    // Backslashes are used only when the folder has them and no "/"; the relative part is then
    // converted too. A separator at the folder's end is not doubled.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"mods", "rf/a.nif", "mods/rf/a.nif"},
        {"mods/", "rf/a.nif", "mods/rf/a.nif"},
        {"C:\\Mods", "rf/a.nif", "C:\\Mods\\rf\\a.nif"},
        {"C:\\", "rf/a.nif", "C:\\rf\\a.nif"},
        {"mixed\\x/y", "rf/a.nif", "mixed\\x/y/rf/a.nif"},
        {"", "a.nif", "a.nif"},
    };
    for (const auto& [folder, relative, joined] : cases) EXPECT_EQ(JoinPath(folder, relative), joined);
}

}  // namespace
}  // namespace velmora::cli
