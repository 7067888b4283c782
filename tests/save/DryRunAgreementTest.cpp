/*
 * Runs texture renames through the planner and then through a real save in a temporary folder, and
 * checks that both tell the same story. The table-driven test lays out a game folder and a CD for
 * each case, loads and renames, plans, and only then saves, because the save changes the very
 * files the plan looks at. Plan and report are then compared entry by entry. The remaining tests
 * run the save alone, for conversion failures set off in the codec and for the exact wording of
 * the message boxes, which the fixture's ui_ collects.
 */
#include <functional>

#include "SaveWorkflowFixture.h"

namespace velmora::test {
namespace {

// What the dry run says must be what the save then does, cause included. Each case
// sets up the files, renames, plans (the dry run), then saves for real.
class DryRunAgreementTest : public SaveWorkflowTest {
  protected:
    // A folder below the textures folder as the messages show it.
    static std::string Below(const std::string& folder) {
        // The separator follows the platform, giving Textures/mw or Textures\mw, so one expected
        // text serves both.
        return std::string("Textures") + (NativePathStyle().slashIsSeparator ? "/" : "\\") + folder;
    }
};

// The vectors actions, outcomes and causes run in parallel, one entry per planned texture. Only
// the length of actions is checked against plan and report; the other two are indexed with the
// same i, so a new case must fill all three to equal length.
struct AgreementCase {
    const char* what;
    std::vector<std::string> meshNames;
    // Row in meshNames, counted from 0, and the new name for it.
    std::vector<std::pair<int, std::string>> renames;
    // Called after loading and renaming but before planning, with the folder that holds Game and
    // CD. Left empty when the case needs no files.
    std::function<void(DryRunAgreementTest&, const fs::path& dir)> setUp;
    std::vector<PlacementAction> actions;
    std::vector<PlacementOutcome> outcomes;
    // Compared as the beginning of the real cause, so an entry may stop where a path that varies
    // begins.
    std::vector<std::string> causes;  // "" where nothing went wrong
};

// The outcome each planned action must end in.
PlacementOutcome Expected(PlacementAction action) {
    switch (action) {
        case PlacementAction::AlreadyPresent:
            return PlacementOutcome::AlreadyPresent;
        case PlacementAction::Convert:
            return PlacementOutcome::Converted;
        case PlacementAction::Copy:
            return PlacementOutcome::Copied;
        case PlacementAction::NoGameFolder:
            return PlacementOutcome::NoGameFolder;
        // Takes in SourceNotFound, FolderMissing, DestIsFolder and BadName. An action added later
        // lands here too, and needs its own case if it ends in anything but NotCopied.
        default:
            return PlacementOutcome::NotCopied;
    }
}

TEST_F(DryRunAgreementTest, DryRunPredictsEveryOutcomeAndCauseOfTheSave) {
    // The name is captured by value because the returned function is stored in the case and
    // outlives this call's parameter.
    const auto cd = [](const std::string& name) {
        return [name](DryRunAgreementTest&, const fs::path& dir) { WriteText(dir / "CD" / name, "pixels"); };
    };
    // The plan has to count what earlier records will place. With two records both renamed to
    // tx_b.dds, the first plans Copy and the second AlreadyPresent, though no tx_b.dds exists yet.
    // If the first has no original, nothing will be placed, so the second plans a Copy of its own.
    const std::vector<AgreementCase> cases = {
        {"copied",
         {"tx_a.dds"},
         {{0, "tx_b.dds"}},
         cd("tx_a.dds"),
         {PlacementAction::Copy},
         {PlacementOutcome::Copied},
         {""}},
        {"converted",
         {"tx_a.dds"},
         {{0, "tx_a.tga"}},
         cd("tx_a.dds"),
         {PlacementAction::Convert},
         {PlacementOutcome::Converted},
         {""}},
        {"original nowhere",
         {"tx_a.dds"},
         {{0, "tx_b.dds"}},
         {},
         {PlacementAction::SourceNotFound},
         {PlacementOutcome::NotCopied},
         {"the texture tx_a.dds was not found in the game's data, the current folder or the CD"}},
        {"a subfolder that does not exist",
         {"tx_aaaaa.dds"},
         {{0, "mw\\tx_aa.dds"}},
         cd("tx_aaaaa.dds"),
         {PlacementAction::FolderMissing},
         {PlacementOutcome::NotCopied},
         {"the folder " + Below("mw") + " does not exist"}},
        {"a subfolder that does not exist, another extension",
         {"tx_aaaaa.dds"},
         {{0, "mw\\tx_aa.tga"}},
         cd("tx_aaaaa.dds"),
         {PlacementAction::FolderMissing},
         {PlacementOutcome::NotCopied},
         {"the folder " + Below("mw") + " does not exist"}},
        {"a subfolder that exists",
         {"tx_aaaaa.dds"},
         {{0, "mw\\tx_aa.dds"}},
         [](DryRunAgreementTest&, const fs::path& dir) {
             WriteText(dir / "CD" / "tx_aaaaa.dds", "pixels");
             fs::create_directories(dir / "Game" / "Data Files" / "Textures" / "mw");
         },
         {PlacementAction::Copy},
         {PlacementOutcome::Copied},
         {""}},
        {"a folder at the destination",
         {"tx_a.dds"},
         {{0, "tx_b.dds"}},
         [](DryRunAgreementTest&, const fs::path& dir) {
             WriteText(dir / "CD" / "tx_a.dds", "pixels");
             // A folder at the exact destination path exists but is no file, so it must not pass
             // for a texture already present.
             fs::create_directories(dir / "Game" / "Data Files" / "Textures" / "tx_b.dds");
         },
         {PlacementAction::DestIsFolder},
         {PlacementOutcome::NotCopied},
         {"a folder of that name stands in its place"}},
        {"a name no file may have",
         {"tx_a.dds"},
         {{0, "tx_?.dds"}},
         cd("tx_a.dds"),
         {PlacementAction::BadName},
         {PlacementOutcome::NotCopied},
         {"the name tx_?.dds holds a character that no file name may hold (< > : \" | ? *)"}},
        {"two records, one new name",
         {"tx_a.dds", "tx_c.dds"},
         {{0, "tx_b.dds"}, {1, "tx_b.dds"}},
         [](DryRunAgreementTest&, const fs::path& dir) {
             // Both originals exist, so the second record's AlreadyPresent can only come from the
             // shared destination.
             WriteText(dir / "CD" / "tx_a.dds", "a");
             WriteText(dir / "CD" / "tx_c.dds", "c");
         },
         {PlacementAction::Copy, PlacementAction::AlreadyPresent},
         {PlacementOutcome::Copied, PlacementOutcome::AlreadyPresent},
         {"", ""}},
        {"the first of two fails, the second tries its own",
         {"tx_a.dds", "tx_c.dds"},
         {{0, "tx_b.dds"}, {1, "tx_b.dds"}},
         cd("tx_c.dds"),
         {PlacementAction::SourceNotFound, PlacementAction::Copy},
         {PlacementOutcome::NotCopied, PlacementOutcome::Copied},
         {"the texture tx_a.dds was not found in the game's data, the current folder or the CD", ""}},
        {"no game folder",
         {"tx_a.dds"},
         {{0, "tx_b.dds"}},
         [](DryRunAgreementTest&, const fs::path& dir) {
             WriteText(dir / "CD" / "tx_a.dds", "pixels");
             // The loop makes Game for every case before setUp is called; this one takes it away
             // again.
             fs::remove_all(dir / "Game");
         },
         {PlacementAction::NoGameFolder},
         {PlacementOutcome::NoGameFolder},
         {"the game's data folder "}},
    };
    for (const AgreementCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh game and CD per case.
        fs::remove_all(dir_.Path() / "Game");
        fs::remove_all(dir_.Path() / "CD");
        fs::create_directories(dir_.Path() / "CD");
        fs::create_directories(dir_.Path() / "Game" / "Data Files");
        fs::remove(dir_.Path() / "chest02.nif");
        // Comes before the renames, whose rows count into the names loaded here.
        Load(c.meshNames);
        for (const auto& [row, name] : c.renames) Rename(row, name);
        if (c.setUp) c.setUp(*this, dir_.Path());

        // Planned before the save: afterwards the copied texture would be found in its place and
        // the plan would say AlreadyPresent.
        SavePlanner planner(SystemFileServices());
        const std::vector<TexturePlacement> plan =
            planner.Plan(list_, inputs_, false, dir_.File("chest02.nif"));
        const SaveLocations where = LocationsFor(inputs_, dir_.File("chest02.nif"));
        ui_.boxes.clear();
        (void)Save();
        ASSERT_TRUE(report_.has_value());
        ASSERT_EQ(plan.size(), c.actions.size());
        ASSERT_EQ(report_->textures.size(), c.actions.size());
        for (std::size_t i = 0; i < plan.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(plan[i].action, c.actions[i]);
            EXPECT_EQ(report_->textures[i].outcome, c.outcomes[i]);
            // Ties the outcome to the plan itself, while the check above ties it to the table.
            EXPECT_EQ(report_->textures[i].outcome, Expected(plan[i].action));
            const std::string planned = PlannedFailureCause(plan[i], where);
            EXPECT_EQ(report_->textures[i].cause, planned);
            // Passes for any cause when the expected one is "", as it then compares two empty
            // strings. The next check catches a cause where none belongs.
            EXPECT_EQ(planned.substr(0, c.causes[i].size()), c.causes[i]);
            EXPECT_EQ(planned.empty(), c.causes[i].empty());
            if (report_->textures[i].outcome == PlacementOutcome::NotCopied) {
                // The box: the fixed line, then the same cause; the caption the destination as shown.
                ASSERT_TRUE(report_->textures[i].message.has_value());
                const std::string& text = report_->textures[i].message->text;
                // Drops the first line of the box. Without a line break, find gives npos, adding 1
                // wraps to 0, and the whole text is compared.
                EXPECT_EQ(text.substr(text.find('\n') + 1), planned);
                EXPECT_EQ(report_->textures[i].message->caption, DisplayPath(plan[i].dest));
            }
        }
    }
}

TEST_F(DryRunAgreementTest, ConversionFailuresNameTheStepThatFailed) {
    Load({"tx_a.dds", "tx_c.dds"});
    PutOriginal("tx_a.dds", "a");
    PutOriginal("tx_c.dds", "c");
    Rename(0, "tx_a.tga");
    Rename(1, "tx_c.bmp");
    // Reading still works and only writing fails, so the originals are copied under their new
    // names unconverted.
    codec_.failSave = true;
    (void)Save();
    ASSERT_EQ(report_->textures.size(), 2u);
    for (const PlacementResult& result : report_->textures) {
        EXPECT_EQ(result.outcome, PlacementOutcome::CopiedUnconverted);
        // The last letter tells the formats apart: tx_a.tga ends in a, tx_c.bmp in p.
        EXPECT_EQ(result.cause, std::string("the image could not be written as a ") +
                                    (result.placement.dest.back() == 'a' ? "TGA" : "BMP") + " file");
        EXPECT_EQ(result.message->text, std::string(kConvertedCopiedText) + "\n" + result.cause);
    }
    codec_.failSave = false;
    codec_.failLoad = true;
    // A new name, because the first save already put a file at tx_a.tga. Row 1 keeps tx_c.bmp,
    // whose place is filled as well, so only the first result is checked below.
    Rename(0, "tx_a.bmp");
    (void)Save("other.nif");
    ASSERT_EQ(report_->textures.size(), 2u);
    EXPECT_EQ(report_->textures[0].outcome, PlacementOutcome::CopiedUnconverted);
    EXPECT_EQ(report_->textures[0].cause,
              DisplayPath(report_->textures[0].placement.source.path) + " could not be read as an image");
}

TEST_F(DryRunAgreementTest, BadLengthBoxNamesTheTexturesAndTheWayOut) {
    Load({"tx_a.dds", "tx_c.dds", "tx_d.dds"});
    // One name too long, 9 characters against 8, and below one too short, 5 against 8. Row 1 keeps
    // its name and must not be listed; both bad names share a single box.
    Rename(0, "tx_ab.dds");
    Rename(2, "t.dds");
    (void)workflow_.SaveAs(ui_, opened_);
    ASSERT_EQ(ui_.boxes.size(), 1u);
    EXPECT_EQ(ui_.boxes[0].text,
              "Bad name length in textures list!\n"
              "tx_ab.dds has 9 characters, tx_a.dds 8\n"
              "t.dds has 5 characters, tx_d.dds 8\n"
              "Give each the length of its original name, or tick Allow names of another length in Options.");
    EXPECT_EQ(ui_.boxes[0].caption, "Error");
}

TEST_F(DryRunAgreementTest, SaveSaysWhenARenamedNameIsStillNamedByAnotherRecord) {
    // Three records name tx_a.dds. Renaming one leaves two, hence "1 record" and "2 other records"
    // in the box. The only record of tx_c.dds is renamed, so that name is not reported.
    Load({"tx_a.dds", "tx_a.dds", "tx_a.dds", "tx_c.dds"});
    PutOriginal("tx_a.dds", "a");
    PutOriginal("tx_c.dds", "c");
    Rename(1, "tx_b.dds");
    Rename(3, "tx_d.dds");
    (void)Save();
    ASSERT_EQ(report_->stillNamed.size(), 1u);
    EXPECT_EQ(report_->stillNamed[0].origName, "tx_a.dds");
    ASSERT_EQ(ui_.boxes.size(), 1u);
    EXPECT_EQ(ui_.boxes[0].text, std::string(kStillNamedText) +
                                     "\ntx_a.dds is renamed in 1 record but still named by 2 other records");
    EXPECT_EQ(ui_.boxes[0].icon, MessageIcon::Warning);

    // Every record renamed: nothing to say.
    Rename(0, "tx_b.dds");
    Rename(2, "tx_b.dds");
    // Drops the warning of the first save, so that the empty check at the end speaks for the
    // second save alone.
    ui_.boxes.clear();
    (void)Save("other.nif");
    EXPECT_TRUE(report_->stillNamed.empty());
    EXPECT_TRUE(ui_.boxes.empty());
}

}  // namespace
}  // namespace velmora::test
