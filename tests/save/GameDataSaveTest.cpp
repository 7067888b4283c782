#include <algorithm>

#include "SaveWorkflowFixture.h"
#include "support/BsaFixture.h"

namespace velmora::test {
namespace {

// The game's own data beside the search path: Morrowind.bsa in the data folder,
// a loose DDS stand-in, and a texture on the CD that the search path finds.
class GameDataSaveTest : public SaveWorkflowTest {
  protected:
    void SetUp() override {
        SaveWorkflowTest::SetUp();
        fs::create_directories(TexturesFolder());
        WriteText(TexturesFolder() / "tx_lo.dds", "loose dds");
        WriteBytes(dir_.Path() / "Game" / "Data Files" / "Morrowind.bsa",
                   MakeBsa({{"textures\\tx_arch.dds", "archived dds"},
                            {"textures\\tx_conv.dds", "dds to convert"},
                            {"textures\\tx_t.tga", "archived tga"}}));
        gameData_ = std::make_unique<GameDataView>(MorrowindSources(dir_.File("Game")));
        gameData_->Refresh();
        workflow_.SetGameData(gameData_.get());
    }

    std::string Archive(const std::string& entry) const {
        return dir_.File("Game") + "\\Data Files\\Morrowind.bsa\\" + entry;
    }

    std::unique_ptr<GameDataView> gameData_;
};

TEST_F(GameDataSaveTest, TakesTheOriginalWhereTheGameFindsItAndNamesItInTheScript) {
    fs::create_directories(dir_.Path() / "CD" / "textures");
    WriteText(dir_.Path() / "CD" / "textures" / "tx_cd.dds", "on the CD");
    Load({"tx_arch.tga", "tx_conv.tga", "textures\\tx_lo.tga", "tx_t.tga", "textures\\tx_cd.dds",
          "tx_gone.tga"});
    Rename(0, "tx_arcX.tga");
    Rename(1, "tx_conw.bmp");
    Rename(2, "textures\\tx_lX.tga");
    Rename(3, "tx_u.tga");
    Rename(4, "TEXTURES/tx_cX.dds");
    Rename(5, "tx_goXe.tga");

    const Lines lines = Save();

    const std::string t = TexturesDir();
    EXPECT_EQ(lines, Complete({Expand(kCopied, Archive("textures\\tx_arch.dds"), t + "tx_arcX.dds"),
                               Expand(kConverted, Archive("textures\\tx_conv.dds"), t + "tx_conw.bmp"),
                               Expand(kCopied, t + "tx_lo.dds", t + "tx_lX.dds"),
                               Expand(kCopied, Archive("textures\\tx_t.tga"), t + "tx_u.tga"),
                               Expand(kCopied, CdPath() + "textures\\tx_cd.dds", t + "tx_cX.dds"),
                               Expand(kCopyFailed, "tx_gone.tga", t + "tx_goXe.tga")}));
    // The stand-in keeps its bytes under the new name with ".dds"; nothing lands in Textures\textures.
    EXPECT_EQ(ListFiles(TexturesFolder()),
              (Lines{"tx_arcX.dds", "tx_cX.dds", "tx_conw.bmp", "tx_lX.dds", "tx_lo.dds", "tx_u.tga"}));
    EXPECT_EQ(ReadText(TexturesFolder() / "tx_arcX.dds"), "archived dds");
    EXPECT_EQ(ReadText(TexturesFolder() / "tx_conw.bmp"), "converted:dds to convert");
    EXPECT_EQ(ReadText(TexturesFolder() / "tx_lX.dds"), "loose dds");
    EXPECT_EQ(ReadText(TexturesFolder() / "tx_u.tga"), "archived tga");
    EXPECT_EQ(codec_.loaded, Lines{"memory:textures\\tx_conv.dds"});
    ASSERT_TRUE(report_.has_value());
    EXPECT_EQ(report_->textures[0].outcome, PlacementOutcome::Copied);
    EXPECT_EQ(report_->textures[1].outcome, PlacementOutcome::Converted);
    EXPECT_EQ(report_->textures[5].outcome, PlacementOutcome::NotCopied);
    EXPECT_EQ(ui_.boxes, (std::vector<Box>{{MessageWithCause(kCopyFailedText,
                                                             "the texture tx_gone.tga was not found in the "
                                                             "game's data, the current folder or the CD"),
                                            DisplayPath(t + "tx_goXe.tga"), MessageIcon::Error}}));

    // Saved again: every new name is present now, the stand-in's under ".dds".
    const Lines again = Save("chest03.nif");
    EXPECT_EQ(again, Complete({Expand(kPresent, "", t + "tx_arcX.dds"),
                               Expand(kPresent, "", t + "tx_conw.bmp"), Expand(kPresent, "", t + "tx_lX.dds"),
                               Expand(kPresent, "", t + "tx_u.tga"), Expand(kPresent, "", t + "tx_cX.dds"),
                               Expand(kCopyFailed, "tx_gone.tga", t + "tx_goXe.tga")},
                              "chest03.nif"));
}

// The original is what the game shows for the name, as the preview shows it:
// the ".dds" stand-in before the file of the name itself.
TEST_F(GameDataSaveTest, TakesTheDdsStandInTheGameShowsNotTheFileOfTheName) {
    WriteText(TexturesFolder() / "tx_s.tga", "loose tga");
    WriteText(TexturesFolder() / "tx_s.dds", "loose dds");
    gameData_->Refresh();
    Load({"tx_s.tga", "tx_s.tga"});
    Rename(0, "tx_r.tga");
    Rename(1, "tx_q.bmp");

    const Lines lines = Save();

    const std::string t = TexturesDir();
    EXPECT_EQ(lines, Complete({Expand(kCopied, t + "tx_s.dds", t + "tx_r.dds"),
                               Expand(kConverted, t + "tx_s.dds", t + "tx_q.bmp")}));
    EXPECT_EQ(ReadText(TexturesFolder() / "tx_r.dds"), "loose dds");
    EXPECT_EQ(ReadText(TexturesFolder() / "tx_q.bmp"), "converted:loose dds");
    EXPECT_FALSE(fs::exists(TexturesFolder() / "tx_r.tga"));
    // One look-up: where the preview finds the original is where the save took it from.
    ASSERT_TRUE(report_.has_value());
    for (const PlacementResult& result : report_->textures) {
        EXPECT_EQ(result.placement.found,
                  LocateTexture("tx_s.tga", inputs_, SystemFileServices(), gameData_.get()));
    }
}

// A new name that the game already has anywhere it looks is present: nothing is
// written (a loose file would win over the archive for every mesh that names
// it), the user is told where the game has it, and the script copies the loose
// file the game has or, for an archive entry, says the game provides it.
TEST_F(GameDataSaveTest, ANewNameTheGameAlreadyHasIsPresentAndNothingIsWritten) {
    fs::create_directories(TexturesFolder() / "rf");
    WriteText(TexturesFolder() / "rf" / "tx_sub.dds", "loose in rf");
    gameData_->Refresh();
    const std::string t = TexturesDir();
    const std::string archive = dir_.File("Game") + "\\Data Files\\Morrowind.bsa";
    const Lines inArchive = {"REM texture already exist, original not copied",
                             "REM texture in the game's archive \"" + ToWindowsPath(archive) +
                                 "\" as \"textures\\tx_arch.dds\", the game provides it"};
    const struct {
        const char* name;
        Lines group;
        std::string where;  // the box's caption
    } cases[] = {
        {"tx_arch.dds", inArchive, Archive("textures\\tx_arch.dds")},
        {"TX_ARCH.TGA", inArchive, Archive("textures\\tx_arch.dds")},
        {"textures/tx_arch.dds", inArchive, Archive("textures\\tx_arch.dds")},
        {"tx_lo.tga", Expand(kPresent, "", t + "tx_lo.dds"), t + "tx_lo.dds"},
        {"rf\\tx_sub.tga",
         {"REM texture already exist, original not copied", "MKDIR \"Textures\\rf\"",
          "COPY /B \"" + ToWindowsPath(t + "rf\\tx_sub.dds") + "\" \"Textures\\rf\""},
         t + "rf\\tx_sub.dds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An original of the same length, on the CD.
        const std::string original = std::string(std::string(c.name).size() - 4, 'o') + ".dds";
        Load({original});
        PutOriginal(original, "the original");
        Rename(0, c.name);
        SavePlanner planner(SystemFileServices());
        planner.SetGameData(gameData_.get());
        const std::vector<TexturePlacement> plan = planner.Plan(list_, inputs_);
        ASSERT_EQ(plan.size(), 1u);
        EXPECT_EQ(plan[0].action, PlacementAction::AlreadyPresent);
        ui_.boxes.clear();

        EXPECT_EQ(Save(), Complete({c.group}));

        EXPECT_EQ(ui_.boxes,
                  (std::vector<Box>{{kPresentInGameText, DisplayPath(c.where), MessageIcon::Warning}}));
        ASSERT_TRUE(report_.has_value());
        EXPECT_EQ(report_->textures[0].outcome, PlacementOutcome::AlreadyPresent);
        EXPECT_FALSE(report_->AnyNotPlaced());
        EXPECT_TRUE(codec_.loaded.empty());
        // The mesh names the texture the game has; nothing was added beside it.
        EXPECT_EQ(ReadBytes(dir_.Path() / "chest02.nif"), Patched({{0, c.name}}));
        EXPECT_EQ(ListFiles(TexturesFolder()), (Lines{"rf/tx_sub.dds", "tx_lo.dds"}));
    }
}

// The same for a loose file in another data folder of the game (OpenMW's
// data= lines): the script copies that file.
TEST_F(GameDataSaveTest, ANewNameLooseInAnotherDataFolderIsPresent) {
    const fs::path mod = dir_.Path() / "Mod";
    fs::create_directories(mod / "Textures");
    WriteText(mod / "Textures" / "tx_mod.tga", "the mod's");
    gameData_ = std::make_unique<GameDataView>(GameDataSources{{GameDataDir(), dir_.File("Mod")}, {}});
    gameData_->Refresh();
    workflow_.SetGameData(gameData_.get());
    Load({"tx_ori.dds"});
    PutOriginal("tx_ori.dds", "the original");
    Rename(0, "tx_mod.tga");

    const std::string found = dir_.File("Mod") + "\\Textures\\tx_mod.tga";
    EXPECT_EQ(Save(), Complete({Expand(kPresent, "", found)}));
    EXPECT_EQ(ui_.boxes, (std::vector<Box>{{kPresentInGameText, DisplayPath(found), MessageIcon::Warning}}));
    EXPECT_EQ(ListFiles(TexturesFolder()), (Lines{"tx_lo.dds"}));
}

// A mesh saved below the Meshes folder of an add-on's own data folder takes its
// renamed textures along into that folder's Textures; saved anywhere else, they
// go to the game's.
TEST_F(GameDataSaveTest, RenamedTexturesGoBesideTheAddOnsMeshes) {
    const fs::path mod = dir_.Path() / "Mod";
    fs::create_directories(mod / "Meshes" / "rf");
    fs::create_directories(dir_.Path() / "Game" / "Data Files" / "Meshes");
    gameData_ = std::make_unique<GameDataView>(GameDataSources{{GameDataDir(), dir_.File("Mod")}, {}});
    gameData_->Refresh();
    workflow_.SetGameData(gameData_.get());
    const std::string modTextures = dir_.File("Mod") + "\\Textures\\";
    // The targets as this system's save dialog gives them.
    const struct {
        std::string target;
        std::string dest;
        const char* meshFolder;
    } cases[] = {
        {(fs::path("Mod") / "Meshes" / "rf" / "chest02.nif").string(), modTextures + "tx_b.dds",
         "\"Meshes\\rf\""},
        {(fs::path("Game") / "Data Files" / "Meshes" / "chest02.nif").string(), TexturesDir() + "tx_b.dds",
         "Meshes"},
        {"chest02.nif", TexturesDir() + "tx_b.dds", "Meshes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        fs::remove_all(mod / "Textures");
        fs::remove_all(TexturesFolder());
        Load({"tx_a.dds"});
        PutOriginal("tx_a.dds", "pixels");
        Rename(0, "tx_b.dds");
        SavePlanner planner(SystemFileServices());
        planner.SetGameData(gameData_.get());
        const std::vector<TexturePlacement> plan = planner.Plan(list_, inputs_, false, dir_.File(c.target));
        ASSERT_EQ(plan.size(), 1u);
        EXPECT_EQ(plan[0].dest, c.dest);

        const Lines lines = Save(c.target);

        EXPECT_EQ(ReadText(ToNativePath(c.dest)), "pixels");
        const std::string textureLine = "COPY /B \"" + ToWindowsPath(c.dest) + "\" Textures";
        EXPECT_NE(std::find(lines.begin(), lines.end(), textureLine), lines.end());
        EXPECT_EQ(lines.back(), "COPY /B \"" + ToWindowsPath(dir_.File(c.target)) + "\" " + c.meshFolder);
    }
}

TEST_F(GameDataSaveTest, ArchivedTextureThatCannotBeConvertedIsCopiedAsItIs) {
    Load({"tx_conv.tga"});
    Rename(0, "tx_conw.bmp");
    codec_.failSave = true;
    const Lines lines = Save();
    const std::string t = TexturesDir();
    EXPECT_EQ(lines, Complete({Expand(kCopied, Archive("textures\\tx_conv.dds"), t + "tx_conw.bmp")}));
    EXPECT_EQ(ReadText(TexturesFolder() / "tx_conw.bmp"), "dds to convert");
    EXPECT_EQ(ui_.boxes, (std::vector<Box>{{MessageWithCause(kConvertedCopiedText,
                                                             "the image could not be written as a BMP file"),
                                            DisplayPath(t + "tx_conw.bmp"), MessageIcon::Warning}}));
}

}  // namespace
}  // namespace velmora::test
