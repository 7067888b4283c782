/*
 * Builds throwaway game installs, runs the command-line program on a mesh, and checks where it
 * says the game finds each texture. MakeInstall lays out loose textures and two archives; a test
 * then makes them reachable through a registry key or an openmw.cfg. ExpectedRows turns the output
 * of a plain list into the output expected with --resolve. It relies on kNames and its own array
 * of places having the same order, so a name added to one needs its place at the same index in the
 * other. Later tests use the same lookup through rename, and through check with no game to be
 * found.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/MeshFixture.h"
#include "cli/RunCli.h"
#include "support/BsaFixture.h"
#include "support/FakeWinePrefix.h"
#include "support/TempDir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::CliResult;
using test::RunCli;

// Each way a mesh names a texture, and where the game finds it.
const std::vector<std::string> kNames = {
    "tx_loose.tga",          // Textures\tx_loose.dds, the ".dds" stand-in
    "tx_tga.tga",            // Textures\tx_tga.tga, as named
    "sub\\tx_sub.tga",       // Textures\sub\tx_sub.tga
    "Textures\\tx_pre.tga",  // Textures\tx_pre.dds: "textures\" is not doubled
    "tx_mw.tga",             // Morrowind.bsa
    "tx_both.tga",           // in both archives: Tribunal.bsa, named later, wins
    "other\\tx_mw.tga",      // nowhere as named: the bare name in Textures, in Morrowind.bsa
    "tx_shadow.tga",         // a loose ".tga" loses to an archived ".dds"
    "tx_none.tga",           // nowhere
};

// A made-up install: loose textures in Data Files and two archives made by bsatool.
void MakeInstall(const fs::path& install, const fs::path& scratch) {
    const fs::path textures = install / "Data Files" / "Textures";
    fs::create_directories(textures / "sub");
    // The contents are short markers, not images. The rename test reads one such marker back to
    // prove which texture was copied.
    test::WriteText(textures / "tx_loose.dds", "a");
    test::WriteText(textures / "tx_tga.tga", "b");
    test::WriteText(textures / "sub" / "tx_sub.tga", "c");
    test::WriteText(textures / "tx_pre.dds", "d");
    test::WriteText(textures / "tx_shadow.tga", "e");
    // A failed ASSERT_TRUE returns from this function alone, which is why it returns void; the
    // calling test carries on with an incomplete install.
    ASSERT_TRUE(test::MakeBsaWithBsatool(install / "Data Files" / "Morrowind.bsa", scratch / "mw",
                                         {{"textures\\tx_mw.dds", "mw"},
                                          {"textures\\tx_both.dds", "mw both"},
                                          {"textures\\tx_shadow.dds", "mw shadow"}}))
        << "bsatool (Debian package openmw-cs) is needed";
    ASSERT_TRUE(test::MakeBsaWithBsatool(install / "Data Files" / "Tribunal.bsa", scratch / "tb",
                                         {{"textures\\tx_both.dds", "tb both"}}));
}

// The rows of the plain list, each with where the game finds its texture, data
// being the game's data folder and separator the one it is shown with: a Windows
// path as the program composes it, a POSIX one as POSIX writes it.
std::string ExpectedRows(const std::string& listed, const std::string& data, const std::string& separator) {
    const std::string textures = data + separator + "Textures" + separator;
    // One place for each name in kNames, in the same order. The seventh repeats the fifth because
    // "other\tx_mw.tga" falls back to its bare name, and the empty last one leaves the field blank
    // for "tx_none.tga". After the "|" stands the entry's name inside the archive, which keeps its
    // backslashes whatever the separator is.
    const std::string found[] = {
        textures + "tx_loose.dds",
        textures + "tx_tga.tga",
        textures + "sub" + separator + "tx_sub.tga",
        textures + "tx_pre.dds",
        data + separator + "Morrowind.bsa|textures\\tx_mw.dds",
        data + separator + "Tribunal.bsa|textures\\tx_both.dds",
        data + separator + "Morrowind.bsa|textures\\tx_mw.dds",
        data + separator + "Morrowind.bsa|textures\\tx_shadow.dds",
        "",
    };
    std::string rows = "mesh\toffset\tname\tfound\n";
    // Skips the plain list's own header, since the resolved list has one more column. With no
    // newline at all, npos + 1 wraps to 0 and reading starts at the beginning.
    std::size_t start = listed.find('\n') + 1;
    for (const std::string& where : found) {
        // Takes the row without its newline, so that the tab and the place can follow it. If the
        // list has too few rows, the end becomes npos, an empty row is added and the start wraps
        // to 0; the result then differs in the comparison instead of throwing.
        const std::size_t end = listed.find('\n', start);
        rows += listed.substr(start, end - start) + "\t" + where + "\n";
        start = end + 1;
    }
    return rows;
}

TEST(CliResolve, NamesWhatMorrowindLoadsThroughItsRegistryKeyAndIni) {
    test::FakeWinePrefix wine;
    // The key holds the Windows path, while the files go to the matching folder under drive C of
    // the prefix. The two must name the same place.
    wine.WriteGameKey("C:\\Games\\Morrowind");
    const fs::path install = wine.Drive('c') / "Games" / "Morrowind";
    MakeInstall(install, wine.Root() / "scratch");
    // The ini names Tribunal.bsa alone, yet textures from Morrowind.bsa are expected too, and
    // Tribunal.bsa still wins for the texture that both hold.
    test::WriteText(install / "Morrowind.ini", "[General]\r\n[Archives]\r\nArchive 0=Tribunal.bsa\r\n");
    const fs::path work = wine.Root() / "work";
    fs::create_directories(work);
    // The mesh lies in a folder away from the install, so what is found comes from the game's data
    // and not from files beside the mesh.
    test::WriteBytes(work / "m.nif", test::MeshWithTextures(kNames));
    const std::string mesh = (work / "m.nif").string();

    // The plain list supplies the mesh and offset columns, so the test need not know the offsets
    // inside the mesh.
    const CliResult plain = RunCli({"list", mesh}, {}, work.string());
    const CliResult list = RunCli({"list", "--resolve", mesh}, {}, work.string());
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.err, "");
    EXPECT_EQ(list.out, ExpectedRows(plain.out, "C:\\Games\\Morrowind\\Data Files", "\\"));

    const CliResult json = RunCli({"list", "--json", "--resolve", mesh}, {}, work.string());
    // Four backslashes in the literal are two in the output, which is how JSON writes one in the
    // path. A texture from an archive has "archive" and "entry", where a loose one has "file".
    EXPECT_NE(json.out.find("\"name\": \"tx_both.tga\", \"found\": {\"archive\": "
                            "\"C:\\\\Games\\\\Morrowind\\\\Data Files\\\\Tribunal.bsa\", "
                            "\"entry\": \"textures\\\\tx_both.dds\"}}"),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"name\": \"tx_tga.tga\", \"found\": {\"file\": "
                            "\"C:\\\\Games\\\\Morrowind\\\\Data Files\\\\Textures\\\\tx_tga.tga\"}}"),
              std::string::npos);
    // A texture found nowhere is null here, where the tab-separated list leaves the field empty.
    EXPECT_NE(json.out.find("\"name\": \"tx_none.tga\", \"found\": null}"), std::string::npos);

    const CliResult check = RunCli({"check", mesh}, {}, work.string());
    EXPECT_EQ(check.status, 1);
    // Rows begin with the mesh's path, so rfind gives the start of the last one. That is the row
    // to expect because "tx_none.tga" is both the one missing texture and the last of kNames; a
    // name added after it would break this.
    EXPECT_EQ(check.out, "mesh\toffset\tname\n" + plain.out.substr(plain.out.rfind(mesh)));
    test::WriteText(install / "Data Files" / "Textures" / "TX_NONE.DDS", "now there");
    const CliResult clean = RunCli({"check", "--json", mesh}, {}, work.string());
    EXPECT_EQ(clean.status, 0) << clean.err;
    EXPECT_EQ(clean.out, "[]\n");
}

TEST(CliResolve, NamesWhatOpenMwLoadsThroughOpenMwCfg) {
    test::FakeWinePrefix wine;  // no game key in it
    const fs::path home = wine.Root() / "home";
    const fs::path install = wine.Root() / "games" / "Morrowind";
    MakeInstall(install, wine.Root() / "scratch");
    // Tribunal.bsa is read only because openmw.cfg names it.
    fs::create_directories(home / ".config" / "openmw");
    const std::string data = (install / "Data Files").string();
    // Tribunal.bsa stands after Morrowind.bsa, and that order makes it win for "tx_both.tga". The
    // data folder is a path of the host, which is why the rows below are expected with "/".
    test::WriteText(home / ".config" / "openmw" / "openmw.cfg",
                    "data=\"" + data + "\"\nfallback-archive=Morrowind.bsa\nfallback-archive=Tribunal.bsa\n");
    const fs::path work = wine.Root() / "work";
    fs::create_directories(work);
    test::WriteBytes(work / "m.nif", test::MeshWithTextures(kNames));
    const std::string mesh = (work / "m.nif").string();

    // The empty value makes RunCli remove XDG_CONFIG_HOME. If it stayed set, it could lead the
    // program away from the .config folder under this HOME.
    const std::map<std::string, std::string> env = {{"HOME", home.string()}, {"XDG_CONFIG_HOME", ""}};
    const CliResult plain = RunCli({"list", mesh}, env, work.string());
    const CliResult list = RunCli({"list", "--resolve", mesh}, env, work.string());
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out, ExpectedRows(plain.out, data, "/"));
    const CliResult json = RunCli({"list", "--json", "--resolve", mesh}, env, work.string());
    EXPECT_NE(json.out.find("\"found\": {\"file\": \"" + data + "/Textures/tx_tga.tga\"}"), std::string::npos)
        << json.out;
}

TEST(CliResolve, RenameTakesTheOriginalWhereTheGameFindsIt) {
    test::FakeWinePrefix wine;
    wine.WriteGameKey("C:\\Games\\Morrowind");
    const fs::path install = wine.Drive('c') / "Games" / "Morrowind";
    // No Morrowind.ini is written for this test, and the texture is still expected from
    // Morrowind.bsa.
    MakeInstall(install, wine.Root() / "scratch");
    const fs::path work = wine.Root() / "work";
    fs::create_directories(work);
    test::WriteBytes(work / "m.nif", test::MeshWithTextures({"tx_mw.tga"}));

    // The file names are relative, so they depend on RunCli starting the program in the work
    // folder.
    const CliResult rename =
        RunCli({"rename", "--set", "tx_mw.tga=tx_mX.tga", "--to", "out.nif", "m.nif"}, {}, work.string());
    EXPECT_EQ(rename.status, 0) << rename.err;
    // The archived ".dds" stand-in, byte for byte under the new name with ".dds".
    EXPECT_EQ(test::ReadText(install / "Data Files" / "Textures" / "tx_mX.dds"), "mw");
    // The log takes its name from the output mesh: "out.nif" gives "out.LOG" beside it.
    const std::string script = test::ReadText(work / "out.LOG");
    // The log writes the archive as if it were a folder, with a backslash before the entry instead
    // of the "|" of the list.
    EXPECT_NE(
        script.find(
            "REM texture copied \"C:\\Games\\Morrowind\\Data Files\\Morrowind.bsa\\textures\\tx_mw.dds\" -) "
            "\"C:\\Games\\Morrowind\\Data Files\\Textures\\tx_mX.dds\""),
        std::string::npos)
        << script;
}

TEST(CliResolve, WithoutAGameSaysSoOnceAndNamesThePlacesLookedAt) {
    test::FakeWinePrefix wine;  // no game key in it
    const fs::path home = wine.Root() / "home";
    fs::create_directories(home);
    const fs::path work = wine.Root() / "work";
    fs::create_directories(work);
    test::WriteBytes(work / "m.nif", test::MeshWithTextures({"tx_a.tga"}));
    const std::map<std::string, std::string> env = {{"HOME", home.string()}};

    const CliResult check = RunCli({"check", "m.nif"}, env, work.string());
    if (check.err.find("No game found") == std::string::npos && check.status == 0)
        GTEST_SKIP() << "this machine has a game installed system-wide";
    EXPECT_EQ(check.status, 1) << "the texture is found nowhere";
    const std::string places =
        "velmora-cli: Looked at: the registry key "
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Bethesda Softworks\\Morrowind in " +
        (wine.Prefix() / "system.reg").string() + "; ";
    // Position 0 means that nothing is written to the error output before this message.
    EXPECT_EQ(check.err.find("velmora-cli: No game found"), 0u) << check.err;
    EXPECT_NE(check.err.find(places), std::string::npos) << check.err;
    EXPECT_NE(check.err.find("/etc/openmw/openmw.cfg"), std::string::npos) << check.err;
    // The message must also name the user's own openmw.cfg and, next, the one that a Flatpak
    // install keeps under HOME.
    EXPECT_NE(check.err.find((wine.ConfigHome() / "openmw" / "openmw.cfg").string()), std::string::npos);
    EXPECT_NE(
        check.err.find(
            (home / ".var" / "app" / "org.openmw.OpenMW" / "config" / "openmw" / "openmw.cfg").string()),
        std::string::npos);
    // Equal first and last positions mean a single occurrence. Both would also be equal if the
    // text were absent, which the check for position 0 above rules out.
    EXPECT_EQ(check.err.find("No game found"), check.err.rfind("No game found")) << "said once";

    const CliResult plain = RunCli({"list", "m.nif"}, env, work.string());
    EXPECT_EQ(plain.err, "") << "a list that looks nothing up says nothing of the game";

    // With the game's data named in the user's openmw.cfg, nothing is said.
    const fs::path data = wine.Root() / "Data Files";
    fs::create_directories(data / "Textures");
    test::WriteText(data / "Morrowind.esm", "");
    test::WriteText(data / "Textures" / "tx_a.dds", "a");
    fs::create_directories(wine.ConfigHome() / "openmw");
    // The file goes to one of the places the message named, so the same command on the same mesh
    // now finds "tx_a.dds" for "tx_a.tga" and exits with 0.
    test::WriteText(wine.ConfigHome() / "openmw" / "openmw.cfg", "data=\"" + data.string() + "\"\n");
    const CliResult found = RunCli({"check", "m.nif"}, env, work.string());
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(found.err, "");
}

}  // namespace
}  // namespace velmora
