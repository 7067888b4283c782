#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>

#include "files/devil/DevilCodec.h"
#include "platform/FileServices.h"
#include "platform/NativePath.h"
#include "support/BsaFixture.h"
#include "support/CraftedMesh.h"
#include "support/TempDir.h"
#include "ui/Application.h"
#include "ui/UiSupport.h"
#include "ui/qt/QtText.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::DataFile;
using test::TempDir;

// Names one texture, "textures\rf\flin_cards.tga".
const char* const AcornsMesh = "rfuzzo-tes3-mods__Flin_meshes_rf_acorns.ace.nif";

// The main window with the real DevIL, a game folder and a temporary folder made
// for each test.
class PreviewWindowTest : public ::testing::Test {
  protected:
    PreviewWindowTest() { fs::create_directories(root_.Path() / "temp"); }

    // Puts a picture where the mesh's texture name leads: the quadrant test picture
    // (red, green, blue, black from the top left), 199 pixels square.
    void PlaceTexture(const fs::path& texturesFolder) {
        fs::create_directories(texturesFolder / "textures" / "rf");
        fs::copy_file(DataFile("DentonW-DevIL__Test-Images_TGA_rgb15rle.tga"),
                      texturesFolder / "textures" / "rf" / "flin_cards.tga");
    }

    TForm1& Start() {
        windows_ = std::make_unique<ApplicationWindows>(services_);
        Q(windows_->Form1)->show();
        return windows_->Form1;
    }

    void LoadAndSelectTheRow(TForm1& form1) {
        fake_.files.Choose(PathToQString(DataFile(AcornsMesh).string()));
        QTest::mouseClick(Q(form1.Button1), Qt::LeftButton);
        ASSERT_EQ(Q(form1.ListView1)->topLevelItemCount(), 1);
        const QRect place = Q(form1.ListView1)->visualItemRect(Q(form1.ListView1)->topLevelItem(0));
        QTest::mouseClick(Q(form1.ListView1)->viewport(), Qt::LeftButton, {}, place.center());
    }

    TempDir root_;
    std::string systemTemp_ = root_.File("temp") + "/";
    test::FakeServices fake_;
    DevilCodec codec_;
    AppServices services_{fake_.files,
                          fake_.messages,
                          fake_.folders,
                          fake_.registry,
                          [this] { return root_.File("Morrowind") + "\\Data Files"; },
                          [this] { return systemTemp_; },
                          [this] { codec_.Init(); },
                          codec_,
                          SystemFileServices(),
                          [this] { return gameData_; },
                          fake_.toolkit};
    GameDataSources gameData_;
    std::unique_ptr<ApplicationWindows> windows_;
};

TEST_F(PreviewWindowTest, AtStartTheStatusLineSaysWhenNoGameIsFound) {
    gameData_.placesLooked = {"the registry key", root_.File("openmw.cfg")};
    TForm1& form1 = Start();
    EXPECT_EQ(Q(form1.Label1)->text(), QString::fromStdString(NoGameFoundText(gameData_)));
    EXPECT_TRUE(Q(form1.Label1)->text().startsWith("No game found"));
    EXPECT_TRUE(Q(form1.Label1)->toolTip().contains(PathToQString(DisplayPath(root_.File("openmw.cfg")))));
    EXPECT_LE(Q(form1.Label1)->fontMetrics().horizontalAdvance(Q(form1.Label1)->text()),
              Q(form1.Label1)->width())
        << "the line shows whole";

    // A game there: nothing said.
    fs::create_directories(root_.Path() / "Data Files");
    test::WriteText(root_.Path() / "Data Files" / "Morrowind.esm", "");
    gameData_.dataFolders = {root_.File("Data Files")};
    EXPECT_EQ(Q(Start().Label1)->text(), "");
}

TEST_F(PreviewWindowTest, SelectingARowShowsItsTextureAtItsOwnSize) {
    PlaceTexture(root_.Path() / "Morrowind" / "Data Files" / "Textures");
    TForm1& form1 = Start();
    LoadAndSelectTheRow(form1);

    EXPECT_TRUE(fake_.messages.shown.empty());
    EXPECT_EQ(Q(form1.Label1)->text(), QString::fromUtf8(" 199\u00D7199 TGA 15-bit RLE"))
        << "its size and format";
    EXPECT_TRUE(Q(form1.Image1)->isVisible());
    EXPECT_EQ(Q(form1.Image1)->size(), QSize(199, 199));
    const QImage picture = Q(form1.Image1)->grab().toImage();
    EXPECT_EQ(picture.pixelColor(10, 10).red(), 248);
    EXPECT_EQ(picture.pixelColor(10, 188).blue(), 248);
    EXPECT_TRUE(test::ListFiles(root_.Path() / "temp").empty());
}

// Reading the game's settings files may fail in any way at start-up: the window
// starts without them, tells why at the first look-up, and the preview goes on.
TEST_F(PreviewWindowTest, GameSettingsThatCannotBeReadAreToldAndTheWindowGoesOn) {
    const struct {
        const char* what;
        std::function<GameDataSources()> read;
        const char* told;
    } cases[] = {
        {"out of memory", []() -> GameDataSources { throw std::bad_alloc(); },
         "The game's settings files cannot be read (Out of memory); they are left out."},
        {"an error", []() -> GameDataSources { throw std::runtime_error("Cannot read the settings"); },
         "The game's settings files cannot be read (Cannot read the settings); they are left out."},
    };
    PlaceTexture(root_.Path() / "Morrowind" / "Data Files" / "Textures");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake_.messages.shown.clear();
        services_.readGameDataSources = c.read;
        TForm1& form1 = Start();
        LoadAndSelectTheRow(form1);
        ASSERT_EQ(fake_.messages.shown.size(), 1u);
        EXPECT_EQ(fake_.messages.shown[0].text, c.told);
        EXPECT_TRUE(Q(form1.Image1)->isVisible()) << "the search path still finds the texture";
        LoadAndSelectTheRow(form1);
        EXPECT_EQ(fake_.messages.shown.size(), 1u) << "told once";
    }
}

TEST_F(PreviewWindowTest, ArchivedTextureIsShownAndTheTooltipSaysWhereItWasFound) {
    // The mesh names "textures\\rf\\flin_cards.tga"; the game holds it as DDS in an archive.
    const fs::path data = root_.Path() / "Game" / "Data Files";
    fs::create_directories(data);
    const auto dds = test::ReadBytes(DataFile("niftools-pyffi__tests_formats_dds_test.dds"));
    test::WriteBytes(data / "Morrowind.bsa",
                     test::MakeBsa({{"textures\\rf\\flin_cards.dds", std::string(dds.begin(), dds.end())}}));
    test::WriteText(data / "Broken.bsa", "not an archive");
    test::WriteText(root_.Path() / "Game" / "Morrowind.ini", "[Archives]\nArchive 0=Broken.bsa\n");
    gameData_ = MorrowindSources(root_.File("Game"));
    TForm1& form1 = Start();
    LoadAndSelectTheRow(form1);

    EXPECT_EQ(Q(form1.Label1)->text(), QString::fromUtf8(" 60\u00D720 DXT1")) << "the archived file's format";
    EXPECT_TRUE(Q(form1.Image1)->isVisible());
    EXPECT_EQ(Q(form1.Image1)->size(), QSize(60, 20));
    // Shown as this system writes paths.
    EXPECT_EQ(Q(form1.ListView1)->topLevelItem(0)->toolTip(0),
              PathToQString((data / "Morrowind.bsa").string() + "/textures/rf/flin_cards.dds"));
    ASSERT_EQ(fake_.messages.shown.size(), 1u);
    EXPECT_EQ(fake_.messages.shown[0].text,
              PathToQString("The archive " + (data / "Broken.bsa").string() +
                            " is damaged (not a Morrowind archive); its textures are left out."));

    // Gone from the archive: not found, and the damaged archive is not named again.
    test::WriteBytes(data / "Morrowind.bsa", test::MakeBsa({}));
    form1.ListBox1Click();
    EXPECT_EQ(Q(form1.Label1)->text(), " Image not found");
    EXPECT_TRUE(
        Q(form1.ListView1)->topLevelItem(0)->toolTip(0).startsWith("The game cannot find this texture"));
    EXPECT_EQ(Q(form1.ListView1)->topLevelItem(0)->text(2), "missing");
    EXPECT_EQ(fake_.messages.shown.size(), 1u);
    EXPECT_TRUE(test::ListFiles(root_.Path() / "temp").empty());
}

TEST_F(PreviewWindowTest, TooltipShowsAnArchivedNameTooLongForAPathAsTheListShowsIt) {
    const std::string name = "textures\\" + std::string(400, 'a') + ".dds";
    const fs::path data = root_.Path() / "Game" / "Data Files";
    fs::create_directories(data);
    const auto dds = test::ReadBytes(DataFile("niftools-pyffi__tests_formats_dds_test.dds"));
    test::WriteBytes(data / "Morrowind.bsa", test::MakeBsa({{name, std::string(dds.begin(), dds.end())}}));
    gameData_ = MorrowindSources(root_.File("Game"));
    test::WriteBytes(root_.Path() / "long.nif", test::TextureRecordsMesh({name}));
    TForm1& form1 = Start();
    fake_.files.Choose(PathToQString(root_.File("long.nif")));
    QTest::mouseClick(Q(form1.Button1), Qt::LeftButton);
    ASSERT_EQ(Q(form1.ListView1)->topLevelItemCount(), 1);
    Q(form1.ListView1)->topLevelItem(0)->setSelected(true);

    EXPECT_TRUE(Q(form1.Image1)->isVisible());
    EXPECT_EQ(Q(form1.ListView1)->topLevelItem(0)->toolTip(0),
              PathToQString((data / "Morrowind.bsa").string() + "/textures/" +
                            std::string(kShownNameStart - 9, 'a')) +
                  QString::fromUtf8("… (413 bytes)"));
    EXPECT_EQ(Q(form1.ListView1)->topLevelItem(0)->toolTip(1),
              Q(form1.ListView1)->topLevelItem(0)->toolTip(0));
}

TEST_F(PreviewWindowTest, SearchesTheCdTheOptionsWindowShowsEvenUnsaved) {
    PlaceTexture(root_.Path() / "cd" / "Data Files" / "Textures");
    TForm1& form1 = Start();
    Q(windows_->Form2.CheckBox1)->setChecked(true);
    Q(windows_->Form2.Edit1)->setText(PathToQString(root_.File("cd")));
    LoadAndSelectTheRow(form1);

    EXPECT_EQ(Q(form1.Label1)->text(), QString::fromUtf8(" 199\u00D7199 TGA 15-bit RLE"));
    EXPECT_EQ(Q(form1.Image1)->size(), QSize(199, 199));
}

TEST_F(PreviewWindowTest, MissingTempDirGivesOneErrorReportNamingThePreviewFile) {
    PlaceTexture(root_.Path() / "Morrowind" / "Data Files" / "Textures");
    systemTemp_ = root_.File("gone") + "/";
    TForm1& form1 = Start();
    LoadAndSelectTheRow(form1);

    ASSERT_EQ(fake_.messages.shown.size(), 1u);
    EXPECT_EQ(fake_.messages.shown[0].text,
              PathToQString("Cannot open file " + root_.File("gone") + "/temp.bmp."));
    EXPECT_EQ(Q(form1.Label1)->text(), " Image convert error");
    EXPECT_FALSE(Q(form1.Image1)->isVisible());
}

}  // namespace
}  // namespace velmora
