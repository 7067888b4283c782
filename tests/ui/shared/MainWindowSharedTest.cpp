// The main window as the user works it, the same on every toolkit.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/MeshImage.h"
#include "support/CraftedMesh.h"
#include "support/KnownRecords.h"
#include "support/TempDir.h"
#include "ui/Application.h"
#include "ui/shared/UiDriver.h"

namespace velmora::test {
namespace {

// Loads meshes through the fake file dialog, then selects, renames and saves as a user would,
// checking the rows, the name box, the length indicator and the messages. `SetUp` opens the window
// for each test, and `Load` queues the dialog's answer before it clicks the button that asks for
// it. Column 0 of a row is the current name and column 1 the original, so many checks compare the
// two. `previews` counts the refreshes, which tells selecting a row from typing in the box.
// Loading also changes the current folder, which the fixture puts back.
const char* const LanternMesh =
    "rfuzzo-tes3-mods__Immersive-Travel_00-Core_Meshes_l_light_paper_lantern_01_NR.nif";
const char* const DeckMesh = "rfuzzo-tes3-mods__Flin_meshes_rf_flin_deck_20.nif";

class MainWindowSharedTest : public ::testing::Test {
  protected:
    UiDriver& ui = Driver();
    SharedServices fake;
    std::unique_ptr<ApplicationWindows> windows;
    // Taken as the fixture is constructed, before a load can move the process to the mesh's
    // folder.
    std::filesystem::path startFolder = std::filesystem::current_path();
    int previews = 0;

    void SetUp() override { Start(); }
    void TearDown() override {
        windows.reset();
        ui.Settle();
        // The current folder belongs to the whole process, so without this a later test would
        // start in the folder of the last mesh loaded.
        std::filesystem::current_path(startFolder);
    }
    // Also called in mid-test, to build the windows anew after a fake service was changed. The old
    // set is reset first so that two never exist together. `previews` keeps its count.
    void Start() {
        windows.reset();
        windows = std::make_unique<ApplicationWindows>(fake.services);
        Form1().SetPreviewRefresh([this] { ++previews; });
        ui.Show(Form1().Window());
    }
    TForm1& Form1() { return windows->Form1; }
    TListView* List() { return Form1().ListView1; }

    void Load(const std::string& path) {
        fake.files.Answer(path);
        ui.Click(Form1().Button1);
    }
};

// Text without a line break comes back whole, because `find` then gives `npos` and `substr` takes
// everything.
std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

TEST_F(MainWindowSharedTest, StartsEmptyWithTheDialogsInTheGameMeshesFolder) {
    EXPECT_EQ(ui.Caption(Form1().Window()), "Velmora");
    EXPECT_EQ(ui.Rows(List()), 0);
    EXPECT_EQ(ui.Text(Form1().Edit1), "");
    EXPECT_EQ(ui.Caption(Form1().Label3), "OK");
    EXPECT_EQ(Form1().OpenDialog1().InitialDir(), "C:\\Games\\Morrowind\\Data Files\\Meshes");
    EXPECT_TRUE(fake.messages.shown.empty());
    for (TControl* control : std::initializer_list<TControl*>{
             Form1().Button1, Form1().Button2, Form1().Button3, Form1().Button4, List(), Form1().Edit1}) {
        // "Save as..." waits for a mesh.
        EXPECT_EQ(ui.Enabled(control), control != Form1().Button2);
        EXPECT_TRUE(ui.Visible(control));
    }
}

TEST_F(MainWindowSharedTest, LoadListsTheTextureRecordsInFileOrderUnchanged) {
    const std::string path = DataFile(LanternMesh).string();
    Load(path);

    const std::vector<KnownRecord>& records = KnownRecordsOf(LanternMesh);
    ASSERT_EQ(records.size(), 3u);
    // Asserted, not just expected, because the loop reads rows by index and must not run past the
    // end.
    ASSERT_EQ(ui.Rows(List()), 3);
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        const KnownRecord& record = records[static_cast<std::size_t>(row)];
        EXPECT_EQ(ui.RowText(List(), row, 0), record.name);
        EXPECT_EQ(ui.RowText(List(), row, 1), record.name);
        // The row's data ties it to the place of its record in the file, so rows in the wrong
        // order would fail here even if two names were equal.
        EXPECT_EQ(ui.RowData(List(), row), record.offset);
        // The icon's index is the value of the state itself, so the order of the images in the
        // list has to match the order of `TTextureState`.
        EXPECT_EQ(ui.RowIcon(List(), row), static_cast<int>(tsUnchanged));
    }
    EXPECT_EQ(ui.Caption(Form1().Window()), "Velmora: " + path);
    // A load selects nothing, which is why the name box is empty and no refresh has been counted.
    EXPECT_EQ(ui.SelectedRow(List()), TListView::kNoSelection);
    EXPECT_EQ(ui.Text(Form1().Edit1), "");
    EXPECT_EQ(previews, 0);
    ASSERT_EQ(fake.files.requests.size(), 1u);
    EXPECT_FALSE(fake.files.requests[0].save);
    EXPECT_EQ(fake.files.requests[0].nameFilter, "NetImmerse files (*.nif)");
    EXPECT_TRUE(
        std::filesystem::equivalent(std::filesystem::current_path(), DataFile(LanternMesh).parent_path()));

    // A second mesh replaces every row.
    Load(DataFile(DeckMesh).string());
    EXPECT_EQ(ui.Rows(List()), static_cast<int>(KnownRecordsOf(DeckMesh).size()));
    // The second dialog starts from the path of the mesh loaded before it.
    EXPECT_EQ(fake.files.requests[1].fileName, path);
}

TEST_F(MainWindowSharedTest, AFileThatCannotBeReadGivesOneReportAndAnEmptyList) {
    // A good mesh is loaded first, so that the empty list below proves the old rows were removed
    // and not merely that none were added.
    Load(DataFile(LanternMesh).string());
    TempDir folder;
    const std::string missing = folder.File("missing.nif");
    Load(missing);
    ASSERT_EQ(fake.messages.shown.size(), 1u);
    EXPECT_EQ(fake.messages.shown[0].text, "File not found.");
    EXPECT_EQ(fake.messages.shown[0].caption, "Velmora");
    EXPECT_EQ(fake.messages.shown[0].icon, MessageBoxes::Icon::Error);
    EXPECT_EQ(ui.Rows(List()), 0);
    // The caption names the file that was asked for, even though reading it failed.
    EXPECT_EQ(ui.Caption(Form1().Window()), "Velmora: " + missing);
}

TEST_F(MainWindowSharedTest, SelectingARowFillsTheNameBoxAndRefreshesOnce) {
    Load(DataFile(LanternMesh).string());
    // Each row differs from the one selected before it, so every step is a real change of
    // selection and must refresh exactly once.
    for (const int row : {1, 2, 0}) {
        SCOPED_TRACE(row);
        const int before = previews;
        ui.SelectRow(List(), row);
        EXPECT_EQ(ui.SelectedRow(List()), row);
        EXPECT_EQ(Form1().Textures().Selected(), row);
        EXPECT_EQ(ui.Text(Form1().Edit1), ui.RowText(List(), row, 0));
        EXPECT_EQ(previews, before + 1);
        EXPECT_EQ(ui.Caption(Form1().Label3), "OK");
    }
    for (int row = 0; row < 3; ++row) EXPECT_EQ(ui.RowIcon(List(), row), static_cast<int>(tsUnchanged));

    // No selection: the name box empties and typing changes no row.
    ui.SelectRow(List(), TListView::kNoSelection);
    EXPECT_EQ(ui.Text(Form1().Edit1), "");
    // The box still takes keys with no row selected, but the text belongs to no row, so names and
    // icons must stay as they were.
    ui.Type(Form1().Edit1, "abc");
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(ui.RowText(List(), row, 0), ui.RowText(List(), row, 1));
        EXPECT_EQ(ui.RowIcon(List(), row), static_cast<int>(tsUnchanged));
    }
}

TEST_F(MainWindowSharedTest, TypingRenamesTheSelectedRowAndTheIndicatorSaysTheLength) {
    Load(DataFile(LanternMesh).string());
    ui.SelectRow(List(), 0);
    const std::string original = ui.RowText(List(), 0, 1);
    // The table below counts on these 28 characters; with another name its indicators would be
    // wrong.
    ASSERT_EQ(original, "tx_misc_lantern_paper_01.tga");
    struct Case {
        const char* what;
        std::string typed;
        TTextureState state;
        std::string indicator;
    };
    // The indicator is the original length less the typed one: 27 characters give 28 - 27 = "+1",
    // 30 give "-2" and an empty box "+28". With equal lengths it says "OK", and the state then
    // depends on an exact comparison, so a single capital letter already counts as renamed. The
    // state is measured against the original name and not the text typed before, which is why
    // typing the original again brings back `tsUnchanged`.
    const Case cases[] = {
        {"one shorter", "tx_misc_lantern_paper_01.tg", tsBadLength, "+1"},
        {"two longer", "tx_misc_lantern_paper_01.tgaxx", tsBadLength, "-2"},
        {"same length, other letters", "tx_misc_lantern_paper_02.dds", tsRenamed, "OK"},
        {"case of one letter", "Tx_misc_lantern_paper_01.tga", tsRenamed, "OK"},
        {"the original again", original, tsUnchanged, "OK"},
        {"a long way longer", original + std::string(40, 'x'), tsBadLength, "-40"},
        {"empty", "", tsBadLength, "+28"},
    };
    const int refreshes = previews;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.Type(Form1().Edit1, c.typed);
        EXPECT_EQ(ui.Text(Form1().Edit1), c.typed);
        EXPECT_EQ(ui.RowText(List(), 0, 0), c.typed);
        EXPECT_EQ(ui.RowText(List(), 0, 1), original);
        EXPECT_EQ(ui.RowIcon(List(), 0), static_cast<int>(c.state));
        EXPECT_EQ(Form1().Textures()[0].State, c.state);
        EXPECT_EQ(ui.Caption(Form1().Label3), c.indicator);
        EXPECT_TRUE(ui.ShowsWholeCaption(Form1().Label3));
        EXPECT_EQ(ui.SelectedRow(List()), 0);
    }
    // Typing changes the row and the indicator but asks for no preview; only the selection did.
    EXPECT_EQ(previews, refreshes);
    // The other rows kept their names.
    EXPECT_EQ(ui.RowText(List(), 1, 0), ui.RowText(List(), 1, 1));
    EXPECT_EQ(ui.RowIcon(List(), 1), static_cast<int>(tsUnchanged));
}

TEST_F(MainWindowSharedTest, ANameTooLongForTheBoxShowsReadOnlyWithATooltip) {
    TempDir folder;
    const std::size_t box = TForm1::kNameBoxLength;
    // The middle name is one character over the limit, the shortest that does not fit. The short
    // name after it lets the test check that the box can be edited again.
    const std::vector<std::string> names = {"tx_a.dds", std::string(box + 1, 'c'), "tx_b.dds"};
    const std::string path = folder.File("long.nif");
    WriteBytes(path, TextureRecordsMesh(names));
    Load(path);
    ASSERT_EQ(ui.Rows(List()), 3);

    ui.SelectRow(List(), 1);
    EXPECT_TRUE(ui.ReadOnly(Form1().Edit1));
    EXPECT_EQ(ui.Hint(Form1().Edit1), "This name is too long to be edited here.");
    ui.Type(Form1().Edit1, "x");
    // The list of textures is checked as well as the row, since a key that got through would
    // change the name there.
    EXPECT_EQ(Form1().Textures()[1].Name, names[1]);
    EXPECT_EQ(Form1().Textures()[1].State, tsUnchanged);
    EXPECT_EQ(ui.RowIcon(List(), 1), static_cast<int>(tsUnchanged));

    // Moving to a name that fits has to lift both the read-only state and the tooltip left by the
    // long one.
    ui.SelectRow(List(), 2);
    EXPECT_FALSE(ui.ReadOnly(Form1().Edit1));
    EXPECT_EQ(ui.Hint(Form1().Edit1), "");
    EXPECT_EQ(ui.Text(Form1().Edit1), "tx_b.dds");
}

TEST_F(MainWindowSharedTest, SaveAsWritesTheRenamedMeshThroughTheSaveDialog) {
    TempDir dir;
    std::filesystem::create_directories(dir.Path() / "Morrowind" / "Data Files");
    fake.gameDataDir = dir.File("Morrowind/Data Files");
    // The windows from `SetUp` were built before the game folder was changed, so they are built
    // again with the new one in place.
    Start();
    const auto original = ReadBytes(DataFile(DeckMesh));
    Load(DataFile(DeckMesh).string());
    ASSERT_GT(ui.Rows(List()), 0);

    // A name of another length is refused before any dialog.
    ui.SelectRow(List(), 0);
    ui.Type(Form1().Edit1, "short");
    // Counted after the load, which has already made a request of its own. An unchanged count
    // after the click means no save dialog was opened.
    const auto dialogs = fake.files.requests.size();
    ui.Click(Form1().Button2);
    EXPECT_EQ(fake.files.requests.size(), dialogs);
    ASSERT_EQ(fake.messages.shown.size(), 1u);
    // The fixed line first; the texture and the way out below it.
    EXPECT_EQ(FirstLine(fake.messages.shown[0].text), "Bad name length in textures list!");
    EXPECT_EQ(fake.messages.shown[0].caption, "Error");

    const std::string oldName(Form1().Textures()[0].OrigName);
    std::string newName = oldName;
    // The fifth character from the end is the one before an ending such as ".dds": in "abc.dds" it
    // is index 7 - 5 = 2, the "c". Swapping it for "x", or for "y" where it is "x" already, always
    // gives a different name of the same length, which the save accepts.
    char& changed = newName[newName.size() - 5];
    changed = changed == 'x' ? 'y' : 'x';
    ui.Type(Form1().Edit1, newName);
    ASSERT_EQ(ui.RowIcon(List(), 0), static_cast<int>(tsRenamed));
    const std::string target = dir.File("saved.nif");
    fake.files.Answer(target);
    ui.Click(Form1().Button2);

    ASSERT_EQ(fake.files.requests.size(), dialogs + 1);
    EXPECT_TRUE(fake.files.requests.back().save);
    const auto saved = ReadBytes(target);
    ASSERT_EQ(saved.size(), original.size());
    const auto nameStart = static_cast<std::size_t>(Form1().Textures()[0].RecordOffset + NameOffset);
    // Every byte is compared: those of the name must be the new ones and the rest must equal the
    // original. With a name of 12 characters starting at byte 100, bytes 100 to 111 come from
    // `newName`. It stops at the first difference, so a shifted file does not report each byte.
    for (std::size_t i = 0; i < saved.size(); ++i) {
        const bool inName = i >= nameStart && i < nameStart + newName.size();
        ASSERT_EQ(saved[i], inName ? static_cast<unsigned char>(newName[i - nameStart]) : original[i]) << i;
    }
    // The log lies beside the saved mesh under the same name, with its ending replaced.
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "saved.LOG"));
    // The texture is nowhere to be found: said once, after the refusal.
    ASSERT_EQ(fake.messages.shown.size(), 2u);
    EXPECT_EQ(FirstLine(fake.messages.shown[1].text), "Copy failed, file not copied!");
}

}  // namespace
}  // namespace velmora::test
