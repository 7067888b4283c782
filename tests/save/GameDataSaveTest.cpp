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
    Rename(1, "tx_conv.bmp");
    Rename(2, "textures\\tx_lX.tga");
    Rename(3, "tx_u.tga");
    Rename(4, "TEXTURES/tx_cX.dds");
    Rename(5, "tx_goXe.tga");

    const Lines lines = Save();

    const std::string t = TexturesDir();
    EXPECT_EQ(lines, Complete({Expand(kCopied, Archive("textures\\tx_arch.dds"), t + "tx_arcX.dds"),
                               Expand(kConverted, Archive("textures\\tx_conv.dds"), t + "tx_conv.bmp"),
                               Expand(kCopied, t + "tx_lo.dds", t + "tx_lX.dds"),
                               Expand(kCopied, Archive("textures\\tx_t.tga"), t + "tx_u.tga"),
                               Expand(kCopied, CdPath() + "textures\\tx_cd.dds", t + "tx_cX.dds"),
                               Expand(kCopyFailed, "tx_gone.tga", t + "tx_goXe.tga")}));
    // The stand-in keeps its bytes under the new name with ".dds"; nothing lands in Textures\textures.
    EXPECT_EQ(ListFiles(TexturesFolder()),
              (Lines{"tx_arcX.dds", "tx_cX.dds", "tx_conv.bmp", "tx_lX.dds", "tx_lo.dds", "tx_u.tga"}));
    EXPECT_EQ(ReadText(TexturesFolder() / "tx_arcX.dds"), "archived dds");
    EXPECT_EQ(ReadText(TexturesFolder() / "tx_conv.bmp"), "converted:dds to convert");
    EXPECT_EQ(ReadText(TexturesFolder() / "tx_lX.dds"), "loose dds");
    EXPECT_EQ(ReadText(TexturesFolder() / "tx_u.tga"), "archived tga");
    EXPECT_EQ(codec_.loaded, Lines{"memory:textures\\tx_conv.dds"});
    ASSERT_TRUE(report_.has_value());
    EXPECT_EQ(report_->textures[0].outcome, PlacementOutcome::Copied);
    EXPECT_EQ(report_->textures[1].outcome, PlacementOutcome::Converted);
    EXPECT_EQ(report_->textures[5].outcome, PlacementOutcome::NotCopied);
    EXPECT_EQ(ui_.boxes, (std::vector<Box>{{kCopyFailedText, t + "tx_goXe.tga", MessageIcon::Error}}));

    // Saved again: every new name is present now, the stand-in's under ".dds".
    const Lines again = Save("chest03.nif");
    EXPECT_EQ(again, Complete({Expand(kPresent, "", t + "tx_arcX.dds"),
                               Expand(kPresent, "", t + "tx_conv.bmp"), Expand(kPresent, "", t + "tx_lX.dds"),
                               Expand(kPresent, "", t + "tx_u.tga"), Expand(kPresent, "", t + "tx_cX.dds"),
                               Expand(kCopyFailed, "tx_gone.tga", t + "tx_goXe.tga")},
                              "chest03.nif"));
}

TEST_F(GameDataSaveTest, ArchivedTextureThatCannotBeConvertedIsCopiedAsItIs) {
    Load({"tx_conv.tga"});
    Rename(0, "tx_conv.bmp");
    codec_.failSave = true;
    const Lines lines = Save();
    const std::string t = TexturesDir();
    EXPECT_EQ(lines, Complete({Expand(kCopied, Archive("textures\\tx_conv.dds"), t + "tx_conv.bmp")}));
    EXPECT_EQ(ReadText(TexturesFolder() / "tx_conv.bmp"), "dds to convert");
    EXPECT_EQ(ui_.boxes, (std::vector<Box>{{kConvertedCopiedText, t + "tx_conv.bmp", MessageIcon::Warning}}));
}

}  // namespace
}  // namespace velmora::test
