/*
 * Runs the command line tool as a user would and compares its exit status, output and error text
 * with exact expectations. The list tests draw on two kinds of mesh: stored folders, checked
 * against records known beforehand, and small meshes built in a temporary folder, whose offsets
 * can be worked out by hand. The argument tests need no mesh, as they end in a refusal, a help
 * text or the version. Status 0 stands for success, 1 for a mesh that could not be read and 2 for
 * a refused command line.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "cli/MeshFixture.h"
#include "cli/RunCli.h"
#include "cli/Text.h"
#include "support/KnownRecords.h"
#include "support/TempDir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::CliResult;
using test::DataFile;
using test::MeshWithTextures;
using test::RunCli;
using test::TempDir;
using test::WriteBytes;

// What list prints for the meshes of a flat folder, from the records a plain
// byte search found in them once.
std::string ExpectedRows(const std::string& folder) {
    // Directory iteration has no defined order, so the names are gathered and sorted first; the
    // caller compares the whole output as one string, which makes the row order count.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // The size check comes first because size() - 4 would wrap round for a shorter name and
        // make substr throw. Only lower-case ".nif" matches.
        if (entry.is_regular_file() && name.size() > 4 && name.substr(name.size() - 4) == ".nif")
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    std::string rows = "mesh\toffset\tname\n";
    for (const std::string& name : names) {
        for (const test::KnownRecord& record : test::KnownRecordsOf(name)) {
            rows += folder + "/" + name + "\t" + std::to_string(record.offset) + "\t" +
                    cli::GameTextToUtf8(record.name) + "\n";
        }
    }
    return rows;
}

bool InCi() {
    // getenv returns null for an unset variable, and a std::string must not be built from null.
    // Values other than exactly "true", such as "1", do not count.
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

TEST(CliList, FindsEveryRecordOfTheCorpusMeshesThatAPlainByteSearchFinds) {
    std::vector<std::string> folders = {DataFile("").string()};
    const bool corpus = fs::is_directory(VELMORA_CORPUS_DIR);
    if (corpus) folders.push_back(VELMORA_CORPUS_DIR);
    // Taken by value because trailing slashes are cut off in place. ExpectedRows adds its own "/"
    // between folder and name, so "data/" has to become "data" for the rows to agree; a lone "/"
    // is kept.
    for (std::string folder : folders) {
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        SCOPED_TRACE(folder);
        const CliResult result = RunCli({"list", folder});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, ExpectedRows(folder));
    }
    // The list holds no mesh the corpus lost.
    if (corpus) {
        // The known records have one entry per mesh file, so a mesh added or removed without
        // rerunning the script makes the two counts differ.
        std::size_t meshes = 0;
        for (const auto& entry : fs::directory_iterator(VELMORA_CORPUS_DIR))
            meshes += entry.path().extension() == ".nif";
        EXPECT_EQ(test::KnownTextureRecords().size(), meshes) << "rerun tests/tools/texture-records.py";
    } else if (InCi()) {
        // On CI a missing corpus is a failure, elsewhere only a skip; the data folder has already
        // been compared by then.
        FAIL() << "corpus not found at " << VELMORA_CORPUS_DIR;
    } else {
        GTEST_SKIP() << "corpus not found at " << VELMORA_CORPUS_DIR;
    }
}

TEST(CliList, ShowsNamesAsTheWindowsDoInTextAndJson) {
    TempDir dir;
    // Windows-1252 letters, a byte the code page leaves undefined, JSON's special
    // characters and control characters that would break a row.
    WriteBytes(dir.Path() / "m.nif", MeshWithTextures({"tx_caf\xE9\x80.dds", "a\"b\\c\x81", "x\ty\nz", ""}));
    const std::string mesh = dir.File("m.nif");

    const CliResult text = RunCli({"list", mesh});
    EXPECT_EQ(text.status, 0);
    // A record takes 36 bytes before its name, then the name and 7 filler bytes. The first name
    // has 12 bytes, so the second record starts at 40 + 36 + 12 + 7 = 95, the third at 95 + 36 + 6
    // + 7 = 144 and the last at 144 + 36 + 5 + 7 = 192. Tab and line feed become their visible
    // symbols, which keeps one record to one row of three columns.
    EXPECT_EQ(text.out, "mesh\toffset\tname\n" + mesh + "\t40\ttx_caf\u00e9\u20ac.dds\n" + mesh +
                            "\t95\ta\"b\\c\u0081\n" + mesh + "\t144\tx\u2409y\u240az\n" + mesh + "\t192\t\n");

    const CliResult json = RunCli({"list", "--json", mesh});
    EXPECT_EQ(json.status, 0);
    // JSON can escape tab and line feed, so here they stay the real characters instead of turning
    // into symbols. The undefined byte 0x81 comes out as U+0081 in both forms.
    EXPECT_EQ(json.out,
              "[\n  {\"mesh\": \"" + mesh + "\", \"offset\": 40, \"name\": \"tx_caf\u00e9\u20ac.dds\"},\n" +
                  "  {\"mesh\": \"" + mesh + "\", \"offset\": 95, \"name\": \"a\\\"b\\\\c\u0081\"},\n" +
                  "  {\"mesh\": \"" + mesh + "\", \"offset\": 144, \"name\": \"x\\ty\\nz\"},\n" +
                  "  {\"mesh\": \"" + mesh + "\", \"offset\": 192, \"name\": \"\"}\n]\n");
}

TEST(CliList, SearchesFoldersForMeshesInAnyLetterCaseInNameOrder) {
    TempDir dir;
    fs::create_directories(dir.Path() / "mod" / "a" / "deep");
    WriteBytes(dir.Path() / "mod" / "b.NIF", MeshWithTextures({"b.dds"}));
    WriteBytes(dir.Path() / "mod" / "a.nif", MeshWithTextures({"a.dds"}));
    WriteBytes(dir.Path() / "mod" / "a" / "deep" / "c.Nif", MeshWithTextures({"c.dds"}));
    // This file and the next hold a proper texture record, so only their names can keep them out
    // of the result.
    WriteBytes(dir.Path() / "mod" / "a" / "notes.txt", MeshWithTextures({"no.dds"}));
    WriteBytes(dir.Path() / "mod" / "a" / "c.nif.bak", MeshWithTextures({"no.dds"}));
    WriteBytes(dir.Path() / "other.bin", MeshWithTextures({"named.dds"}));

    // A folder given with a trailing separator, and a file named directly whatever its extension.
    const CliResult result = RunCli({"list", "mod/", "other.bin"}, {}, dir.Path().string());
    EXPECT_EQ(result.status, 0) << result.err;
    // Names are ordered folder by folder: "a" comes before "a.nif", so the contents of mod/a come
    // first. Sorting whole paths as strings would put mod/a.nif first, since '.' sorts before '/'.
    EXPECT_EQ(result.out,
              "mesh\toffset\tname\n"
              "mod/a/deep/c.Nif\t40\tc.dds\n"
              "mod/a.nif\t40\ta.dds\n"
              "mod/b.NIF\t40\tb.dds\n"
              "other.bin\t40\tnamed.dds\n");

    // A folder written with backslashes gets backslashes between its parts.
    const CliResult windowsStyle = RunCli({"list", "mod\\a"}, {}, dir.Path().string());
    EXPECT_EQ(windowsStyle.out, "mesh\toffset\tname\nmod\\a\\deep\\c.Nif\t40\tc.dds\n");
}

TEST(CliList, ReportsAMeshThatCannotBeReadAndListsTheOthers) {
    TempDir dir;
    WriteBytes(dir.Path() / "one.nif", MeshWithTextures({"one.dds"}));
    WriteBytes(dir.Path() / "two.nif", MeshWithTextures({"two.dds"}));

    const CliResult result = RunCli({"list", "one.nif", "missing.nif", "two.nif"}, {}, dir.Path().string());
    // One unreadable mesh sets the status to 1, but the mesh after it is still listed.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "mesh\toffset\tname\none.nif\t40\tone.dds\ntwo.nif\t40\ttwo.dds\n");
    EXPECT_EQ(result.err, "velmora-cli: missing.nif: File not found.\n");

    const CliResult empty = RunCli({"list", "--json", dir.Path().string() + "/nothing-here"});
    EXPECT_EQ(empty.status, 1);
    // With nothing to list the output is still a complete JSON array, so a program reading it need
    // not treat the failure specially.
    EXPECT_EQ(empty.out, "[]\n");
}

TEST(CliArguments, RefusesABadCommandLineAndWritesNothing) {
    // Each entry breaks one rule, for instance no command, an unknown option, a pair without "=",
    // a missing or repeated --to, or an option without its value.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frob"},
        {"list"},
        {"list", "--bogus", "x.nif"},
        {"help", "frob"},
        {"rename", "--set", "a=b", "x.nif"},
        {"rename", "--to", "out", "x.nif"},
        {"rename", "--set", "ab", "--to", "out", "x.nif"},
        {"rename", "--set", "a=b", "--to", "out"},
        {"rename", "--set", "a=b", "--to", "out", "--to", "other", "x.nif"},
        {"rename", "--set"},
        {"--version", "list"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const CliResult result = RunCli(args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        // Only the fixed beginning of the hint is matched, as the rest may differ from command to
        // command.
        EXPECT_NE(result.err.find("Try 'velmora-cli "), std::string::npos) << result.err;
    }
}

TEST(CliArguments, ShowsTheHelpOfEachCommandAndTheVersion) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--help"}, "Usage: velmora-cli COMMAND"},
        {{"help"}, "Usage: velmora-cli COMMAND"},
        {{"list", "--help"}, "Usage: velmora-cli list"},
        {{"list", "x.nif", "-h"}, "Usage: velmora-cli list"},
        {{"help", "list"}, "Usage: velmora-cli list"},
        {{"rename", "--help"}, "Usage: velmora-cli rename"},
        {{"help", "rename"}, "Usage: velmora-cli rename"},
        {{"--version"},
         "velmora-cli " VELMORA_VERSION "\nCopyright (c) 2026 Velmora developers\n"
         "MIT License: free to use, copy, change and pass on (see the file LICENSE)\n"},
    };
    for (const auto& [args, start] : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const CliResult result = RunCli(args);
        EXPECT_EQ(result.status, 0);
        // Only the beginning is compared, so the help can grow below its usage line. If the output
        // is shorter than expected, substr returns what there is and the comparison fails without
        // an exception.
        EXPECT_EQ(result.out.substr(0, start.size()), start);
        EXPECT_EQ(result.err, "");
    }
}

}  // namespace
}  // namespace velmora
