/*
 * Checks what ParseProgramArguments makes of a command line: an action, a mesh path and a text to
 * show. Both tests run a table of argument lists through the parser, and SCOPED_TRACE names the
 * row that fails. The first table holds the lines that start the program, the second those that
 * end in a message and must leave the mesh empty.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/ProgramArguments.h"

namespace velmora {
namespace {

using Action = ProgramArguments::Action;

TEST(ProgramArguments, TakesOneMeshAsAnAbsolutePath) {
    const std::string here = std::filesystem::current_path().string();
    // No argument at all is a valid start without a mesh. After "--" a leading dash belongs to the
    // file name, so "-dash.nif" becomes a path instead of an unknown option.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, ""},
        {{"/games/meshes/a.nif"}, "/games/meshes/a.nif"},
        {{"x/b.NIF"}, here + "/x/b.NIF"},
        {{"--", "-dash.nif"}, here + "/-dash.nif"},
        // A Windows drive or network path is complete as it stands: the Wine
        // prefix maps it, the current folder has no part in it.
        {{"D:\\Games\\Morrowind\\Data Files\\Meshes\\a.nif"},
         "D:\\Games\\Morrowind\\Data Files\\Meshes\\a.nif"},
        {{"d:/mods/a.nif"}, "d:/mods/a.nif"},
        {{"\\\\server\\share\\a.nif"}, "\\\\server\\share\\a.nif"},
        {{"\\games\\a.nif"}, "\\games\\a.nif"},
    };
    for (const auto& [args, mesh] : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const ProgramArguments parsed = ParseProgramArguments(args);
        EXPECT_EQ(parsed.action, Action::Run);
        EXPECT_EQ(parsed.mesh, mesh);
    }
}

TEST(ProgramArguments, AnswersHelpAndVersionAndRefusesTheRest) {
    // A help flag wins even after a mesh. An empty argument is refused, unlike an absent one, and
    // so is a second mesh.
    const std::vector<std::pair<std::vector<std::string>, Action>> cases = {
        {{"--help"}, Action::ShowHelp},
        {{"a.nif", "-h"}, Action::ShowHelp},
        {{"--version"}, Action::ShowVersion},
        {{"--bogus"}, Action::Refuse},
        {{"-platform", "offscreen"}, Action::Refuse},
        {{"a.nif", "b.nif"}, Action::Refuse},
        {{""}, Action::Refuse},
    };
    for (const auto& [args, action] : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const ProgramArguments parsed = ParseProgramArguments(args);
        EXPECT_EQ(parsed.action, action);
        EXPECT_EQ(parsed.mesh, "");
        if (action == Action::Refuse) {
            EXPECT_NE(parsed.text.find("Try 'velmora --help'."), std::string::npos);
        }
    }
    // The version first, then who holds the copyright and under which licence the
    // program may be passed on.
    EXPECT_EQ(ParseProgramArguments({"--version"}).text,
              "velmora " VELMORA_VERSION
              "\n"
              "Copyright (c) 2026 Velmora developers\n"
              "MIT License: free to use, copy, change and pass on (see the file LICENSE)\n");
    // Searching backwards from position 0 can only match at the very start, so the result 0 means
    // the text begins with the usage line.
    EXPECT_EQ(ParseProgramArguments({"-h"}).text.rfind("Usage: velmora [MESH]\n", 0), 0u);
}

}  // namespace
}  // namespace velmora
