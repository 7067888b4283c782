#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <memory>

#include "core/MeshImage.h"
#include "platform/PathRules.h"
#include "support/FakeWinePrefix.h"
#include "support/TempDir.h"
#include "ui/Application.h"
#include "ui/UiSupport.h"
#include "ui/qt/QtText.h"

namespace velmora {
namespace {

using test::DataFile;
using test::ReadBytes;
using test::TempDir;

const char* const DeckMesh = "rfuzzo-tes3-mods__Flin_meshes_rf_flin_deck_20.nif";

// "Save as..." through the real button: the save dialog and the boxes are
// scripted, the files are real, in a throw-away game folder.
class SaveWindowTest : public ::testing::Test {
  protected:
    TempDir dir;
    test::FakeServices fake;
    std::unique_ptr<ApplicationWindows> windows;
    QString startFolder = QDir::currentPath();

    void SetUp() override {
        std::filesystem::create_directories(dir.Path() / "Morrowind" / "Data Files");
        const std::string dataDir = dir.File("Morrowind/Data Files");
        fake.gameDataDir = [dataDir] { return dataDir; };
        windows = std::make_unique<ApplicationWindows>(fake.services);
        Q(windows->Form1)->show();
    }
    void TearDown() override { QDir::setCurrent(startFolder); }

    TForm1& Form1() { return windows->Form1; }

    void Rename(int row, const QString& name) {
        QTreeWidget* list = Q(Form1().ListView1);
        list->setCurrentItem(list->topLevelItem(row));
        Q(Form1().Edit1)->selectAll();
        QTest::keyClicks(Q(Form1().Edit1), name);
    }
};

TEST_F(SaveWindowTest, SavedMeshDiffersFromTheLoadedOneInExactlyTheRenamedNameBytes) {
    const auto source = DataFile(DeckMesh);
    const auto original = ReadBytes(source);
    fake.files.Choose(PathToQString(source.string()));
    QTest::mouseClick(Q(Form1().Button1), Qt::LeftButton);
    ASSERT_GT(Q(Form1().ListView1)->topLevelItemCount(), 0);

    const std::string oldName(Form1().Textures()[0].OrigName);
    std::string newName = oldName;
    // Same extension: the texture is copied, not converted.
    char& changed = newName[newName.size() - 5];
    changed = changed == 'x' ? 'y' : 'x';
    Rename(0, NameToQString(newName));
    ASSERT_EQ(Form1().Textures()[0].State, tsRenamed);

    const std::string target = dir.File("saved.nif");
    fake.files.Choose(PathToQString(target));
    QTest::mouseClick(Q(Form1().Button2), Qt::LeftButton);

    const auto saved = ReadBytes(target);
    ASSERT_EQ(saved.size(), original.size());
    const auto nameStart = static_cast<std::size_t>(Form1().Textures()[0].RecordOffset + NameOffset);
    for (std::size_t i = 0; i < saved.size(); ++i) {
        const bool inName = i >= nameStart && i < nameStart + newName.size();
        ASSERT_EQ(saved[i], inName ? static_cast<unsigned char>(newName[i - nameStart]) : original[i]) << i;
    }
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "saved.LOG"));
    // The copy fails and says so once.
    ASSERT_EQ(fake.messages.shown.size(), 1u);
    // The name's folder below Textures is not there: the first thing that stops the copy.
    EXPECT_EQ(fake.messages.shown[0].text, QString("Copy failed, file not copied!\nthe folder Textures") +
                                               (NativePathStyle().slashIsSeparator ? "/" : "\\") +
                                               "rf does not exist");
    EXPECT_EQ(fake.messages.shown[0].icon, MessageBoxes::Icon::Error);
}

TEST_F(SaveWindowTest, BadNameLengthRefusesWithOneBoxAndNoDialog) {
    fake.files.Choose(PathToQString(DataFile(DeckMesh).string()));
    QTest::mouseClick(Q(Form1().Button1), Qt::LeftButton);
    Rename(0, "short");
    const auto dialogsBefore = fake.files.requests.size();
    QTest::mouseClick(Q(Form1().Button2), Qt::LeftButton);
    EXPECT_EQ(fake.files.requests.size(), dialogsBefore);
    ASSERT_EQ(fake.messages.shown.size(), 1u);
    EXPECT_EQ(
        fake.messages.shown[0].text,
        "Bad name length in textures list!\nshort has 5 characters, " +
            NameToQString(std::string(Form1().Textures()[0].OrigName)) + " " +
            QString::number(Form1().Textures()[0].OrigName.size()) +
            "\nGive each the length of its original name, or tick Allow names of another length in Options.");
    EXPECT_EQ(fake.messages.shown[0].caption, "Error");
}

TEST_F(SaveWindowTest, WithNoMeshLoadedSaveAsIsDisabledAndAsksForNoFile) {
    test::WriteText(dir.Path() / "chest.nif", "a mesh");
    fake.files.Choose(PathToQString(dir.File("chest.nif")));
    EXPECT_FALSE(Q(Form1().Button2)->isEnabled());
    QTest::mouseClick(Q(Form1().Button2), Qt::LeftButton);
    EXPECT_TRUE(fake.files.requests.empty());
    EXPECT_TRUE(fake.messages.shown.empty());
    EXPECT_EQ(test::ReadText(dir.Path() / "chest.nif"), "a mesh");
}

TEST_F(SaveWindowTest, NameOfAnotherLengthSavesOnceTheOptionsAllowIt) {
    const auto original = ReadBytes(DataFile(DeckMesh));
    fake.files.Choose(PathToQString(DataFile(DeckMesh).string()));
    QTest::mouseClick(Q(Form1().Button1), Qt::LeftButton);
    Rename(0, "mymod\\short.tga");
    Q(windows->Form2.CheckBox3)->setChecked(true);  // live, as the CD switch: saved or not
    const std::string target = dir.File("saved.nif");
    fake.files.Choose(PathToQString(target));
    QTest::mouseClick(Q(Form1().Button2), Qt::LeftButton);

    // The row still shows a name of another length; the saved mesh holds it.
    EXPECT_EQ(Form1().Textures()[0].State, tsBadLength);
    TMeshImage saved;
    LoadMeshImage(saved, target);
    const std::vector<TTextureRef> records = FindTextureRecords(saved);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Name, "mymod\\short.tga");
    EXPECT_EQ(records[0].RecordOffset, Form1().Textures()[0].RecordOffset);
    EXPECT_EQ(static_cast<std::size_t>(saved.MeshLength),
              original.size() + 15 - Form1().Textures()[0].OrigName.size());
    EXPECT_FALSE((fake.messages.shown.empty() ? QString() : fake.messages.shown[0].text)
                     .startsWith("Bad name length in textures list!"));
}

TEST_F(SaveWindowTest, SaveOfAHeldTargetEndsInOneErrorReport) {
    fake.files.Choose(PathToQString(DataFile(DeckMesh).string()));
    QTest::mouseClick(Q(Form1().Button1), Qt::LeftButton);
    // A mesh saved under the script's own name: the script holds the file open,
    // so the mesh write is refused and reported once.
    fake.files.Choose(PathToQString(dir.File("deck.LOG")));
    QTest::mouseClick(Q(Form1().Button2), Qt::LeftButton);
    ASSERT_EQ(fake.messages.shown.size(), 1u);
    EXPECT_EQ(fake.messages.shown[0].text, "I/O error 32.");
    EXPECT_EQ(fake.messages.shown[0].caption, "Velmora");
}

// The save's messages name textures as the mesh does: the list's code page, not Latin-1.
TEST_F(SaveWindowTest, MessagesShowTextureNamesAsTheListShowsThem) {
    WindowSaveUi ui(Form1(), fake.messages);
    const std::string name = "tx_\x80\x9F.dds";
    ui.ShowMessage("\"" + name + "\" cannot be renamed", "Data Files\\Textures\\" + name, MessageIcon::Error);
    ASSERT_EQ(fake.messages.shown.size(), 1u);
    EXPECT_EQ(fake.messages.shown[0].text, QString::fromUtf8("\"tx_\u20AC\u0178.dds\" cannot be renamed"));
    EXPECT_EQ(fake.messages.shown[0].caption, QString::fromUtf8("Data Files\\Textures\\tx_\u20AC\u0178.dds"));
    EXPECT_EQ(fake.messages.shown[0].icon, MessageBoxes::Icon::Error);
}

// The dialogs answer POSIX paths; the script is run by Wine's command
// interpreter, so it names every file as Wine finds it.
TEST_F(SaveWindowTest, TheScriptNamesTheDialogsPathsAsWineFindsThem) {
    test::FakeWinePrefix wine("c");
    std::filesystem::create_directories(wine.Drive('c') / "Mods");
    std::filesystem::copy_file(DataFile(DeckMesh), wine.Drive('c') / "Mods" / "deck.nif");
    fake.files.Choose(PathToQString((wine.Drive('c') / "Mods" / "deck.nif").string()));
    QTest::mouseClick(Q(Form1().Button1), Qt::LeftButton);
    fake.files.Choose(PathToQString(dir.File("saved.nif")));
    QTest::mouseClick(Q(Form1().Button2), Qt::LeftButton);

    std::string saved = "Z:" + dir.File("saved.nif");
    std::replace(saved.begin(), saved.end(), '/', '\\');
    const std::string script = test::ReadText(dir.Path() / "saved.LOG");
    EXPECT_EQ(script.substr(0, script.find("\r\n")), "REM ----- New model from \"C:\\Mods\\deck.nif\"");
    EXPECT_NE(script.find("\r\nREM modifyed model \"C:\\Mods\\deck.nif\" -) \"" + saved + "\"\r\n"),
              std::string::npos)
        << script;
    EXPECT_NE(script.find("\r\nCOPY /B \"" + saved + "\" Meshes\r\n"), std::string::npos) << script;
}

}  // namespace
}  // namespace velmora
