/*
 * Runs the rename command against a made-up machine and checks what it leaves behind: the saved
 * meshes, the placed textures, the export script beside each mesh and the messages. The fixture
 * builds a Wine prefix with an installed game and a working folder, and the tests pass paths
 * relative to that folder or inside the prefix. Refusals and dry runs are checked by taking a
 * snapshot of the files before and after. Status 2 means the command was refused before writing,
 * and status 1 that some mesh or texture failed while the rest went ahead.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "cli/MeshFixture.h"
#include "cli/RunCli.h"
#include "core/MeshImage.h"
#include "support/BsaFixture.h"
#include "support/FakeWinePrefix.h"
#include "support/KnownRecords.h"
#include "support/TempDir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::CliResult;
using test::DataFile;
using test::FakeWinePrefix;
using test::ListFiles;
using test::ReadBytes;
using test::ReadText;
using test::RunCli;
using test::WriteBytes;
using test::WriteText;
using Bytes = std::vector<unsigned char>;

// Both names have 26 characters and differ only in the letter before ".tga", so the pair passes
// the equal-length rule and changes a single byte per record.
const std::string kOld = "textures\\rf\\flin_cards.tga";
const std::string kNew = "textures\\rf\\flin_cardz.tga";
const std::string kPair = kOld + "=" + kNew;
// Where the new name goes in the textures folder: "textures\" is not doubled.
const std::string kPlaced = "rf\\flin_cardz.tga";

// A modder's machine: the game installed at C:\Games\Morrowind in a Wine prefix,
// the texture the Flin meshes name in its textures folder, and the Flin meshes in
// a mod folder "mods" of the working folder.
class CliRename : public ::testing::Test {
  protected:
    // Drive c holds the game; drive d stays empty until a test uses it as the CD. The game key has
    // to be written before a command runs, as it tells where the game is installed.
    CliRename() : wine_("cd") {
        wine_.WriteGameKey("C:\\Games\\Morrowind");
        // The old name is looked up in full below the Textures folder, its own "textures\"
        // included, hence the doubled folder. The new name loses that prefix when it is placed,
        // which is why "rf" is also created directly below Textures.
        fs::create_directories(TexturesDir() / "textures" / "rf");
        WriteText(TexturesDir() / "textures" / "rf" / "flin_cards.tga", "the cards");
        // The folder where the game looks for the new name.
        fs::create_directories(TexturesDir() / "rf");
        fs::create_directories(Work() / "mods");
        for (const auto& entry : fs::directory_iterator(DataFile(""))) {
            const std::string name = entry.path().filename().string();
            // rfind with position 0 can match only at the start, so this asks whether the name
            // begins with the prefix. Files other than meshes are copied too if they have it.
            if (name.rfind("rfuzzo-tes3-mods__Flin_", 0) == 0)
                fs::copy_file(entry.path(), Work() / "mods" / name);
        }
    }

    fs::path Work() const { return wine_.Root() / "work"; }
    fs::path TexturesDir() const {
        return wine_.Drive('c') / "Games" / "Morrowind" / "Data Files" / "Textures";
    }
    // The command runs with Work() as its current folder, so relative arguments such as "mods" and
    // "out" are resolved there.
    CliResult Run(const std::vector<std::string>& args) const { return RunCli(args, {}, Work().string()); }

    // Every file of the machine's folders with its content, to tell that nothing was written.
    std::vector<std::pair<std::string, Bytes>> Snapshot() const {
        // Paths are kept with their bytes, so comparing two snapshots shows a file that was added,
        // removed or changed.
        std::vector<std::pair<std::string, Bytes>> files;
        for (const std::string& name : ListFiles(wine_.Root())) {
            files.emplace_back(name, ReadBytes(wine_.Root() / name));
        }
        return files;
    }

    // Tests may change the machine through this member before they call Run, for example by
    // writing another game key or registry file.
    FakeWinePrefix wine_;
};

TEST_F(CliRename, ChangesExactlyTheNameBytesInEveryFlinMeshAndPlacesTheTexture) {
    const CliResult result = Run({"rename", "--set", kPair, "--to", "out", "mods"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");

    // Counts the meshes that should have been saved; the check after the loop keeps the test from
    // passing if the folder held none.
    int saved = 0;
    for (const auto& entry : fs::directory_iterator(Work() / "mods")) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const Bytes original = ReadBytes(entry.path());
        // Only meshes are searched; the Flin icons beside them are left alone.
        const bool mesh = entry.path().extension() == ".nif";
        // Where the old name itself begins in the file: the record's offset plus the fixed
        // distance from the record's start to its name.
        std::vector<std::size_t> nameOffsets;
        for (const test::KnownRecord& record :
             mesh ? test::KnownRecordsOf(name) : std::vector<test::KnownRecord>()) {
            if (record.name == kOld)
                nameOffsets.push_back(static_cast<std::size_t>(record.offset) + NameOffset);
        }
        const fs::path target = Work() / "out" / name;
        // True for the icons, which get no known records, and for a mesh whose records hold other
        // names. Neither may appear in the output folder.
        if (nameOffsets.empty()) {
            EXPECT_FALSE(fs::exists(target)) << "a mesh without the name is left alone";
            continue;
        }
        ++saved;
        // The rest of the file has to stay as it was. Index 26 - 5 = 21 of the name is the "s" of
        // "cards", so that one byte is changed at each offset.
        Bytes expected = original;
        // The names differ in one letter only: "cards" -> "cardz".
        for (const std::size_t offset : nameOffsets) expected[offset + kOld.size() - 5] = 'z';
        EXPECT_EQ(ReadBytes(target), expected);
        // The script has the saved mesh's name with the extension .LOG and lies beside it.
        const std::string script = ReadText(fs::path(target).replace_extension(".LOG"));
        // The meshes by their full paths, as the script runs in another folder.
        const std::regex header("^REM ----- New model from \"[A-Z]:\\\\.*\\\\work\\\\mods\\\\" + name +
                                "\"\r\n");
        // The pattern runs up to the end of the text, so copying the mesh has to be the script's
        // last command. A mesh saved outside the game's folders goes straight into Meshes.
        const std::regex placement("\r\nCOPY /B \"[A-Z]:\\\\.*\\\\work\\\\out\\\\" + name + "\" Meshes\r\n$");
        EXPECT_TRUE(std::regex_search(script, header)) << script;
        EXPECT_TRUE(std::regex_search(script, placement)) << script;
    }
    // Together with the one mesh left alone this makes 32 meshes searched.
    EXPECT_EQ(saved, 31);
    // The old and new extensions are the same, so the texture is copied with its content
    // unchanged.
    EXPECT_EQ(ReadText(TexturesDir() / "rf" / "flin_cardz.tga"), "the cards");
    EXPECT_NE(result.out.find("31 meshes saved, 1 without those names left alone"), std::string::npos)
        << result.out;
}

// Saved into a folder of the game's Meshes, the mesh is gathered into the same
// folder, and the renamed texture into the folder its name gives.
TEST_F(CliRename, GathersIntoTheFoldersTheGameLooksIn) {
    // The target is given as a host path inside the prefix, yet the script is expected to name it
    // by its drive path, C:\Games and so on.
    const fs::path meshes = wine_.Drive('c') / "Games" / "Morrowind" / "Data Files" / "Meshes" / "rf";
    const std::string mesh = "rfuzzo-tes3-mods__Flin_meshes_rf_flin_deck_20.nif";
    const CliResult result =
        Run({"rename", "--set", kPair, "--to", (meshes / "deck.nif").string(), "mods/" + mesh});
    // ASSERT instead of EXPECT, because reading the script makes sense only if the command
    // succeeded.
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string script = ReadText(meshes / "deck.LOG");
    // Four backslashes in the source stand for one in the script: the C++ literal halves them,
    // then the regular expression takes the remaining pair as one plain backslash. The folder has
    // to be made before the COPY into it.
    const std::regex texture(
        "\r\nMKDIR \"Textures\\\\rf\"\r\nCOPY /B \"C:\\\\Games\\\\Morrowind\\\\Data "
        "Files\\\\Textures\\\\rf\\\\flin_cardz.tga\" \"Textures\\\\rf\"\r\n");
    const std::regex placement(
        "\r\nMKDIR \"Meshes\\\\rf\"\r\nCOPY /B \"C:\\\\Games\\\\Morrowind\\\\Data "
        "Files\\\\Meshes\\\\rf\\\\deck.nif\" \"Meshes\\\\rf\"\r\n$");
    EXPECT_TRUE(std::regex_search(script, texture)) << script;
    EXPECT_TRUE(std::regex_search(script, placement)) << script;
}

// An install path registered with a trailing backslash names the same folders.
TEST_F(CliRename, GathersIntoTheMeshFolderAlsoWhereTheInstallPathEndsInABackslash) {
    // Replaces the install path the fixture has registered; the folders on the drive stay where
    // they are.
    wine_.WriteGameKey("C:\\Games\\Morrowind\\");
    const fs::path meshes = wine_.Drive('c') / "Games" / "Morrowind" / "Data Files" / "Meshes" / "rf";
    const std::string mesh = "rfuzzo-tes3-mods__Flin_meshes_rf_flin_deck_20.nif";
    const CliResult result =
        Run({"rename", "--set", kPair, "--to", (meshes / "deck.nif").string(), "mods/" + mesh});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string script = ReadText(meshes / "deck.LOG");
    // A plain string with exact text, so a doubled backslash after "Morrowind" would not match.
    const std::string placement =
        "\r\nMKDIR \"Meshes\\rf\"\r\nCOPY /B \"C:\\Games\\Morrowind\\Data Files\\Meshes\\rf\\deck.nif\" "
        "\"Meshes\\rf\"\r\n";
    // Has to hold before the subtraction below: with a shorter script the unsigned difference
    // would wrap round and substr would throw.
    ASSERT_GE(script.size(), placement.size());
    EXPECT_EQ(script.substr(script.size() - placement.size()), placement) << script;
    EXPECT_EQ(ReadText(TexturesDir() / "rf" / "flin_cardz.tga"), "the cards");
}

TEST_F(CliRename, RefusesAPairOfDifferentLengthsAndWritesNothing) {
    const auto before = Snapshot();
    // The first pair is valid and matches many meshes, but one bad pair refuses the whole command,
    // so even the valid one is not applied.
    const CliResult result =
        Run({"rename", "--set", kPair, "--set", "tx_a.dds=tx_ab.dds", "--to", "out", "mods"});
    EXPECT_EQ(result.status, 2);
    // The number in brackets is the old length minus the new one: "tx_a.dds" has 8 characters and
    // "tx_ab.dds" 9, which gives -1.
    EXPECT_EQ(result.err,
              "velmora-cli: --set: 'tx_a.dds=tx_ab.dds': the new name is 1 character too long (-1)\n"
              "velmora-cli: Error: Bad name length in textures list!\n"
              "velmora-cli: give each new name as many characters as its old one, or pass --any-length\n");
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(CliRename, DryRunShowsTheSavesAndWritesNothing) {
    // Taken before the run, so that an output mesh, a script or a placed texture would show up as
    // a difference.
    const auto before = Snapshot();
    const CliResult result = Run({"rename", "--dry-run", "--set", kPair, "--to", "out", "mods"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Snapshot(), before);
    const std::string mesh = "rfuzzo-tes3-mods__Flin_meshes_rf_acorns.ace.nif";
    EXPECT_NE(result.out.find("mods/" + mesh + " -> out/" + mesh + ": 1 record renamed\n  script out/"),
              std::string::npos)
        << result.out;
    // The number is the record's offset in the mesh, not that of the name inside it.
    EXPECT_NE(result.out.find("  record 512: " + kOld + " -> " + kNew + "\n"), std::string::npos);
    // The first mesh would copy the texture, the others then find it present.
    EXPECT_NE(
        result.out.find("flin_cardz.tga (copied from C:\\Games\\Morrowind\\Data Files\\Textures\\" + kOld),
        std::string::npos);
    // The counts are those of the real save with the same arguments.
    EXPECT_NE(
        result.out.find("dry run: 31 meshes would be saved, 1 without those names left alone; nothing was "
                        "written\n"),
        std::string::npos);
}

TEST_F(CliRename, AnyLengthRewritesEveryMeshWhoseRecordProvesItAndRefusesTheOthers) {
    // One mesh's record gets a mipmap setting out of range: it cannot be proven.
    const std::string damaged = "rfuzzo-tes3-mods__Flin_meshes_rf_bells.x.nif";
    Bytes bytes = ReadBytes(Work() / "mods" / damaged);
    // The name starts 36 bytes into the record, at 512 + 36 = 548, and its 26 bytes end before
    // 574. Four bytes further, at 578, lies the byte set to 9 here.
    bytes[512 + 36 + kOld.size() + 4] = 9;
    WriteBytes(Work() / "mods" / damaged, bytes);
    const std::string longer = "textures\\rf\\flin_cards_mymod.tga";
    const std::vector<std::string> args{"rename", "--any-length", "--set", kOld + "=" + longer,
                                        "--to",   "out",          "mods"};

    const auto before = Snapshot();
    std::vector<std::string> dryRun = args;
    // The option goes in right after "rename", so both runs share the remaining arguments.
    dryRun.insert(dryRun.begin() + 1, "--dry-run");
    const CliResult planned = Run(dryRun);
    // The refused mesh already counts as a failure in the dry run, though nothing is written.
    EXPECT_EQ(planned.status, 1);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_NE(
        planned.out.find(": " + kOld + " -> " + longer +
                         " (another length: refused, the texture record's mipmap setting is out of range)\n"),
        std::string::npos)
        << planned.out;
    EXPECT_NE(planned.out.find("  record 512: " + kOld + " -> " + longer +
                               " (another length: the record proves it safe)\n"),
              std::string::npos);
    // One fewer than the 31 meshes that hold the name, because the damaged one is refused.
    EXPECT_NE(planned.out.find("dry run: 30 meshes would be saved"), std::string::npos);

    const CliResult result = Run(args);
    EXPECT_EQ(result.status, 1);
    // In the real run the reason goes to standard error, with the path of the mesh; the dry run
    // shows it in its plan on standard output.
    EXPECT_NE(result.err.find("mods/" + damaged + ": '" + kOld + "' cannot be renamed to '" + longer +
                              "': the texture record's mipmap setting is out of range\n"),
              std::string::npos)
        << result.err;
    // The refused mesh is not saved at all, not even as an unchanged copy.
    EXPECT_FALSE(fs::exists(Work() / "out" / damaged));
    const std::string mesh = "rfuzzo-tes3-mods__Flin_meshes_rf_acorns.ace.nif";
    TMeshImage image;
    LoadMeshImage(image, (Work() / "out" / mesh).string());
    // The saved mesh is loaded again to show that its record can still be found. It keeps offset
    // 512, since only the bytes from the name's length onwards are affected.
    EXPECT_EQ(FindTextureRecords(image), (std::vector<TTextureRef>{{longer, 512}}));
    // The new name has 32 characters instead of 26, so the mesh grows by exactly 6 bytes.
    EXPECT_EQ(image.MeshLength, static_cast<std::int32_t>(ReadBytes(Work() / "mods" / mesh).size() + 6));
    EXPECT_EQ(ReadText(TexturesDir() / "rf" / "flin_cards_mymod.tga"), "the cards");
    EXPECT_NE(result.out.find("30 meshes saved, 1 without those names left alone"), std::string::npos)
        << result.out;
}

TEST_F(CliRename, ReportsATextureThatCannotBePlacedAndStillSavesTheMeshes) {
    // Takes away the source of the copy. No CD is set up in this test, so the texture cannot be
    // found anywhere.
    fs::remove(TexturesDir() / "textures" / "rf" / "flin_cards.tga");
    const std::string mesh = "mods/rfuzzo-tes3-mods__Flin_meshes_rf_acorns.ace.nif";
    const CliResult result = Run({"rename", "--set", kPair, "--to", "saved.nif", mesh});
    // The missing texture makes the status 1, but the checks below still expect the mesh and its
    // script to be written.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "velmora-cli: C:\\Games\\Morrowind\\Data Files\\Textures\\" + kPlaced +
                              ": Copy failed, file not copied! (the texture " + kOld +
                              " was not found in the game's data or the current folder (the CD is not "
                              "searched))\n");
    // A single mesh is saved at the target itself.
    EXPECT_EQ(ReadBytes(Work() / "saved.nif").size(), ReadBytes(Work() / mesh).size());
    // The script records the failure as a REM line, which does nothing when the script is run.
    EXPECT_NE(ReadText(Work() / "saved.LOG").find("REM texture copy failed \"" + kOld + "\""),
              std::string::npos);
}

TEST_F(CliRename, LooksForTexturesOnTheCdOfTheSavedSettings) {
    // Without the installed file, the CD on drive d holds the only copy.
    fs::remove(TexturesDir() / "textures" / "rf" / "flin_cards.tga");
    fs::create_directories(wine_.Drive('d') / "textures" / "rf");
    WriteText(wine_.Drive('d') / "textures" / "rf" / "flin_cards.tga", "from the CD");
    // A .reg file doubles the backslashes in its strings and C++ doubles them again, so four here
    // end up as the single one in "D:\".
    wine_.WriteRegistryFile(
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Brisvel Software\\Velmora\\1.0]\r\n"
        "\"Use CDROM\"=dword:00000001\r\n"
        "\"CDROM Path\"=\"D:\\\\\"\r\n");
    const std::string mesh = "mods/rfuzzo-tes3-mods__Flin_meshes_rf_acorns.ace.nif";
    const CliResult result = Run({"rename", "--set", kPair, "--to", "saved.nif", mesh});
    EXPECT_EQ(result.status, 0) << result.err;
    // The old name is appended to the CD's path as it stands, "textures\" included, which is why
    // the file was put in that folder of the drive.
    EXPECT_NE(ReadText(Work() / "saved.LOG").find("REM texture copied \"D:\\" + kOld + "\""),
              std::string::npos);
    EXPECT_EQ(ReadText(TexturesDir() / "rf" / "flin_cardz.tga"), "from the CD");
}

TEST_F(CliRename, TakesPairsFromAMapFile) {
    // The map starts with a UTF-8 byte order mark and has a comment, a blank line and Windows line
    // ends, none of which may be taken for a pair. The last pair matches no record of the mesh,
    // and that is not an error.
    WriteText(Work() / "renames.txt",
              "\xEF\xBB\xBF# Flin cards\r\n\r\n" + kPair + "\r\nunused.dds=nosuch.dds\r\n");
    fs::create_directories(Work() / "out");
    const std::string mesh = "rfuzzo-tes3-mods__Flin_meshes_rf_acorns.ace.nif";
    // A single mesh and an existing folder: the mesh is saved in it under its own name.
    const CliResult result = Run({"rename", "--map", "renames.txt", "--to", "out", "mods/" + mesh});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(fs::exists(Work() / "out" / mesh));

    WriteText(Work() / "bad.txt", kPair + "\nno pair here\n" + kOld + "=textures\\rf\\flin_cardy.tga\n");
    // Taken only now, since bad.txt itself would otherwise count as a difference.
    const auto before = Snapshot();
    const CliResult bad = Run({"rename", "--map", "bad.txt", "--to", "out2", "mods"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err,
              "velmora-cli: bad.txt:2: not of the form OLD=NEW\n"
              "velmora-cli: bad.txt:3: '" +
                  kOld + "' already gets another name (bad.txt:1)\n");
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(CliRename, RenamesEveryRecordOfTheNameNotJustTheFirst) {
    // The name to be changed stands in the first and third record, with another one between them.
    WriteBytes(Work() / "chest.nif", test::MeshWithTextures({"tx_a.dds", "tx_b.dds", "tx_a.dds"}));
    // A name without a folder is looked up directly in the Textures folder.
    WriteBytes(TexturesDir() / "tx_a.dds", {1, 2, 3});
    const CliResult result = Run({"rename", "--set", "tx_a.dds=tx_c.dds", "--to", "saved.nif", "chest.nif"});
    EXPECT_EQ(result.status, 0) << result.err;
    // Building the expected mesh afresh with the new names also proves that the middle record and
    // the filler are unchanged.
    EXPECT_EQ(ReadBytes(Work() / "saved.nif"), test::MeshWithTextures({"tx_c.dds", "tx_b.dds", "tx_c.dds"}));
    EXPECT_EQ(ReadBytes(TexturesDir() / "tx_c.dds"), Bytes({1, 2, 3}));
}

TEST_F(CliRename, SavesASingleMeshWhereTheTargetSays) {
    const std::string mesh = "rfuzzo-tes3-mods__Flin_meshes_rf_acorns.ace.nif";
    fs::create_directories(Work() / "existing");
    // Each entry holds the --to value and the file expected from it. An existing folder, or a
    // target ending in a separator, receives the mesh under its own name; other targets name the
    // file, with .nif added if it is missing.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"renamed.nif", "renamed.nif"},
        {"renamed", "renamed.nif"},  // as the save dialog adds its default extension
        {"existing", "existing/" + mesh},
        {"new\\", "new/" + mesh},
    };
    // The runs share one machine, so the texture placed by the first is already there for the
    // later ones, and that has to leave the status at 0.
    for (const auto& [target, saved] : cases) {
        SCOPED_TRACE(target);
        const CliResult result = Run({"rename", "--set", kPair, "--to", target, "mods/" + mesh});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_TRUE(fs::is_regular_file(Work() / saved));
    }

    // Several meshes never go into one file.
    const auto before = Snapshot();
    // renamed.nif exists as a file from the first case, so the snapshot would also show if it were
    // overwritten.
    const CliResult refused = Run({"rename", "--set", kPair, "--to", "renamed.nif", "mods"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(CliRename, RefusesTwoMeshesThatWouldBeSavedToOneFile) {
    fs::create_directories(Work() / "other");
    const std::string mesh = "rfuzzo-tes3-mods__Flin_meshes_rf_acorns.ace.nif";
    // A copy with the same file name in another folder: saved into "out", both would become the
    // same file.
    fs::copy_file(Work() / "mods" / mesh, Work() / "other" / mesh);
    const auto before = Snapshot();
    const CliResult result = Run({"rename", "--set", kPair, "--to", "out", "mods", "other/" + mesh});
    EXPECT_EQ(result.status, 2);
    // The message names both sources, in the order in which they were given.
    EXPECT_EQ(result.err, "velmora-cli: out/" + mesh + ": would be saved from both mods/" + mesh +
                              " and other/" + mesh + "\n");
    // The clash is found before anything is written, so the meshes that do not collide are not
    // saved either.
    EXPECT_EQ(Snapshot(), before);
}

// A new name the game holds only in its archive: the game's texture is left to
// the game, the dry run and the save say so, and the script has no COPY line that
// would fail.
TEST_F(CliRename, LeavesANewNameTheGameHoldsInItsArchiveToTheGame) {
    const fs::path dataFiles = wine_.Drive('c') / "Games" / "Morrowind" / "Data Files";
    // The archive holds the name with .dds while the pair asks for .tga; the test expects this to
    // count as the same texture.
    WriteBytes(dataFiles / "Morrowind.bsa", test::MakeBsa({{"textures\\rf\\flin_cardz.dds", "the game's"}}));
    const std::string mesh = "mods/rfuzzo-tes3-mods__Flin_meshes_rf_acorns.ace.nif";
    // An archived texture is shown as the archive's path followed by the name inside it.
    const std::string where = "C:\\Games\\Morrowind\\Data Files\\Morrowind.bsa\\textures\\rf\\flin_cardz.dds";

    const CliResult dry = Run({"rename", "--dry-run", "--set", kPair, "--to", "saved.nif", mesh});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_NE(dry.out.find("  texture C:\\Games\\Morrowind\\Data Files\\Textures\\" + kPlaced +
                           " (already present in the game: " + where + ", nothing placed)\n"),
              std::string::npos)
        << dry.out;

    const CliResult result = Run({"rename", "--set", kPair, "--to", "saved.nif", mesh});
    // The message on standard error is only a notice here: the texture is available to the game,
    // so the status stays 0.
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err,
              "velmora-cli: " + where + ": Texture already present in the game, original not copied!\n");
    // Neither the requested extension nor the archive's may appear as a loose file.
    EXPECT_FALSE(fs::exists(TexturesDir() / "rf" / "flin_cardz.tga"));
    EXPECT_FALSE(fs::exists(TexturesDir() / "rf" / "flin_cardz.dds"));
    const std::string script = ReadText(Work() / "saved.LOG");
    EXPECT_NE(script.find(
                  "\r\nREM texture already exist, original not copied\r\n"
                  "REM texture in the game's archive \"C:\\Games\\Morrowind\\Data Files\\Morrowind.bsa\" as "
                  "\"textures\\rf\\flin_cardz.dds\", the game provides it\r\nREM modifyed model "),
              std::string::npos)
        << script;
    // No file was placed in the Textures folder, so a COPY line from there would have no source.
    EXPECT_EQ(script.find("COPY /B \"C:\\Games\\Morrowind\\Data Files\\Textures"), std::string::npos)
        << script;
}

// Ends every line with CR LF, the last one too, so that joined blocks can be strung together
// without a separator.
std::string Joined(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) text += std::string(line) + "\r\n";
    return text;
}

// The worked example of the export script, through velmora-cli with the drive
// paths a modder types: the game at D:\Games\Morrowind, the editor's CD at E:\,
// every path going through the Wine prefix. Run twice, it gives both scripts line
// for line.
TEST(CliRenameWorkedExample, TakesDrivePathsAndWritesTheScriptLineForLine) {
    // Here the game is on drive d and the CD on drive e, so a path that wrongly assumed drive c
    // would show in the script.
    const FakeWinePrefix wine("cde");
    wine.WriteGameKey("D:\\Games\\Morrowind");
    wine.WriteRegistryFile(
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Brisvel Software\\Velmora\\1.0]\r\n"
        "\"Use CDROM\"=dword:00000001\r\n"
        "\"CDROM Path\"=\"E:\\\\\"\r\n");
    const fs::path dataFiles = wine.Drive('d') / "Games" / "Morrowind" / "Data Files";
    const fs::path cd = wine.Drive('e');
    fs::create_directories(dataFiles / "Meshes");
    fs::create_directories(dataFiles / "Textures");
    fs::create_directories(cd / "Data Files" / "Textures");
    fs::create_directories(wine.Root() / "work");
    // A real image is needed, because the new name ends in .dds and the texture has to be
    // converted from TGA.
    fs::copy_file(DataFile("niftools-pyffi__tests_formats_tga_test.tga"),
                  dataFiles / "Textures" / "tx_oak_lid.tga");
    // Old and new name both end in .dds, so this file is only copied and any text will do as its
    // content.
    WriteText(cd / "Data Files" / "Textures" / "tx_iron_band.dds", "iron band pixels");
    WriteBytes(dataFiles / "Meshes" / "chest01.nif",
               test::MeshWithTextures({"tx_oak_lid.tga", "tx_brass.dds", "tx_iron_band.dds"}));

    // Both pairs keep their lengths, 14 and 16 characters, so --any-length is not needed.
    const std::vector<std::string> args = {"rename",
                                           "--set",
                                           "tx_oak_lid.tga=tx_oak_top.dds",
                                           "--set",
                                           "tx_iron_band.dds=tx_iron_bnd2.dds",
                                           "--to",
                                           "D:\\Games\\Morrowind\\Data Files\\Meshes\\chest02.nif",
                                           "D:\\Games\\Morrowind\\Data Files\\Meshes\\chest01.nif"};
    const std::string header = Joined({
        R"(REM ----- New model from "D:\Games\Morrowind\Data Files\Meshes\chest01.nif")",
        R"(REM This file can be used for extract modified model and textures to separate Data Files structure)",
        R"(MKDIR "Data Files")",
        R"(CD "Data Files")",
        R"(MKDIR "Textures")",
        R"(MKDIR "Meshes")",
    });
    // A raw string ends only where the bracket is directly followed by the quote. In the arrow
    // "-)" a space stands between them, so it stays part of the text.
    const std::string modelLines = Joined({
        R"(REM modifyed model "D:\Games\Morrowind\Data Files\Meshes\chest01.nif" -) "D:\Games\Morrowind\Data Files\Meshes\chest02.nif")",
        R"(COPY /B "D:\Games\Morrowind\Data Files\Meshes\chest02.nif" Meshes)",
    });

    const CliResult first = RunCli(args, {}, (wine.Root() / "work").string());
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.err, "");
    EXPECT_EQ(
        ReadText(dataFiles / "Meshes" / "chest02.LOG"),
        header +
            Joined({
                R"(REM texture converted "D:\Games\Morrowind\Data Files\Textures\tx_oak_lid.tga" -) "D:\Games\Morrowind\Data Files\Textures\tx_oak_top.dds")",
                R"(COPY /B "D:\Games\Morrowind\Data Files\Textures\tx_oak_top.dds" Textures)",
                R"(REM texture copied "E:\Data Files\Textures\tx_iron_band.dds" -) "D:\Games\Morrowind\Data Files\Textures\tx_iron_bnd2.dds")",
                R"(COPY /B "D:\Games\Morrowind\Data Files\Textures\tx_iron_bnd2.dds" Textures)",
            }) +
            modelLines);

    // The same command again, now with both textures in place. It has to succeed and write the
    // script anew over the first one.
    const CliResult second = RunCli(args, {}, (wine.Root() / "work").string());
    EXPECT_EQ(second.status, 0) << second.err;
    // The textures are neither converted nor copied again, but their COPY lines stay, since the
    // export still has to gather the files from the Textures folder.
    EXPECT_EQ(ReadText(dataFiles / "Meshes" / "chest02.LOG"),
              header +
                  Joined({
                      R"(REM texture already exist, original not copied)",
                      R"(COPY /B "D:\Games\Morrowind\Data Files\Textures\tx_oak_top.dds" Textures)",
                      R"(REM texture already exist, original not copied)",
                      R"(COPY /B "D:\Games\Morrowind\Data Files\Textures\tx_iron_bnd2.dds" Textures)",
                  }) +
                  modelLines);
    // tx_brass.dds is in no pair, so its record has to come through unchanged.
    EXPECT_EQ(ReadBytes(dataFiles / "Meshes" / "chest02.nif"),
              test::MeshWithTextures({"tx_oak_top.dds", "tx_brass.dds", "tx_iron_bnd2.dds"}));
    EXPECT_EQ(ReadText(dataFiles / "Textures" / "tx_iron_bnd2.dds"), "iron band pixels");
    // DDS files begin with these four bytes, so the texture was really converted and not just
    // given a new extension.
    EXPECT_EQ(ReadText(dataFiles / "Textures" / "tx_oak_top.dds").substr(0, 4), "DDS ");
    // Nothing lands in the working folder.
    EXPECT_EQ(ListFiles(wine.Root() / "work"), std::vector<std::string>{});
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// The dry run tells of a placement that will fail exactly as the save then does,
// with the cause the save gives.
TEST_F(CliRename, DryRunForeseesAMissingSubfolderAsTheSaveFindsIt) {
    const std::string mesh = "mods/rfuzzo-tes3-mods__Flin_meshes_rf_acorns.ace.nif";
    // The new name also has 26 characters, so the length rule is met and only the missing folder
    // "mw" stands in the way.
    const std::string pair = kOld + "=textures\\mw\\flin_cards.tga";
    const std::string dest = "C:\\Games\\Morrowind\\Data Files\\Textures\\mw\\flin_cards.tga";
    const std::string cause = "the folder Textures\\mw does not exist";

    const CliResult dry = Run({"rename", "--dry-run", "--set", pair, "--to", "saved.nif", mesh});
    // The foreseen failure is only shown in the plan: the dry run ends with 0, while the real save
    // below ends with 1.
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_NE(dry.out.find("  texture " + dest + " (not placed: " + cause + ")\n"), std::string::npos)
        << dry.out;

    const CliResult real = Run({"rename", "--set", pair, "--to", "saved.nif", mesh});
    EXPECT_EQ(real.status, 1);
    EXPECT_EQ(real.err, "velmora-cli: " + dest + ": Copy failed, file not copied! (" + cause + ")\n");
    // The missing folder is reported, not created.
    EXPECT_FALSE(fs::exists(TexturesDir() / "mw"));
}

}  // namespace
}  // namespace velmora
