/*
 * Runs saves on real files in a temporary folder and compares what they leave: script lines,
 * message boxes, report, placed textures and mesh bytes. In a typical test Load writes and reads a
 * mesh, PutOriginal lays the source textures on the CD, Rename changes entries, and Save answers
 * the dialog and returns the script. The fixture holds the list, image, codec and dialog, and
 * gtest makes a new one for each test, so tests that loop over cases clear what they reuse. The
 * last tests check the extension comparison that decides between copying and converting.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <ostream>

#include "SaveWorkflowFixture.h"
#include "platform/Error.h"
#include "save/SaveWorkflow.h"

namespace velmora::test {
namespace {

// What stands on disk before the save. DestPresent and DestIsFolder also put the original on the
// CD, so those rows show that it is left unused although it could be found. NoSource leaves both
// places empty.
enum class Setup { SourceOnCd, NoSource, DestPresent, DestIsFolder };

// One row of the table below. origName and name must have the same length, or the save would be
// refused before it placed anything. group holds template lines whose {Source} and {Dest} the test
// fills in, and a box without a value means that the user is shown nothing.
struct OutcomeCase {
    const char* what;
    std::string origName;
    std::string name;
    Setup setup;
    bool failLoad;
    bool failSave;
    Lines group;
    std::optional<std::pair<const char*, MessageIcon>> box;
    std::optional<std::string> destContent;  // nothing: no file at Dest
    PlacementAction action;
    PlacementOutcome outcome;
};

// gtest finds this by the type of its argument and shows the row's label in place of the raw bytes
// of the struct.
void PrintTo(const OutcomeCase& c, std::ostream* out) {
    *out << c.what;
}

class OutcomeTest : public SaveWorkflowTest, public ::testing::WithParamInterface<OutcomeCase> {};

// A row's action is checked in a plan made beforehand and again in the report of the real save, so
// the preview and the save cannot drift apart unnoticed. The script, the boxes and the files on
// disk are then compared with the same row.
TEST_P(OutcomeTest, RecordsPlacesAndReports) {
    const OutcomeCase& c = GetParam();
    // The first entry keeps its name and so must appear neither in the plan nor in the report.
    // That is why both are expected to hold one placement, and why index 0 there means entry 1 of
    // the list.
    Load({"tx_keep.dds", c.origName});
    Rename(1, c.name);
    codec_.failLoad = c.failLoad;
    codec_.failSave = c.failSave;
    if (c.setup != Setup::NoSource) PutOriginal(c.origName, "pixels");
    if (c.setup == Setup::DestPresent) {
        // SetUp makes Data Files but not Textures, so the folder is needed here before a file can
        // be put into it.
        fs::create_directories(TexturesFolder());
        WriteText(TexturesFolder() / c.name, "already there");
    }
    if (c.setup == Setup::DestIsFolder) fs::create_directories(TexturesFolder() / c.name);

    // What a dry run would say is what the save then decides.
    const std::vector<TexturePlacement> plan = SavePlanner(SystemFileServices()).Plan(list_, inputs_);
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan[0].action, c.action);

    const Lines lines = Save();

    const std::string dest = TexturesDir() + c.name;
    // A source that was not found is written to the script under its bare loaded name, because the
    // search gave no folder for it. Otherwise the script names the full path on the CD.
    const std::string source = c.setup == Setup::NoSource ? c.origName : CdPath() + c.origName;
    EXPECT_EQ(lines, Complete({Expand(c.group, source, dest)}));
    // The box's second line says why.
    const std::string what = c.what;
    // The expected reason is picked by the row's label. Whoever relabels a row in the table must
    // change the label here too, or the cause stays empty and the comparison of the boxes fails.
    // Rows without a box do not use it.
    std::string cause;
    if (what == "read failed, copied") cause = DisplayPath(source) + " could not be read as an image";
    if (what == "write failed, copied") cause = "the image could not be written as a DDS file";
    if (what == "no extension, copied") cause = "the new name has no extension to convert to";
    if (what == "conversion and copy failed" || what == "same extension, copy failed")
        cause =
            "the texture " + c.origName + " was not found in the game's data, the current folder or the CD";
    if (what == "folder at Dest") cause = "a folder of that name stands in its place";
    std::vector<Box> boxes;
    if (c.box) boxes.push_back({MessageWithCause(c.box->first, cause), DisplayPath(dest), c.box->second});
    EXPECT_EQ(ui_.boxes, boxes);
    ASSERT_TRUE(report_);
    ASSERT_EQ(report_->textures.size(), 1u);
    const PlacementResult& result = report_->textures[0];
    EXPECT_EQ(result.placement.action, c.action);
    EXPECT_EQ(result.placement.source, plan[0].source);
    EXPECT_EQ(result.placement.dest, dest);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.message.has_value(), c.box.has_value());
    EXPECT_EQ(report_->AnyNotPlaced(), c.outcome == PlacementOutcome::NotCopied);
    if (c.destContent) {
        EXPECT_EQ(ReadText(TexturesFolder() / c.name), *c.destContent);
    } else {
        // Asks for a regular file and not for mere existence, since in the DestIsFolder row a
        // folder still stands at this path after the save.
        EXPECT_FALSE(fs::is_regular_file(TexturesFolder() / c.name));
    }
    // The name is patched whatever became of the texture; the other record is not.
    // The loaded mesh stays as it was, for the next save.
    EXPECT_EQ(ReadBytes(dir_.Path() / "chest02.nif"), Patched({{1, c.name}}));
    EXPECT_EQ(ImageContent(), mesh_.Bytes);
    // In the rows with SourceOnCd and NoSource nothing made this folder beforehand, so the save
    // itself must have made it, even where no texture could be put into it.
    EXPECT_TRUE(fs::is_directory(TexturesFolder()));
    // Present files are never opened, and the codec only runs for another extension.
    if (c.setup == Setup::DestPresent || !ExtensionChanged(c.name, c.origName)) {
        EXPECT_TRUE(codec_.loaded.empty());
    }
}

// The pair tx_a.tga and tx_b.dds asks for a conversion, and tx_a.dds with TX_B.DDS for a plain
// copy, as letter case does not count. A missing original gives SourceNotFound for both kinds, yet
// the box text still tells a failed conversion from a failed copy. The fake codec does not look at
// the extension, so the row with tx_b_tga sets failSave to make a conversion fail.
INSTANTIATE_TEST_SUITE_P(
    SaveWorkflow, OutcomeTest,
    ::testing::Values(OutcomeCase{"present",
                                  "tx_a.tga",
                                  "tx_b.dds",
                                  Setup::DestPresent,
                                  false,
                                  false,
                                  kPresent,
                                  {},
                                  "already there",
                                  PlacementAction::AlreadyPresent,
                                  PlacementOutcome::AlreadyPresent},
                      OutcomeCase{"converted",
                                  "tx_a.tga",
                                  "tx_b.dds",
                                  Setup::SourceOnCd,
                                  false,
                                  false,
                                  kConverted,
                                  {},
                                  "converted:pixels",
                                  PlacementAction::Convert,
                                  PlacementOutcome::Converted},
                      OutcomeCase{"read failed, copied", "tx_a.tga", "tx_b.dds", Setup::SourceOnCd, true,
                                  false, kCopied, std::pair{kConvertedCopiedText, MessageIcon::Warning},
                                  "pixels", PlacementAction::Convert, PlacementOutcome::CopiedUnconverted},
                      OutcomeCase{"write failed, copied", "tx_a.tga", "tx_b.dds", Setup::SourceOnCd, false,
                                  true, kCopied, std::pair{kConvertedCopiedText, MessageIcon::Warning},
                                  "pixels", PlacementAction::Convert, PlacementOutcome::CopiedUnconverted},
                      OutcomeCase{"conversion and copy failed", "tx_a.tga", "tx_b.dds", Setup::NoSource,
                                  false, false, kCopyFailed,
                                  std::pair{kConversionNotCopiedText, MessageIcon::Error}, std::nullopt,
                                  PlacementAction::SourceNotFound, PlacementOutcome::NotCopied},
                      OutcomeCase{"no extension, copied", "tx_a.tga", "tx_b_tga", Setup::SourceOnCd, false,
                                  true, kCopied, std::pair{kConvertedCopiedText, MessageIcon::Warning},
                                  "pixels", PlacementAction::Convert, PlacementOutcome::CopiedUnconverted},
                      OutcomeCase{"same extension, copied",
                                  "tx_a.dds",
                                  "TX_B.DDS",
                                  Setup::SourceOnCd,
                                  false,
                                  false,
                                  kCopied,
                                  {},
                                  "pixels",
                                  PlacementAction::Copy,
                                  PlacementOutcome::Copied},
                      OutcomeCase{"same extension, copy failed", "tx_a.dds", "tx_b.dds", Setup::NoSource,
                                  false, false, kCopyFailed, std::pair{kCopyFailedText, MessageIcon::Error},
                                  std::nullopt, PlacementAction::SourceNotFound, PlacementOutcome::NotCopied},
                      OutcomeCase{"folder at Dest", "tx_a.dds", "tx_b.dds", Setup::DestIsFolder, false, false,
                                  kCopyFailed, std::pair{kCopyFailedText, MessageIcon::Error}, std::nullopt,
                                  PlacementAction::DestIsFolder, PlacementOutcome::NotCopied}),
    [](const auto& info) {
        // gtest takes only letters, digits and underscores in these names, so "read failed,
        // copied" becomes "read_failed__copied". Labels must still differ after this change,
        // because gtest refuses duplicate names. The cast keeps isalnum defined for bytes above
        // 127.
        std::string name = info.param.what;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

// One bad name stops the whole save before the dialog. Entry 0 could be saved, with 8 characters
// for 8 and its original on the CD, but it is not placed either. The box lists the two entries
// that are too long, 9 characters for 8, and leaves out tx_x.dds.
TEST_F(SaveWorkflowTest, BadLengthShowsOneBoxAndDoesNothingElse) {
    Load({"tx_a.dds", "tx_b.dds", "tx_c.dds"});
    PutOriginal("tx_a.dds", "pixels");
    Rename(0, "tx_x.dds");
    Rename(1, "tx_bb.dds");
    Rename(2, "tx_c.ddss");

    workflow_.SaveAs(ui_, opened_);

    EXPECT_EQ(ui_.boxes,
              (std::vector<Box>{{"Bad name length in textures list!\n"
                                 "tx_bb.dds has 9 characters, tx_b.dds 8\n"
                                 "tx_c.ddss has 9 characters, tx_c.dds 8\n"
                                 "Give each the length of its original name, or tick Allow names of "
                                 "another length in Options.",
                                 "Error", MessageIcon::Error}}));
    EXPECT_EQ(ui_.dialogs, 0);
    // The listing names files and not empty folders, so the Game folder from SetUp is absent. It
    // would show a mesh, a script or a texture written in spite of the refusal.
    EXPECT_EQ(ListFiles(dir_.Path()), (Lines{"CD/tx_a.dds", "loaded.nif"}));
    EXPECT_EQ(ImageContent(), mesh_.Bytes);
}

TEST_F(SaveWorkflowTest, CancelWritesNothing) {
    Load({"tx_a.dds"});
    PutOriginal("tx_a.dds", "pixels");
    Rename(0, "tx_b.dds");
    // An answer without a value is the user closing the dialog without a choice. It has to be
    // pushed all the same, since a dialog beyond the scripted answers fails the test.
    ui_.answers.push_back(std::nullopt);

    workflow_.SaveAs(ui_, opened_);

    EXPECT_EQ(ui_.dialogs, 1);
    EXPECT_TRUE(ui_.boxes.empty());
    EXPECT_EQ(ListFiles(dir_.Path()), (Lines{"CD/tx_a.dds", "loaded.nif"}));
    EXPECT_EQ(ImageContent(), mesh_.Bytes);
}

// With no mesh loaded there is nothing to save: the file the user would pick
// must not be emptied.
TEST_F(SaveWorkflowTest, NoMeshLoadedShowsOneBoxAndWritesNothing) {
    WriteText(dir_.Path() / "chest02.nif", "the user's mesh");
    // The answer is there for a dialog that must not come. If the save did ask, it would get a
    // real target and the checks below would show the damage, in place of a mere complaint about a
    // missing answer.
    ui_.answers.push_back(dir_.File("chest02.nif"));

    EXPECT_FALSE(workflow_.SaveAs(ui_, ""));

    EXPECT_EQ(ui_.boxes, (std::vector<Box>{{kNoMeshText, kNoMeshCaption, MessageIcon::Error}}));
    EXPECT_EQ(ui_.dialogs, 0);
    EXPECT_EQ(ListFiles(dir_.Path()), (Lines{"chest02.nif"}));
    EXPECT_EQ(ReadText(dir_.Path() / "chest02.nif"), "the user's mesh");
}

// Without the game's folder there is nowhere to put textures: none is placed and
// no folder is made, the mesh and the script are written, and the user is told once.
TEST_F(SaveWorkflowTest, NoGameFolderPlacesNoTextureAndSaysSoOnce) {
    // This folder is not created anywhere in the test, so the path the save gets leads nowhere.
    inputs_.gameDataDir = dir_.File("Moved") + "\\Data Files";
    Load({"tx_a.dds", "tx_b.tga"});
    PutOriginal("tx_a.dds", "pixels");
    Rename(0, "tx_c.dds");
    Rename(1, "tx_d.dds");
    const Lines notPlaced = {"REM texture not placed, game folder not found \"{Source}\" -) \"{Dest}\""};

    // With no folder to put them in, {Dest} is the bare new name for both entries. tx_a.dds was
    // found on the CD and is named by its full path. tx_b.tga has no original there and keeps its
    // bare loaded name.
    EXPECT_EQ(Save(), Complete({Expand(notPlaced, CdPath() + "tx_a.dds", "tx_c.dds"),
                                Expand(notPlaced, "tx_b.tga", "tx_d.dds")}));
    EXPECT_EQ(
        ui_.boxes,
        (std::vector<Box>{{kNoGameFolderText, DisplayPath(inputs_.gameDataDir), MessageIcon::Warning}}));
    EXPECT_FALSE(fs::exists(dir_.Path() / "Moved"));
    EXPECT_EQ(ReadBytes(dir_.Path() / "chest02.nif"), Patched({{0, "tx_c.dds"}, {1, "tx_d.dds"}}));
    ASSERT_TRUE(report_);
    EXPECT_TRUE(report_->AnyNotPlaced());
    EXPECT_TRUE(codec_.saved.empty());
}

// An entry counts as changed by comparing its present name with the loaded one, not by whether it
// was ever edited. With nothing to place, the save does not even make the Textures folder, and the
// script goes from its header straight to the model line.
TEST_F(SaveWorkflowTest, UnchangedEntriesAreNeitherPatchedNorPlaced) {
    Load({"tx_a.dds", "tx_b.tga"});
    PutOriginal("tx_a.dds", "pixels");
    Rename(0, "tx_x.dds");
    Rename(0, "tx_a.dds");  // renamed back: unchanged again

    EXPECT_EQ(Save(), Complete({}));
    EXPECT_EQ(ReadBytes(dir_.Path() / "chest02.nif"), mesh_.Bytes);
    EXPECT_FALSE(fs::exists(TexturesFolder()));
    EXPECT_TRUE(codec_.loaded.empty());
}

// The target is the very file that was loaded. The first save changes it on disk, but the image in
// memory and the states in the list stay, so the second save goes through the same two entries
// again and differs only in finding their textures in place.
TEST_F(SaveWorkflowTest, SecondSaveOverTheLoadedFileFindsItsTexturesPresent) {
    Load({"tx_a.tga", "tx_b.dds"});
    PutOriginal("tx_a.tga", "oak");
    PutOriginal("tx_b.dds", "iron");
    Rename(0, "tx_c.dds");
    Rename(1, "tx_d.dds");
    const std::string destC = TexturesDir() + "tx_c.dds";
    const std::string destD = TexturesDir() + "tx_d.dds";

    EXPECT_EQ(Save("loaded.nif"), Complete({Expand(kConverted, CdPath() + "tx_a.tga", destC),
                                            Expand(kCopied, CdPath() + "tx_b.dds", destD)},
                                           "loaded.nif"));
    // The lines for a texture already present do not name a source, so an empty one is passed.
    EXPECT_EQ(Save("loaded.nif"),
              Complete({Expand(kPresent, "", destC), Expand(kPresent, "", destD)}, "loaded.nif"));

    EXPECT_TRUE(ui_.boxes.empty());
    // Counted over both saves: tx_a.tga goes through the codec once, tx_b.dds keeps its extension
    // and is copied, and the second save opens neither.
    EXPECT_EQ(codec_.loaded.size(), 1u);
    EXPECT_EQ(ReadBytes(dir_.Path() / "loaded.nif"), Patched({{0, "tx_c.dds"}, {1, "tx_d.dds"}}));
    EXPECT_EQ(ReadText(TexturesFolder() / "tx_c.dds"), "converted:oak");
    EXPECT_EQ(ReadText(TexturesFolder() / "tx_d.dds"), "iron");
    // The entries keep their states for the next save.
    EXPECT_EQ(list_[0].State, tsRenamed);
    EXPECT_EQ(list_[1].State, tsRenamed);
}

TEST_F(SaveWorkflowTest, PlanCountsWhatEarlierEntriesWouldPlaceAndWritesNothing) {
    Load({"tx_a.dds", "tx_b.dds", "tx_c.dds", "tx_d.dds"});
    PutOriginal("tx_a.dds", "first");
    PutOriginal("tx_b.dds", "second");
    PutOriginal("tx_d.dds", "fourth");
    Rename(0, "tx_x.dds");
    Rename(1, "TX_X.DDS");  // the same file where letter case does not count
    Rename(2, "tx_y.dds");  // its original is found nowhere ...
    Rename(3, "tx_y.dds");  // ... so this one still places its own
    // Reduces placements to their actions, so that a plan and a finished save can be compared as
    // plain lists.
    const auto actions = [](const std::vector<TexturePlacement>& placements) {
        std::vector<PlacementAction> result;
        for (const TexturePlacement& placement : placements) result.push_back(placement.action);
        return result;
    };
    using enum PlacementAction;

    // This planner is kept in a variable because it remembers across calls what earlier plans
    // would place. The tests that ask for a single plan use a temporary one and so start with
    // nothing remembered.
    SavePlanner planner(SystemFileServices());
    const std::vector<TexturePlacement> plan = planner.Plan(list_, inputs_);
    EXPECT_EQ(actions(plan), (std::vector{Copy, AlreadyPresent, SourceNotFound, Copy}));
    EXPECT_EQ(plan[0].source, (TextureSource{CdPath() + "tx_a.dds", true}));
    EXPECT_EQ(plan[2].source, (TextureSource{"tx_c.dds", false}));
    // A later mesh planned by the same planner finds the textures of the first,
    // tx_y.dds included, which its last entry would place.
    EXPECT_EQ(actions(planner.Plan(list_, inputs_)),
              (std::vector{AlreadyPresent, AlreadyPresent, AlreadyPresent, AlreadyPresent}));
    EXPECT_FALSE(fs::exists(TexturesFolder()));

    // The real save starts from the disk, where the plans left nothing, and must come to the
    // actions of the first plan and not to those of the second.
    Save();
    ASSERT_TRUE(report_);
    std::vector<TexturePlacement> done;
    for (const PlacementResult& result : report_->textures) done.push_back(result.placement);
    EXPECT_EQ(actions(done), actions(plan));
}

// Both records are patched with the shared name although one texture is placed. The content
// "first" shows that the second entry did not write over it, even though its own original was on
// the CD and differs.
TEST_F(SaveWorkflowTest, TwoEntriesWithTheSameNewName) {
    Load({"tx_a.dds", "tx_b.dds"});
    PutOriginal("tx_a.dds", "first");
    PutOriginal("tx_b.dds", "second");
    Rename(0, "tx_c.dds");
    Rename(1, "tx_c.dds");
    const std::string dest = TexturesDir() + "tx_c.dds";

    // The first places the texture; the second finds it there.
    EXPECT_EQ(Save(), Complete({Expand(kCopied, CdPath() + "tx_a.dds", dest), Expand(kPresent, "", dest)}));
    EXPECT_TRUE(ui_.boxes.empty());
    EXPECT_EQ(ReadText(TexturesFolder() / "tx_c.dds"), "first");
    EXPECT_EQ(ReadBytes(dir_.Path() / "chest02.nif"), Patched({{0, "tx_c.dds"}, {1, "tx_c.dds"}}));
}

// A failed entry does not reserve its name. tx_a.dds has no original, so nothing stands at
// tx_c.dds when the second entry is reached, and that one copies its own texture there.
TEST_F(SaveWorkflowTest, TwoEntriesWithTheSameNewNameWhenTheFirstFails) {
    Load({"tx_a.dds", "tx_b.dds"});
    PutOriginal("tx_b.dds", "second");
    Rename(0, "tx_c.dds");
    Rename(1, "tx_c.dds");
    const std::string dest = TexturesDir() + "tx_c.dds";

    const Lines lines = Save();
    EXPECT_EQ(lines, Complete({Expand(kCopyFailed, "tx_a.dds", dest),
                               Expand(kCopied, CdPath() + "tx_b.dds", dest)}));
    // Six header lines, one line for the failed entry, two for the copied one and two for the mesh
    // make 11. A failed texture gets no COPY line, because there is no file to gather.
    EXPECT_EQ(lines.size(), 11u);
    EXPECT_EQ(ui_.boxes,
              (std::vector<Box>{{MessageWithCause(kCopyFailedText,
                                                  "the texture tx_a.dds was not found in the game's "
                                                  "data, the current folder or the CD"),
                                 DisplayPath(dest), MessageIcon::Error}}));
    EXPECT_EQ(ReadText(TexturesFolder() / "tx_c.dds"), "second");
}

// A placed texture whose name has a folder is gathered into that folder: its
// group's placement line copies into a folder the script makes first.
Lines GatheredInto(Lines group, const std::string& folder) {
    // The group must end in its COPY line, as kCopied and kConverted do. For "oak" that line then
    // names "Textures\oak", and the MKDIR line goes in just before it, giving the order REM,
    // MKDIR, COPY. The group is taken by value, so the shared constants stay as they are.
    group.back() = "COPY /B \"{Dest}\" \"Textures\\" + folder + "\"";
    group.insert(group.end() - 1, "MKDIR \"Textures\\" + folder + "\"");
    return group;
}

TEST_F(SaveWorkflowTest, NewNameInASubfolderIsPlacedOnlyWhereTheSubfolderExistsAndGatheredIntoIt) {
    struct Case {
        std::string name;
        bool subfolderExists;
        Lines group;
        std::vector<Box> boxes;
    };
    // Both new names have the 14 characters of tx_oak_lid.tga, so the length check lets them
    // through. The first keeps the extension and is copied, the second changes it and is
    // converted.
    const std::string same = "oak\\tx_lid.tga";
    const std::string other = "oak\\tx_lid.dds";
    // The message writes the folder with the separator of the platform the test runs on, while the
    // script and the names in the mesh keep the backslash.
    const std::string missing = std::string("the folder Textures") +
                                (NativePathStyle().slashIsSeparator ? "/" : "\\") + "oak does not exist";
    const Case cases[] = {
        {same,
         false,
         kCopyFailed,
         {{MessageWithCause(kCopyFailedText, missing), DisplayPath(TexturesDir() + same),
           MessageIcon::Error}}},
        {other,
         false,
         kCopyFailed,
         {{MessageWithCause(kConversionNotCopiedText, missing), DisplayPath(TexturesDir() + other),
           MessageIcon::Error}}},
        {same, true, GatheredInto(kCopied, "oak"), {}},
        {other, true, GatheredInto(kConverted, "oak"), {}},
    };
    PutOriginal("tx_oak_lid.tga", "oak");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name +
                     (c.subfolderExists ? " into an existing subfolder" : " into a missing subfolder"));
        // The cases share one temporary folder. Without this, a subfolder or texture left by one
        // case would change what the next one finds.
        fs::remove_all(TexturesFolder());
        if (c.subfolderExists) fs::create_directories(TexturesFolder() / "oak");
        // A new object clears the boxes, the answers and the dialog count together. They have to
        // go together, since the count is the index into the answers.
        ui_ = ScriptedSaveUi();
        Load({"tx_oak_lid.tga"});
        Rename(0, c.name);

        EXPECT_EQ(Save(), Complete({Expand(c.group, CdPath() + "tx_oak_lid.tga", TexturesDir() + c.name)}));
        EXPECT_EQ(ui_.boxes, c.boxes);
        // substr(4) cuts "oak\" from the name, which leaves tx_lid.tga or tx_lid.dds to look for
        // inside the subfolder.
        EXPECT_EQ(fs::is_regular_file(TexturesFolder() / "oak" / c.name.substr(4)), c.subfolderExists);
        // A missing subfolder is still missing after the save: the entry fails and the folder is
        // not made for it.
        EXPECT_EQ(fs::exists(TexturesFolder() / "oak"), c.subfolderExists);
    }
}

// The gathered tree repeats where the mesh was saved below the game's Meshes
// folder: the game and the plug-ins made with it name it by that folder.
TEST_F(SaveWorkflowTest, AMeshSavedIntoAFolderOfTheGamesMeshesIsGatheredIntoThatFolder) {
    const fs::path folder = fs::path("Game") / "Data Files" / "Meshes" / "rf";
    fs::create_directories(dir_.Path() / folder);
    // No entry is renamed, so the script holds no texture lines and the folder in its last lines
    // can come from the mesh's target alone.
    Load({"tx_a.dds"});
    const std::string target = (folder / "chest02.nif").string();
    const Lines lines = Save(target);
    // Stops the test before the iterator arithmetic below would step in front of the first line.
    ASSERT_GE(lines.size(), 2u);
    const std::string saved = ToWindowsPath(dir_.File(target));
    // The last two lines are compared alone. The model line before them is the same wherever the
    // mesh is saved, whereas here a MKDIR for Meshes\rf has to come ahead of the COPY into it.
    EXPECT_EQ(Lines(lines.end() - 2, lines.end()),
              (Lines{"MKDIR \"Meshes\\rf\"", "COPY /B \"" + saved + "\" \"Meshes\\rf\""}));
}

// A conversion that fails removes nothing: what stands at Dest then was made by
// someone else (a link, another program's texture written at the same moment).
TEST_F(SaveWorkflowTest, AFailedConversionRemovesNothingItDidNotMake) {
    const std::string dest = TexturesDir() + "tx_b.dds";
    const fs::path at = TexturesFolder() / "tx_b.dds";
    // before lays the obstacle at Dest, and kept tells whether it survived. during is handed to
    // the codec, which calls it when the conversion begins and before it writes, so the plan was
    // made without seeing that file. The codec skips an empty during.
    struct Case {
        const char* what;
        std::function<void()> before;  // what stands at Dest when the save starts
        std::function<void(const std::string&)> during;
        std::function<bool()> kept;
    };
    // The first link also checks that nothing was written through it, as elsewhere.dds must still
    // not exist. In the last case Dest is free when the save starts. The other file appears during
    // the conversion, and then neither the codec nor the copy that follows may replace it.
    const Case cases[] = {
        {"a link that leads nowhere",
         [&] { fs::create_symlink(dir_.Path() / "elsewhere.dds", at); },
         {},
         [&] { return fs::is_symlink(at) && !fs::exists(dir_.Path() / "elsewhere.dds"); }},
        {"a link to a folder",
         [&] { fs::create_directory_symlink(dir_.Path() / "CD", at); },
         {},
         [&] { return fs::is_symlink(at) && fs::is_directory(dir_.Path() / "CD"); }},
        {"another program's texture", [] {}, [&](const std::string&) { WriteText(at, "theirs"); },
         [&] { return ReadText(at) == "theirs"; }},
    };
    PutOriginal("tx_a.tga", "pixels");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(TexturesFolder());
        fs::create_directories(TexturesFolder());
        try {
            c.before();
        } catch (const fs::filesystem_error&) {
            continue;  // no symbolic links here (Windows without the right to make them)
        }
        ui_ = ScriptedSaveUi();
        // Set anew in each round, also when it is empty, so the hook of one case does not run in
        // the next.
        codec_.duringSave = c.during;
        Load({"tx_a.tga"});
        Rename(0, "tx_b.dds");

        EXPECT_EQ(Save(), Complete({Expand(kCopyFailed, CdPath() + "tx_a.tga", dest)}));
        // A link to a folder is a folder the plan sees; the others show only when the copy fails.
        const std::string cause = std::string(c.what) == "a link to a folder"
                                      ? "a folder of that name stands in its place"
                                      : "the image could not be written as a DDS file; " +
                                            DisplayPath(CdPath() + "tx_a.tga") +
                                            " could not be copied to Textures";
        EXPECT_EQ(ui_.boxes, (std::vector<Box>{{MessageWithCause(kConversionNotCopiedText, cause),
                                                DisplayPath(dest), MessageIcon::Error}}));
        EXPECT_TRUE(c.kept());
    }
}

TEST_F(SaveWorkflowTest, TexturesFolderThatCannotBeMadeFailsEveryEntry) {
    // A regular file takes the name of the folder, so the folder can be neither found nor created.
    WriteText(TexturesFolder(), "a file where the textures folder should be");
    Load({"tx_a.dds", "tx_b.tga"});
    PutOriginal("tx_a.dds", "a");
    PutOriginal("tx_b.tga", "b");
    Rename(0, "tx_c.dds");
    Rename(1, "tx_d.dds");
    const std::string destC = TexturesDir() + "tx_c.dds";
    const std::string destD = TexturesDir() + "tx_d.dds";

    // Both originals exist, so the folder alone is to blame. The two boxes share one cause but
    // differ in their text, since tx_a.dds would have been copied and tx_b.tga converted.
    EXPECT_EQ(Save(), Complete({Expand(kCopyFailed, CdPath() + "tx_a.dds", destC),
                                Expand(kCopyFailed, CdPath() + "tx_b.tga", destD)}));
    // Foreseen: a file stands where the textures folder would be made.
    const std::string cause = "a file stands where the folder Textures should be";
    EXPECT_EQ(
        ui_.boxes,
        (std::vector<Box>{
            {MessageWithCause(kCopyFailedText, cause), DisplayPath(destC), MessageIcon::Error},
            {MessageWithCause(kConversionNotCopiedText, cause), DisplayPath(destD), MessageIcon::Error}}));
    // Planned after the save, which is still a fair check because the save left the blocking file
    // where it was and the plan meets the same obstacle.
    const std::vector<TexturePlacement> plan = SavePlanner(SystemFileServices()).Plan(list_, inputs_);
    ASSERT_EQ(plan.size(), 2u);
    EXPECT_EQ(plan[0].action, PlacementAction::FolderMissing);
    // Textures that could not be placed do not hold back the mesh, which is written with both new
    // names.
    EXPECT_EQ(ReadBytes(dir_.Path() / "chest02.nif"), Patched({{0, "tx_c.dds"}, {1, "tx_d.dds"}}));
}

TEST_F(SaveWorkflowTest, SearchPathIsComposedFromTheInputsAtTheMomentOfTheSave) {
    Load({"tx_a.dds"});
    Rename(0, "tx_b.dds");
    // This CD path has no trailing separator and its texture lies below Data Files\Textures,
    // unlike the CD from SetUp, where originals lie in the root. The test thus covers the last
    // part of the search path. The first CD holds no tx_a.dds, so a path composed too early would
    // find nothing.
    fs::create_directories(dir_.Path() / "CD2" / "Data Files" / "Textures");
    WriteText(dir_.Path() / "CD2" / "Data Files" / "Textures" / "tx_a.dds", "from the second CD");
    // Changed after the workflow was made, as the options window's controls may be.
    inputs_.cdPath = dir_.File("CD2");

    const Lines lines = Save();

    const std::string source = dir_.File("CD2") + "\\Data Files\\Textures\\tx_a.dds";
    EXPECT_EQ(lines, Complete({Expand(kCopied, source, TexturesDir() + "tx_b.dds")}));
    EXPECT_EQ(ReadText(TexturesFolder() / "tx_b.dds"), "from the second CD");
}

TEST_F(SaveWorkflowTest, ScriptThatCannotBeCreatedEndsTheSaveBeforeAnythingElse) {
    // The script is opened first, so when that fails neither the texture, whose original is on the
    // CD, nor the mesh has been touched.
    const IoError error = SaveBlockedBy("chest02.LOG", "read-only script");

    EXPECT_EQ(error.Code(), kErrorAccessDenied);
    EXPECT_EQ(ReadText(dir_.Path() / "chest02.LOG"), "read-only script");
    EXPECT_FALSE(fs::exists(dir_.Path() / "chest02.nif"));
    EXPECT_FALSE(fs::exists(TexturesFolder()));
    EXPECT_EQ(ImageContent(), mesh_.Bytes);
    EXPECT_TRUE(codec_.loaded.empty());
    EXPECT_TRUE(ui_.boxes.empty());
}

// The order of a save shows in what is left behind: the script is opened, the texture placed and
// recorded, the model line written, and then the mesh fails. The work done up to there stays, and
// the COPY line for the mesh is missing because it comes after the mesh.
TEST_F(SaveWorkflowTest, MeshThatCannotBeWrittenLeavesTheOldTargetAndAScriptUpToTheModelLine) {
    const IoError error = SaveBlockedBy("chest02.nif", "old mesh");

    EXPECT_EQ(error.Code(), kErrorAccessDenied);
    EXPECT_EQ(ReadText(dir_.Path() / "chest02.nif"), "old mesh");
    Lines expected = Complete({Expand(kCopied, CdPath() + "tx_a.dds", TexturesDir() + "tx_b.dds")});
    expected.pop_back();  // no mesh placement line
    EXPECT_EQ(ScriptLines(ReadText(dir_.Path() / "chest02.LOG")), expected);
    EXPECT_EQ(ReadText(TexturesFolder() / "tx_b.dds"), "pixels");
    EXPECT_EQ(ImageContent(), mesh_.Bytes);
    // The full listing also shows that the failed write left no extra file beside the old mesh.
    EXPECT_EQ(ListFiles(dir_.Path()), (Lines{"CD/tx_a.dds", "Game/Data Files/Textures/tx_b.dds",
                                             "chest02.LOG", "chest02.nif", "loaded.nif"}));
}

// For chest02.LOG the script gets the same path as the mesh. The textures come first and run to
// their end, one copied because the codec cannot load it and one not found. The clash shows when
// the mesh is due, and the script with its texture lines survives.
TEST_F(SaveWorkflowTest, TargetNamedLikeItsScriptEndsAtTheMeshAfterEveryTexture) {
    Load({"tx_a.tga", "tx_b.dds"});
    PutOriginal("tx_a.tga", "oak");
    Rename(0, "tx_c.dds");
    Rename(1, "tx_d.dds");
    codec_.failLoad = true;
    // The script holds the target open for writing, so the mesh may not replace it.
    const IoError error = SaveFailing("chest02.LOG");

    EXPECT_EQ(error.Code(), kErrorSharingViolation);
    EXPECT_EQ(ErrorReportText(error.what()), "I/O error 32.");
    Lines expected = Complete({Expand(kCopied, CdPath() + "tx_a.tga", TexturesDir() + "tx_c.dds"),
                               Expand(kCopyFailed, "tx_b.dds", TexturesDir() + "tx_d.dds")},
                              "chest02.LOG");
    expected.pop_back();
    EXPECT_EQ(ScriptLines(ReadText(dir_.Path() / "chest02.LOG")), expected);
    EXPECT_EQ(ui_.boxes, (std::vector<Box>{
                             {MessageWithCause(kConvertedCopiedText, DisplayPath(CdPath() + "tx_a.tga") +
                                                                         " could not be read as an image"),
                              DisplayPath(TexturesDir() + "tx_c.dds"), MessageIcon::Warning},
                             {MessageWithCause(kCopyFailedText,
                                               "the texture tx_b.dds was not found in the game's data, the "
                                               "current folder or the CD"),
                              DisplayPath(TexturesDir() + "tx_d.dds"), MessageIcon::Error}}));
    EXPECT_EQ(ListFiles(dir_.Path()),
              (Lines{"CD/tx_a.tga", "Game/Data Files/Textures/tx_c.dds", "chest02.LOG", "loaded.nif"}));
}

// A real Morrowind mesh with one texture record, loaded as "Load from..." does;
// its bytes.
class RealMeshSaveTest : public SaveWorkflowTest {
  protected:
    // Takes the steps of Load with the bytes of a file from the test data. mesh_ is not filled, so
    // Patched and mesh_.Bytes are of no use after this call, and tests compare with the returned
    // bytes.
    std::vector<unsigned char> LoadRealMesh() {
        const std::vector<unsigned char> bytes =
            ReadBytes(DataFile("rfuzzo-tes3-mods__Flin_meshes_rf_acorns.ace.nif"));
        WriteBytes(dir_.Path() / "loaded.nif", bytes);
        opened_ = dir_.File("loaded.nif");
        LoadMeshImage(image_, opened_);
        BuildTextureEntries(list_, FindTextureRecords(image_));
        return bytes;
    }
};

TEST_F(RealMeshSaveTest, NameOfAnotherLengthIsRewrittenIntoARealMeshWhereAllowed) {
    const std::vector<unsigned char> original = LoadRealMesh();
    ASSERT_EQ(list_.Count(), 1u);
    const std::string oldName(list_[0].OrigName);
    const std::size_t at = static_cast<std::size_t>(list_[0].RecordOffset);
    fs::create_directories(dir_.Path() / "CD" / "textures" / "rf");
    // The loaded name carries its folders, so the original has to lie below textures\rf in the
    // root of the CD to be found as the CD path plus that name.
    WriteText(dir_.Path() / "CD" / "textures" / "rf" / "flin_cards.tga", "cards");
    ASSERT_EQ(oldName, "textures\\rf\\flin_cards.tga");
    const std::string newName = "flin_cards_mymod.dds";
    Rename(0, newName);
    ASSERT_EQ(list_[0].State, tsBadLength);
    // The loaded name has 26 characters and the new one 20. The indicator counts how many the new
    // name is short, hence "+6" for a shorter name.
    ASSERT_EQ(list_.LengthIndicator(), "+6");  // the row still shows that its length changed

    // The state of the entry remains tsBadLength; what lets the save go on is this switch, given
    // as a function that the workflow can ask.
    workflow_.AllowAnyLength([] { return true; });
    EXPECT_EQ(Save(), Complete({Expand(kConverted, CdPath() + oldName, TexturesDir() + newName)}));
    EXPECT_TRUE(ui_.boxes.empty());

    // Every byte kept in order but the length field and the name.
    std::vector<unsigned char> expected(original.begin(),
                                        original.begin() + static_cast<std::ptrdiff_t>(at) + 32);
    // The length field is four bytes, lowest first, at offset 32 of the record, and the name
    // follows at 36. For 20 characters it reads 20, 0, 0, 0. One byte is enough here because the
    // name is shorter than 256. The loaded bytes go on at 36 + 26 = 62, so the file ends up 6
    // bytes shorter.
    expected.insert(expected.end(), {static_cast<unsigned char>(newName.size()), 0, 0, 0});
    expected.insert(expected.end(), newName.begin(), newName.end());
    expected.insert(expected.end(), original.begin() + static_cast<std::ptrdiff_t>(at + 36 + oldName.size()),
                    original.end());
    EXPECT_EQ(ReadBytes(dir_.Path() / "chest02.nif"), expected);
    EXPECT_EQ(ImageContent(), original);  // the loaded mesh stays as it was, for the next save
}

TEST_F(RealMeshSaveTest, RewriteThatDoesNotReadBackAsExpectedWritesNothing) {
    const std::vector<unsigned char> original = LoadRealMesh();
    // A name that holds a texture record of its own would read back as one more record.
    const std::string tag(std::begin(TextureTag), std::end(TextureTag));
    // The name imitates a record: the tag, 13 bytes for the fields between the tag and the length,
    // and four zero bytes that read as a name of length 0. A search for records in the rewritten
    // mesh would find this one inside the real one.
    Rename(0, tag + std::string(13, 'z') + std::string(4, '\0'));
    workflow_.AllowAnyLength([] { return true; });
    WriteText(dir_.Path() / "chest02.nif", "the user's mesh");
    ui_.answers.push_back(dir_.File("chest02.nif"));

    try {
        workflow_.SaveAs(ui_, opened_);
        ADD_FAILURE() << "the save went through";
    } catch (const Error& error) {
        EXPECT_EQ(
            std::string(error.what()),
            "The mesh cannot be saved with names of another length: the rewritten mesh does not read back as "
            "expected");
    }
    // The listing has no chest02.LOG, so a refused rewrite leaves not even a script behind, and
    // the user's mesh keeps its content.
    EXPECT_EQ(ListFiles(dir_.Path()), (Lines{"chest02.nif", "loaded.nif"}));
    EXPECT_EQ(ReadText(dir_.Path() / "chest02.nif"), "the user's mesh");
    EXPECT_EQ(ImageContent(), original);
}

// What a save writes is the mesh as loaded with the names the list shows now:
// a name renamed back after a save is saved as loaded, not as the earlier save
// left it.
TEST_F(SaveWorkflowTest, ANameRenamedBackAfterASaveIsSavedAsLoaded) {
    // Three saves from one loaded mesh, with both names changed, then one, then none. Unchanged
    // entries are not patched, so if a save left its new names in the loaded image, second.nif
    // would still hold tx_x.dds for the entry that was renamed back.
    Load({"tx_a.dds", "tx_b.dds"});
    PutOriginal("tx_a.dds", "first");
    PutOriginal("tx_b.dds", "second");
    Rename(0, "tx_x.dds");
    Rename(1, "tx_y.dds");
    Save("first.nif");
    EXPECT_EQ(ReadBytes(dir_.Path() / "first.nif"), Patched({{0, "tx_x.dds"}, {1, "tx_y.dds"}}));
    EXPECT_EQ(ImageContent(), mesh_.Bytes);

    Rename(0, "tx_a.dds");
    ASSERT_EQ(list_[0].State, tsUnchanged);
    Save("second.nif");
    EXPECT_EQ(ReadBytes(dir_.Path() / "second.nif"), Patched({{1, "tx_y.dds"}}));

    Rename(1, "tx_b.dds");
    // With both names back there is nothing to place, so the script has no texture lines and the
    // mesh equals the loaded bytes.
    EXPECT_EQ(Save("third.nif"), Complete({}, "third.nif"));
    EXPECT_EQ(ReadBytes(dir_.Path() / "third.nif"), mesh_.Bytes);
    EXPECT_EQ(ImageContent(), mesh_.Bytes);
}

// The same where the next save rewrites names of another length: the records
// the list shows unchanged hold their loaded names.
TEST_F(RealMeshSaveTest, ANameRenamedBackIsSavedAsLoadedAlsoWhereAnotherIsRewritten) {
    const std::vector<unsigned char> original = ReadBytes(
        DataFile("rfuzzo-tes3-mods__Immersive-Travel_00-Core_Meshes_l_light_paper_lantern_01_NR.nif"));
    WriteBytes(dir_.Path() / "loaded.nif", original);
    opened_ = dir_.File("loaded.nif");
    LoadMeshImage(image_, opened_);
    BuildTextureEntries(list_, FindTextureRecords(image_));
    // The names are looked up by index below, so these checks stop the test early if the mesh from
    // the test data does not hold the three records it counts on.
    ASSERT_EQ(list_.Count(), 3u);
    ASSERT_EQ(std::string(list_[1].OrigName), "tx_metal_6th_bells.dds");
    ASSERT_EQ(std::string(list_[2].OrigName), "tx_metal_6th_top.dds");
    // Searches the raw bytes, so it finds a name wherever the rewrite has moved it and needs no
    // offsets.
    const auto holds = [](const std::vector<unsigned char>& bytes, const std::string& text) {
        return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
    };

    // The same length as the loaded name, so the first save is a plain patch and needs no leave
    // for other lengths.
    Rename(1, "tx_metal_6th_bellz.dds");
    Save("first.nif");
    ASSERT_TRUE(holds(ReadBytes(dir_.Path() / "first.nif"), "tx_metal_6th_bellz.dds"));

    Rename(1, "tx_metal_6th_bells.dds");
    Rename(2, "tx_metal_6th_top_mymod.dds");
    workflow_.AllowAnyLength([] { return true; });
    Save("second.nif");
    const std::vector<unsigned char> saved = ReadBytes(dir_.Path() / "second.nif");
    EXPECT_TRUE(holds(saved, "tx_metal_6th_bells.dds"));
    EXPECT_FALSE(holds(saved, "tx_metal_6th_bellz.dds"));
    EXPECT_TRUE(holds(saved, "tx_metal_6th_top_mymod.dds"));
    // One name grew by the 6 characters of "_mymod" and the other is back at its loaded length, so
    // the file grows by exactly 6.
    EXPECT_EQ(saved.size(), original.size() + 6);
    EXPECT_EQ(ImageContent(), original);
}

// Entry 0 keeps its length and could be saved, but entry 1 goes from 8 to 14 characters, and the
// filler around these records is no mesh that could be rewritten. The whole save is refused before
// the dialog, and the box names the entry that stands in the way.
TEST_F(SaveWorkflowTest, NameOfAnotherLengthOnAnUnprovenRecordIsRefusedNamingTheTexture) {
    Load({"tx_a.dds", "tx_b.dds"});  // not a mesh whose structure proves anything
    PutOriginal("tx_a.dds", "pixels");
    Rename(0, "tx_x.dds");
    Rename(1, "mymod\\tx_b.dds");
    bool allowed = true;
    // The variable is captured by reference, so the change further down reaches the workflow
    // without another call here.
    workflow_.AllowAnyLength([&allowed] { return allowed; });

    workflow_.SaveAs(ui_, opened_);
    ASSERT_EQ(ui_.boxes.size(), 1u);
    EXPECT_EQ(ui_.boxes[0].text,
              "\"tx_b.dds\" cannot be renamed to \"mymod\\tx_b.dds\": the mesh is not a NetImmerse 4.0.0.2 "
              "file.\nOnly names of the same length can be saved for these textures.");
    EXPECT_EQ(ui_.boxes[0].caption, "Error");
    EXPECT_EQ(ui_.dialogs, 0);
    EXPECT_EQ(ListFiles(dir_.Path()), (Lines{"CD/tx_a.dds", "loaded.nif"}));

    // Switched off at the moment of the save: the usual refusal.
    allowed = false;
    workflow_.SaveAs(ui_, opened_);
    // The first box is still in the list, so the second refusal is read from its end. With the
    // switch off the text is about the length and no longer about the format of the mesh.
    EXPECT_EQ(ui_.boxes.back(), (Box{"Bad name length in textures list!\nmymod\\tx_b.dds has 14 characters, "
                                     "tx_b.dds 8\nGive each the length of its original name, or tick Allow "
                                     "names of another length in Options.",
                                     "Error", MessageIcon::Error}));
    EXPECT_EQ(ImageContent(), mesh_.Bytes);
}

TEST(ExtensionChangedTest, ComparesExtensionsIgnoringAsciiCase) {
    struct Case {
        std::string name;
        std::string origName;
        bool changed;
    };
    // In "a.b\texture" the dot belongs to the folder, so both names have no extension and count as
    // equal. "tx_a." does have one, a lone dot, and differs from "tx_ab", which has none. The
    // bytes C9 and E9 are 20 hex apart like "A" and "a", yet they stay different.
    const Case cases[] = {
        {"tx_oak_top.dds", "tx_oak_lid.tga", true},
        {"TX_OAK_LID.TGA", "tx_oak_lid.tga", false},
        {"tx_oak_lid_tga", "tx_oak_lid.tga", true},
        {"a.b\\texture", "a.b\\texturf", false},
        {"tx.DdS", "tx.dDs", false},
        {"tx.dds", "tx.dd", true},
        {"tx.\xC9", "tx.\xE9", true},  // only a to z are folded
        {"tx_a.", "tx_ab", true},
        {"a:b.dds", "a:b.DDS", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtensionChanged(c.name, c.origName, WindowsPathStyle()), c.changed)
            << c.name << " " << c.origName;
    }
}

TEST(ExtensionChangedTest, FollowsThePathStyle) {
    // "/" ends an extension only where it separates.
    EXPECT_FALSE(ExtensionChanged("a.b/tex", "a.b/tey", PosixPathStyle()));
    // Here "/" is an ordinary character, so the first name has the extension ".b/tex". In the
    // second the backslash ends the folder a.b and "tey" has none, hence a change.
    EXPECT_TRUE(ExtensionChanged("a.b/tex", "a.b\\tey", WindowsPathStyle()));
    // Under code page 932 the second byte of 0x95 0x5C is no "\", so ".dd" plus
    // that character is an extension.
    const PathStyle cp932{false, IsLeadByteCodePage932};
    EXPECT_TRUE(ExtensionChanged("a.dd\x95\\", "a", cp932));
    // Without lead bytes the last byte is a separator, so the dot lies in the folder part, the
    // name after it is empty, and neither side has an extension.
    EXPECT_FALSE(ExtensionChanged("a.dd\x95\\", "a", WindowsPathStyle()));
}

}  // namespace
}  // namespace velmora::test
