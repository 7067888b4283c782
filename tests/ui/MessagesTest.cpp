/*
 * Drives the main window with simulated clicks and keys and checks the texture list, its sort
 * order, the status text and the message boxes. Start builds the windows over the fake services;
 * Load then writes a mesh with one record per name and opens it through the file chooser. Files on
 * disk and stored settings that the first reading depends on go in before those calls, and chooser
 * or message answers before the click that asks. Rows and records are numbered separately: once a
 * header is clicked, a row's position no longer gives its record's index.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <memory>

#include "platform/NativePath.h"
#include "save/SaveWorkflow.h"
#include "settings/Settings.h"
#include "support/CraftedMesh.h"
#include "support/TempDir.h"
#include "ui/Application.h"
#include "ui/UiSupport.h"
#include "ui/qt/QtText.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The main window over a game folder made for each test, with meshes made in code.
class MessagesTest : public ::testing::Test {
  protected:
    // Members are destroyed in reverse order, so the windows go first, while the services they
    // were built on and the folder still exist.
    TempDir dir;
    test::FakeServices fake;
    std::unique_ptr<ApplicationWindows> windows;

    fs::path Textures() const { return dir.Path() / "Morrowind" / "Data Files" / "Textures"; }

    void SetUp() override {
        fs::create_directories(Textures());
        // The game path is joined with a backslash even where the system uses a slash, unlike
        // Textures(), which is a real path of the host.
        const std::string dataDir = dir.File("Morrowind") + "\\Data Files";
        // Captured by value, because the local string ends with SetUp while the function is called
        // later.
        fake.gameDataDir = [dataDir] { return dataDir; };
    }

    // Must run before Form1(), List() or any helper that uses them: `windows` is null until then.
    TForm1& Start() {
        windows = std::make_unique<ApplicationWindows>(fake.services);
        Q(windows->Form1)->show();
        return windows->Form1;
    }
    TForm1& Form1() { return windows->Form1; }
    QTreeWidget* List() { return Q(Form1().ListView1); }

    // Makes one record per name, in the given order. Each call overwrites the same mesh.nif, so a
    // second Load replaces the first mesh on disk as well.
    void Load(const std::vector<std::string>& names) {
        test::WriteBytes(dir.Path() / "mesh.nif", test::TextureRecordsMesh(names));
        fake.files.Choose(PathToQString(dir.File("mesh.nif")));
        QTest::mouseClick(Q(Form1().Button1), Qt::LeftButton);
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_EQ(List()->topLevelItemCount(), static_cast<int>(names.size()));
    }
    // The row shown at `position`, clicked.
    void Click(int position) {
        // `position` counts rows as shown, not records. The rectangle is in viewport coordinates,
        // so the click goes to the viewport and not to the list itself.
        const QRect place = List()->visualItemRect(List()->topLevelItem(position));
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, place.center());
    }
    // Selecting everything first makes the first key replace the old name. Keys arrive one by one,
    // so the box passes through "t", "tx" and so on before the full name.
    void Type(const QString& name) {
        Q(Form1().Edit1)->selectAll();
        QTest::keyClicks(Q(Form1().Edit1), name);
    }
    void ClickHeader(int column) {
        QHeaderView* header = List()->header();
        // Aims at the middle of the section, since a press near its edge would start a resize
        // instead of a sort. A section at 200 that is 100 wide is clicked at 250.
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
    // The first column's texts from the top down.
    std::vector<QString> Shown(int column = 0) {
        // Another column can be asked for; the order is that of the rows, so it changes with the
        // sort.
        std::vector<QString> texts;
        for (int i = 0; i < List()->topLevelItemCount(); ++i)
            texts.push_back(List()->topLevelItem(i)->text(column));
        return texts;
    }
    void SaveTo(const std::string& file) {
        fake.files.Choose(PathToQString(dir.File(file)));
        QTest::mouseClick(Q(Form1().Button2), Qt::LeftButton);
    }
};

TEST_F(MessagesTest, MissingOriginalsShowInTheirOwnColumnWithATooltip) {
    test::WriteText(Textures() / "tx_here.dds", "pixels");
    Start();
    Load({"tx_here.dds", "tx_gone.dds"});
    ASSERT_EQ(List()->columnCount(), 3);
    EXPECT_EQ(List()->headerItem()->text(2), "Original");
    EXPECT_EQ(Shown(2), (std::vector<QString>{"loose file", "missing"}));
    EXPECT_TRUE(List()->topLevelItem(1)->toolTip(0).startsWith("The game cannot find this texture"));
    // The explanation is on the name and on the "Original" column alike.
    EXPECT_EQ(List()->topLevelItem(1)->toolTip(2), List()->topLevelItem(1)->toolTip(0));
    EXPECT_EQ(List()->topLevelItem(0)->toolTip(0),
              PathToQString(DisplayPath(dir.File("Morrowind") + "\\Data Files\\Textures\\tx_here.dds")));

    // Placed since: selecting the row looks again.
    test::WriteText(Textures() / "tx_gone.dds", "pixels");
    Click(1);
    EXPECT_EQ(List()->topLevelItem(1)->text(2), "loose file");
}

TEST_F(MessagesTest, HeaderSortsTheRowsAndTheSelectionAndNameBoxFollowTheRow) {
    // The one file on disk, so that sorting by the third column has one "loose file" among three
    // "missing".
    test::WriteText(Textures() / "tx_b.dds", "pixels");
    Start();
    Load({"tx_c.dds", "tx_a.dds", "tx_b.dds", "tx_d.dds"});
    Click(1);  // tx_a.dds, the second record
    // Taken before sorting, to show afterwards that no texture was loaded again and the status was
    // not rewritten.
    const auto loads = fake.codec.loaded.size();
    const auto status = Q(Form1().Label1)->text();

    ClickHeader(0);
    // The rows now hold records 1, 2, 0, 3.
    EXPECT_EQ(Shown(), (std::vector<QString>{"tx_a.dds", "tx_b.dds", "tx_c.dds", "tx_d.dds"}));
    EXPECT_EQ(Form1().ListView1->SortColumn(), 0);
    // The same record stays selected; nothing is refreshed.
    EXPECT_EQ(Form1().ListView1->Selected(), 1);
    // Selected() counts records: it stays 1 although the highlighted row moved from 1 to 0.
    EXPECT_EQ(Form1().Textures().Selected(), 1);
    EXPECT_TRUE(List()->topLevelItem(0)->isSelected());
    EXPECT_EQ(Q(Form1().Edit1)->text(), "tx_a.dds");
    EXPECT_EQ(fake.codec.loaded.size(), loads);
    EXPECT_EQ(Q(Form1().Label1)->text(), status);
    // The list of the mesh keeps its file order.
    EXPECT_EQ(Form1().Textures()[0].OrigName, "tx_c.dds");

    // Typing renames the record shown in the selected row.
    Type("tx_z.dds");
    EXPECT_EQ(Form1().Textures()[1].Name, "tx_z.dds");
    // The row stays on top although its new name would sort last: typing does not sort again.
    EXPECT_EQ(List()->topLevelItem(0)->text(0), "tx_z.dds");

    // Again: the other way round. Another column: missing rows in file order.
    ClickHeader(0);
    EXPECT_FALSE(Form1().ListView1->SortAscending());
    // Sorted by the new names, downwards: records 1, 3, 0, 2.
    EXPECT_EQ(Shown(), (std::vector<QString>{"tx_z.dds", "tx_d.dds", "tx_c.dds", "tx_b.dds"}));
    ClickHeader(2);
    // "loose file" comes before "missing", so record 2 leads; the equal rows fall back to records
    // 0, 1, 3, not to the order of the sort before.
    EXPECT_EQ(Shown(), (std::vector<QString>{"tx_b.dds", "tx_c.dds", "tx_z.dds", "tx_d.dds"}));
    EXPECT_EQ(Form1().ListView1->Selected(), 1);

    // A click on another row selects that row's record.
    Click(0);
    EXPECT_EQ(Form1().Textures().Selected(), 2);
    EXPECT_EQ(Q(Form1().Edit1)->text(), "tx_b.dds");

    // A new mesh is shown in the chosen order too (the rename above is let go).
    fake.messages.answers.push_back(MessageBoxes::Answer::Discard);
    Load({"tx_y.dds", "tx_b.dds"});
    // Still sorted by the third column: tx_b.dds has a file and tx_y.dds has none.
    EXPECT_EQ(Shown(), (std::vector<QString>{"tx_b.dds", "tx_y.dds"}));
}

TEST_F(MessagesTest, SharedNameIsToldAndRenamedTogether) {
    Start();
    EXPECT_TRUE(Q(windows->Form2.CheckBox4)->isChecked());
    Load({"tx_a.dds", "tx_b.dds", "tx_a.dds", "tx_a.dds"});
    EXPECT_TRUE(List()->topLevelItem(2)->toolTip(0).startsWith(
        "3 records of this mesh name this texture; a new name is given to all of them."));
    EXPECT_FALSE(List()->topLevelItem(1)->toolTip(0).contains("records"));
    Click(0);
    EXPECT_TRUE(Q(Form1().Label1)->text().endsWith("3 records name tx_a.dds: renamed together"))
        << Q(Form1().Label1)->text().toStdString();

    Type("tx_z.dds");
    EXPECT_EQ(Shown(), (std::vector<QString>{"tx_z.dds", "tx_b.dds", "tx_z.dds", "tx_z.dds"}));
    for (const std::size_t i : {0u, 2u, 3u}) EXPECT_EQ(Form1().Textures()[i].State, tsRenamed);
    EXPECT_EQ(Form1().Textures()[1].State, tsUnchanged);
    EXPECT_EQ(Q(Form1().Label3)->text(), "OK");

    // Switched off in Options: one record at a time, and the save says what is left.
    Q(windows->Form2.CheckBox4)->click();
    Click(2);
    // The count goes by the original name, although the row reads tx_z.dds by now.
    EXPECT_TRUE(Q(Form1().Label1)->text().endsWith("3 records name tx_a.dds: renamed one by one"));
    // Giving record 2 its original name back undoes its rename; records 0 and 3 keep tx_z.dds,
    // hence "2 records" and "1 other record" below.
    Type("tx_a.dds");
    EXPECT_EQ(Shown(), (std::vector<QString>{"tx_z.dds", "tx_b.dds", "tx_a.dds", "tx_z.dds"}));
    SaveTo("saved.nif");
    ASSERT_FALSE(fake.messages.shown.empty());
    EXPECT_EQ(
        fake.messages.shown.back().text,
        QString(kStillNamedText) + "\ntx_a.dds is renamed in 2 records but still named by 1 other record");
    EXPECT_EQ(fake.messages.shown.back().icon, MessageBoxes::Icon::Warning);
    EXPECT_EQ(fake.messages.shown.back().caption, PathToQString(DisplayPath(dir.File("saved.nif"))));
}

TEST_F(MessagesTest, RenameTogetherIsStoredBesideTheOtherSettings) {
    // Stored before Start, since the window reads its settings while it is built; the 0 overrides
    // the switch's default of on.
    fake.registry.SetDword(fake.registry.AddKey(RegistryRoot::CurrentUser, SettingsKey), kRenameTogetherValue,
                           0);
    Start();
    EXPECT_FALSE(Q(windows->Form2.CheckBox4)->isChecked());
    EXPECT_FALSE(windows->Form2.RenameTogether());
    Q(windows->Form2.CheckBox4)->click();
    windows->Form2.Button2Click();
    EXPECT_EQ(fake.registry.AddKey(RegistryRoot::CurrentUser, SettingsKey).at(kRenameTogetherValue).data,
              (std::vector<std::uint8_t>{1, 0, 0, 0}));
}

TEST_F(MessagesTest, FailedPlacementSaysWhyOnASecondLineWithPathsAsTheSystemWritesThem) {
    test::WriteText(Textures() / "tx_aaaaa.dds", "pixels");
    Start();
    Load({"tx_aaaaa.dds", "tx_bbbbb.dds"});
    Click(0);
    // Has 12 characters like tx_aaaaa.dds, so the length check passes and the save gets as far as
    // the copy, which fails for want of the folder mw.
    Type("mw\\tx_aa.dds");
    Click(1);
    // Also 12 characters, but tx_bbbbb.dds was never written, so there is nothing to copy from.
    Type("tx_bbbbc.dds");
    SaveTo("saved.nif");
    ASSERT_EQ(fake.messages.shown.size(), 2u);
    const char separator = NativePathStyle().slashIsSeparator ? '/' : '\\';
    EXPECT_EQ(fake.messages.shown[0].text, QString("Copy failed, file not copied!\nthe folder Textures") +
                                               separator + "mw does not exist");
    EXPECT_EQ(fake.messages.shown[0].caption,
              PathToQString(DisplayPath(dir.File("Morrowind") + "\\Data Files\\Textures\\mw\\tx_aa.dds")));
    // The path was joined with backslashes; none of the other system's separators may be left in
    // it.
    EXPECT_FALSE(fake.messages.shown[0].caption.contains(separator == '/' ? '\\' : '/'));
    EXPECT_EQ(
        fake.messages.shown[1].text,
        "Copy failed, file not copied!\n"
        "the texture tx_bbbbb.dds was not found in the game's data or the current folder (the CD is not "
        "searched)");

    // A wrong length: the texture and the way out.
    Click(1);
    Type("tx_b.dds");
    // Emptied so that the count below covers this save alone.
    fake.messages.shown.clear();
    QTest::mouseClick(Q(Form1().Button2), Qt::LeftButton);
    ASSERT_EQ(fake.messages.shown.size(), 1u);
    EXPECT_EQ(fake.messages.shown[0].text,
              "Bad name length in textures list!\ntx_b.dds has 8 characters, tx_bbbbb.dds 12\n"
              "Give each the length of its original name, or tick Allow names of another length in Options.");
}

}  // namespace
}  // namespace velmora
