/*
 * Drives the main window with simulated clicks and keys and checks the list, the name box, the
 * length indicator and the stored records. The fixture builds the windows over fake services: file
 * choices are scripted through fake.files, and error reports collect in fake.messages. Loading
 * fills the rows, selecting a row copies its name to the box and calls the preview hook, and
 * typing in the box renames the selected record. Loading also changes the process's current
 * folder, which the fixture restores. Separate tests cover the icon pictures and the start with a
 * given mesh.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <memory>

#include "core/MeshImage.h"
#include "platform/Error.h"
#include "platform/NativePath.h"
#include "support/CraftedMesh.h"
#include "support/KnownRecords.h"
#include "support/TempDir.h"
#include "ui/Application.h"
#include "ui/RowIcons.h"
#include "ui/UiSupport.h"
#include "ui/qt/QtText.h"

namespace velmora {
namespace {

using test::DataFile;
using test::TempDir;

// The tests rely on the record counts of these two meshes: three textures in the lantern, one in
// the deck.
const char* const LanternMesh =
    "rfuzzo-tes3-mods__Immersive-Travel_00-Core_Meshes_l_light_paper_lantern_01_NR.nif";
const char* const DeckMesh = "rfuzzo-tes3-mods__Flin_meshes_rf_flin_deck_20.nif";

// A mesh of nothing but texture records with the given names.
void WriteMesh(const std::string& path, const std::vector<std::string>& names) {
    test::WriteBytes(path, test::TextureRecordsMesh(names));
}

// The fake services are declared before the windows and so outlive them. SetUp has already built
// and shown a window when a test body begins; a test that needs other conditions at the start
// changes them and calls Start again.
class MainWindowTest : public ::testing::Test {
  protected:
    test::FakeServices fake;
    std::unique_ptr<ApplicationWindows> windows;
    // Counts calls of the preview hook, so that a test can tell one refresh from two or none.
    // Start does not reset it.
    int previews = 0;
    // Read while the fixture is constructed, before any load can change the current folder.
    QString startFolder = QDir::currentPath();

    void SetUp() override { Start(); }
    void TearDown() override { QDir::setCurrent(startFolder); }

    // May be called again within a test. The assignment builds the new windows while the old ones
    // still exist; a test that must not have both resets the pointer first. The hook is set each
    // time, because it belongs to the new form.
    void Start() {
        windows = std::make_unique<ApplicationWindows>(fake.services);
        Form1().SetPreviewRefresh([this] { ++previews; });
        Q(Form1())->show();
    }
    TForm1& Form1() { return windows->Form1; }
    QTreeWidget* List() { return Q(Form1().ListView1); }

    // The answer has to be queued before the click, since the click runs the whole load, dialog
    // included, before it returns.
    void Load(const std::string& path) {
        fake.files.Choose(PathToQString(path));
        QTest::mouseClick(Q(Form1().Button1), Qt::LeftButton);
    }
    void ClickRow(int row) {
        // A row may reach past the viewport's right edge.
        const QRect place = List()->visualItemRect(List()->topLevelItem(row));
        // For a row 900 pixels wide in a viewport of 300, the centre at 450 would lie outside, so
        // the click goes to x = 150.
        const QPoint inside(std::min(place.center().x(), List()->viewport()->width() / 2),
                            place.center().y());
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, inside);
    }
    // Copies of a QIcon share their cache key, so equal keys show that the row carries the shared
    // icon of that state, with no need to compare pixels.
    qint64 IconOf(int row) { return List()->topLevelItem(row)->icon(0).cacheKey(); }
    qint64 IconFor(TTextureState state) { return Q(Form1().ImageList1()).Icon(state).cacheKey(); }
};

TEST_F(MainWindowTest, StartsEmptyWithDialogsInTheGameMeshesFolder) {
    EXPECT_EQ(Q(Form1())->windowTitle(), "Velmora");
    EXPECT_EQ(List()->topLevelItemCount(), 0);
    EXPECT_EQ(Q(Form1().Edit1)->text(), "");
    EXPECT_EQ(Q(Form1().Label3)->text(), "OK");
    EXPECT_EQ(Form1().GameDataDir(), "C:\\Games\\Morrowind\\Data Files");
    // The dialogs keep the folder in its Windows form; the request checked in the load test holds
    // the native one.
    EXPECT_EQ(Form1().OpenDialog1().InitialDir(), "C:\\Games\\Morrowind\\Data Files\\Meshes");
    EXPECT_EQ(Form1().SaveDialog1().InitialDir(), "C:\\Games\\Morrowind\\Data Files\\Meshes");
    EXPECT_EQ(fake.imageLibraryInits, 1);
    EXPECT_TRUE(fake.messages.shown.empty());
}

TEST_F(MainWindowTest, LoadListsTheTextureRecordsInFileOrderUnchanged) {
    const std::string path = DataFile(LanternMesh).string();
    Load(path);

    const std::vector<test::KnownRecord>& records = test::KnownRecordsOf(LanternMesh);
    // Both counts are asserted first, because the loop below indexes the two lists without a
    // check.
    ASSERT_EQ(records.size(), 3u);
    ASSERT_EQ(List()->topLevelItemCount(), 3);
    for (int row = 0; row < 3; ++row) {
        const test::KnownRecord& record = records[static_cast<std::size_t>(row)];
        QTreeWidgetItem* item = List()->topLevelItem(row);
        EXPECT_EQ(item->text(0).toStdString(), record.name);
        EXPECT_EQ(item->text(1).toStdString(), record.name);
        // The row carries its record's file offset as hidden data in the first column.
        EXPECT_EQ(item->data(0, Qt::UserRole).toInt(), record.offset);
        EXPECT_EQ(IconOf(row), IconFor(tsUnchanged));
    }
    EXPECT_EQ(Q(Form1())->windowTitle(), "Velmora: " + PathToQString(path));
    EXPECT_TRUE(List()->selectedItems().isEmpty());
    EXPECT_EQ(Q(Form1().Edit1)->text(), "");
    // A load selects nothing, so no preview is due yet.
    EXPECT_EQ(previews, 0);

    // The open dialog started in the game's meshes folder, as a native path, with
    // the NetImmerse filter; the chosen file's folder is now the current one.
    ASSERT_EQ(fake.files.requests.size(), 1u);
    const auto& request = fake.files.requests[0];
    EXPECT_FALSE(request.save);
    EXPECT_EQ(request.initialDir, PathToQString(ToNativePath("C:\\Games\\Morrowind\\Data Files\\Meshes")));
    EXPECT_EQ(request.fileName, "");
    EXPECT_EQ(request.nameFilter, "NetImmerse files (*.nif)");
    EXPECT_EQ(QDir::current(), QFileInfo(PathToQString(path)).dir());

    // Columns: the first as wide as its widest name, the last filling the rest.
    QHeaderView* header = List()->header();
    EXPECT_GE(header->sectionSize(0), header->sectionSizeHint(0));
    for (int row = 0; row < 3; ++row) {
        EXPECT_GE(header->sectionSize(0),
                  List()->fontMetrics().horizontalAdvance(List()->topLevelItem(row)->text(0)));
    }
    // The original column's short texts: the middle column gives up room for them,
    // down to its header.
    const int width = List()->viewport()->width();
    EXPECT_GE(header->sectionSize(0) + header->sectionSize(1) + header->sectionSize(2), width);
    EXPECT_GE(header->sectionSize(2), List()->fontMetrics().horizontalAdvance("missing"));
    // The third column may run past the right edge of the viewport, but more than the width of
    // "miss" has to be in sight.
    EXPECT_LT(header->sectionViewportPosition(2) + List()->fontMetrics().horizontalAdvance("miss"), width);
}

TEST_F(MainWindowTest, SecondLoadOffersTheLastFileAndReplacesAllRows) {
    Load(DataFile(LanternMesh).string());
    // Puts a name in the box, so that the empty box at the end proves that the second load cleared
    // it.
    ClickRow(2);
    Load(DataFile(DeckMesh).string());
    ASSERT_EQ(fake.files.requests.size(), 2u);
    EXPECT_EQ(fake.files.requests[1].fileName, PathToQString(DataFile(LanternMesh).string()));
    EXPECT_EQ(List()->topLevelItemCount(), 1);
    EXPECT_EQ(Form1().Textures().Count(), 1u);
    EXPECT_EQ(Q(Form1().Edit1)->text(), "");
}

TEST_F(MainWindowTest, CancelledOpenDialogChangesNothing) {
    const std::string path = DataFile(LanternMesh).string();
    Load(path);
    ClickRow(1);
    const QString name = Q(Form1().Edit1)->text();
    // The cancel comes when a file is loaded and a row selected, so a window that cleared anything
    // before asking would be caught.
    fake.files.Cancel();
    QTest::mouseClick(Q(Form1().Button1), Qt::LeftButton);
    EXPECT_EQ(Q(Form1())->windowTitle(), "Velmora: " + PathToQString(path));
    EXPECT_EQ(List()->topLevelItemCount(), 3);
    EXPECT_EQ(Q(Form1().Edit1)->text(), name);
    EXPECT_EQ(Form1().OpenDialog1().FileName(), path);
}

TEST_F(MainWindowTest, FailingLoadGivesOneReportAnEmptyListAndTheNewCaption) {
    Load(DataFile(LanternMesh).string());
    ClickRow(0);
    const QString name = Q(Form1().Edit1)->text();
    TempDir folder;
    const std::string missing = folder.File("missing.nif");
    // The old rows go and the new path is taken over even though the read fails. The caption, the
    // dialog's file name and the empty list therefore agree on the file that was asked for.
    Load(missing);
    ASSERT_EQ(fake.messages.shown.size(), 1u);
    EXPECT_EQ(fake.messages.shown[0].text, "File not found.");
    EXPECT_EQ(fake.messages.shown[0].caption, "Velmora");
    EXPECT_EQ(fake.messages.shown[0].icon, MessageBoxes::Icon::Error);
    EXPECT_EQ(List()->topLevelItemCount(), 0);
    EXPECT_EQ(Q(Form1())->windowTitle(), "Velmora: " + PathToQString(missing));
    EXPECT_EQ(Form1().OpenDialog1().FileName(), missing);
    // A successful load empties the box, while a failed one leaves the old name in it, although
    // its row is gone.
    EXPECT_EQ(Q(Form1().Edit1)->text(), name);
}

TEST_F(MainWindowTest, MeshFromTheCommandLineLoadsAsIfChosenInTheOpenDialog) {
    const std::string path = DataFile(LanternMesh).string();
    // OpenMesh skips the dialog but must leave the same traces as a choice made there: rows,
    // caption, remembered file and current folder.
    Form1().OpenMesh(path);
    EXPECT_TRUE(fake.files.requests.empty());
    EXPECT_EQ(List()->topLevelItemCount(), 3);
    EXPECT_EQ(Q(Form1())->windowTitle(), "Velmora: " + PathToQString(path));
    EXPECT_EQ(Form1().OpenDialog1().FileName(), path);
    EXPECT_EQ(QDir::current(), QFileInfo(PathToQString(path)).dir());
    EXPECT_TRUE(fake.messages.shown.empty());

    // The next "Load from..." offers it, as it offers a file chosen there.
    fake.files.Cancel();
    QTest::mouseClick(Q(Form1().Button1), Qt::LeftButton);
    // This is the first request of the test, as OpenMesh made none. It can only have its file name
    // from OpenMesh.
    ASSERT_EQ(fake.files.requests.size(), 1u);
    EXPECT_EQ(fake.files.requests[0].fileName, PathToQString(path));

    TempDir folder;
    const std::string missing = folder.File("missing.nif");
    // The error ends in a message box and does not reach the caller, just as after a click on the
    // button.
    Form1().OpenMesh(missing);
    ASSERT_EQ(fake.messages.shown.size(), 1u);
    EXPECT_EQ(fake.messages.shown[0].text, "File not found.");
    EXPECT_EQ(List()->topLevelItemCount(), 0);
    EXPECT_EQ(Q(Form1())->windowTitle(), "Velmora: " + PathToQString(missing));
}

TEST_F(MainWindowTest, FailingGameFolderReadIsReportedAndTheWindowsStillStart) {
    // SetUp has already built the windows with a working callback, so it is swapped here and the
    // start repeated.
    fake.gameDataDir = []() -> std::string { throw Error("Invalid data type for 'Installed Path'"); };
    Start();
    ASSERT_EQ(fake.messages.shown.size(), 1u);
    // The message ends in "'", which sorts before ".", so no "." is added.
    EXPECT_EQ(fake.messages.shown[0].text, "Invalid data type for 'Installed Path'");
    EXPECT_EQ(fake.messages.shown[0].caption, "Velmora");
    // The error leaves the data folder and both dialog folders empty, and the image library is not
    // initialised again. The options window still gets its temporary folder.
    EXPECT_EQ(Form1().GameDataDir(), "");
    EXPECT_EQ(Form1().OpenDialog1().InitialDir(), "");
    EXPECT_EQ(Form1().SaveDialog1().InitialDir(), "");
    EXPECT_EQ(fake.imageLibraryInits, 1);  // only from the first, successful start
    EXPECT_EQ(windows->Form2.TempDir(), "/tmp/");
}

TEST_F(MainWindowTest, MouseAndArrowKeysSelectRowsAndRefreshOnce) {
    Load(DataFile(LanternMesh).string());
    ClickRow(1);
    EXPECT_EQ(Q(Form1().Edit1)->text(), List()->topLevelItem(1)->text(0));
    EXPECT_EQ(Form1().Textures().Selected(), 1);
    EXPECT_EQ(previews, 1);

    List()->setFocus();
    QTest::keyClick(List(), Qt::Key_Down);
    EXPECT_EQ(Q(Form1().Edit1)->text(), List()->topLevelItem(2)->text(0));
    EXPECT_EQ(previews, 2);
    QTest::keyClick(List(), Qt::Key_Up);
    QTest::keyClick(List(), Qt::Key_Up);
    EXPECT_EQ(Q(Form1().Edit1)->text(), List()->topLevelItem(0)->text(0));
    EXPECT_EQ(Form1().Textures().Selected(), 0);
    // Each change of row refreshes once: the click makes 1, Down 2 and the two Up presses 4, so
    // the row passed on the way counts too.
    EXPECT_EQ(previews, 4);
    EXPECT_EQ(List()->selectedItems().size(), 1);
}

TEST_F(MainWindowTest, TypingRenamesTheSelectedRowWithoutARefresh) {
    Load(DataFile(LanternMesh).string());
    ClickRow(0);
    const QString original = List()->topLevelItem(0)->text(1);
    ASSERT_EQ(original, "tx_misc_lantern_paper_01.tga");
    struct Case {
        const char* what;
        QString typed;
        TTextureState state;
        QString indicator;
    };
    // The indicator is the original length minus the typed one. The original has 28 characters, so
    // 27 typed give +1, 30 give -2 and none give +28. At equal length the state depends on the
    // exact letters: a change of case alone counts as a rename, and typing the original again
    // takes it back.
    const Case cases[] = {
        {"one shorter", "tx_misc_lantern_paper_01.tg", tsBadLength, "+1"},
        {"two longer", "tx_misc_lantern_paper_01.tgaxx", tsBadLength, "-2"},
        {"same length, other letters", "tx_misc_lantern_paper_02.dds", tsRenamed, "OK"},
        {"case of one letter", "Tx_misc_lantern_paper_01.tga", tsRenamed, "OK"},
        {"the original again", original, tsUnchanged, "OK"},
        {"empty", "", tsBadLength, "+28"},
    };
    // Taken after the click, which causes a refresh of its own.
    const int refreshes = previews;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Q(Form1().Edit1)->setFocus();
        // Backspace on the full selection empties the box, and the new name is then typed letter
        // by letter, so each case passes through shorter names first. For the empty case nothing
        // is typed and the Backspace alone makes the change.
        Q(Form1().Edit1)->selectAll();
        QTest::keyClick(Q(Form1().Edit1), Qt::Key_Backspace);
        QTest::keyClicks(Q(Form1().Edit1), c.typed);
        EXPECT_EQ(List()->topLevelItem(0)->text(0), c.typed);
        EXPECT_EQ(List()->topLevelItem(0)->text(1), original);
        EXPECT_EQ(IconOf(0), IconFor(c.state));
        EXPECT_EQ(Form1().Textures()[0].State, c.state);
        EXPECT_EQ(Q(Form1().Label3)->text(), c.indicator);
        // The label has to be wide enough for the text it shows now, not just for the "OK" it
        // began with.
        EXPECT_FALSE(Q(Form1().Label3)->text().isEmpty() ||
                     Q(Form1().Label3)->width() <
                         Q(Form1().Label3)->fontMetrics().horizontalAdvance(c.indicator));
    }
    EXPECT_EQ(previews, refreshes);
    EXPECT_EQ(List()->selectedItems().size(), 1);
    // The other rows kept their names.
    EXPECT_EQ(List()->topLevelItem(1)->text(0), List()->topLevelItem(1)->text(1));
}

TEST_F(MainWindowTest, TypingWithoutASelectionChangesNoRow) {
    Load(DataFile(LanternMesh).string());
    ClickRow(0);
    QTest::keyClicks(Q(Form1().Edit1), "x");
    // One letter more than the original, hence -1.
    EXPECT_EQ(Q(Form1().Label3)->text(), "-1");
    List()->clearSelection();
    EXPECT_EQ(Q(Form1().Edit1)->text(), "");
    QTest::keyClicks(Q(Form1().Edit1), "abc");
    // With no row selected the indicator is not worked out again: this -1 is left from row 0,
    // although "abc" is in the box.
    EXPECT_EQ(Q(Form1().Label3)->text(), "-1");
    EXPECT_EQ(Form1().Textures()[1].Name, Form1().Textures()[1].OrigName);
    EXPECT_EQ(List()->topLevelItem(1)->text(0), List()->topLevelItem(1)->text(1));
}

TEST_F(MainWindowTest, SelectingNeverChangesANameWhateverItsBytes) {
    TempDir folder;
    // Bytes from 0x80 up have to survive the way into the box's Unicode text and back, or
    // selecting a row would count as a rename. The last two names are equal, so going from one to
    // the other changes the selection but not the text.
    const std::vector<std::string> names = {"tx_\x80\x81\x8D\x8F\x90\x9D.dds", "tx_\x9F\xA0\xE9\xFF.tga",
                                            "tx_\x81\x81.bmp", "tx_\x81\x81.bmp"};
    const std::string path = folder.File("odd.nif");
    WriteMesh(path, names);
    Load(path);
    ASSERT_EQ(List()->topLevelItemCount(), 4);
    List()->setFocus();
    for (int row = 0; row < 4; ++row) {
        if (row == 0) {
            ClickRow(0);
        } else {
            QTest::keyClick(List(), Qt::Key_Down);
        }
        EXPECT_EQ(Form1().Textures().Selected(), row);
    }
    // Checked after the whole walk, so that a rename on leaving a row would show as well as one on
    // entering it.
    for (std::size_t row = 0; row < names.size(); ++row) {
        EXPECT_EQ(Form1().Textures()[row].Name, names[row]);
        EXPECT_EQ(Form1().Textures()[row].State, tsUnchanged);
        EXPECT_EQ(IconOf(static_cast<int>(row)), IconFor(tsUnchanged));
    }
    // Converted back from the box, so the comparison covers the bytes and not just the look of the
    // text.
    EXPECT_EQ(NameFromQString(Q(Form1().Edit1)->text()), names[3]);
    EXPECT_EQ(Q(Form1().Label3)->text(), "OK");
}

TEST_F(MainWindowTest, NameBoxRefusesCharactersOutsideTheCodePage) {
    Load(DataFile(LanternMesh).string());
    ClickRow(0);
    // The first accepted character replaces the whole old name, so the result holds only what was
    // let through.
    Q(Form1().Edit1)->selectAll();
    for (const QChar c : QString::fromUtf16(u"a\u03A9b")) {
        // The event has key code 0 and carries just its text, so the box has to judge the
        // character itself. U+03A9 is refused and the letters around it stay. sendEvent delivers
        // at once and does not take ownership, so the event can live on the stack.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(Q(Form1().Edit1), &press);
    }
    EXPECT_EQ(Q(Form1().Edit1)->text(), "ab");
    EXPECT_EQ(Form1().Textures()[0].Name, "ab");
}

TEST_F(MainWindowTest, CraftedMeshOfOverlappingLongNamesOpensWithShortTexts) {
    // 7,281 records, each inside the names of all earlier ones: about a gigabyte of names.
    TempDir folder;
    const std::string path = folder.File("crafted.nif");
    const std::size_t size = 256 * 1024;
    test::WriteBytes(path, test::OverlappingNamesMesh(size));
    Load(path);

    EXPECT_TRUE(fake.messages.shown.empty());
    // One record for every NameOffset bytes. That offset is 36 here: 262,144 / 36 gives 7,281,
    // with the remainder dropped.
    const int rows = static_cast<int>(size / NameOffset);
    ASSERT_EQ(List()->topLevelItemCount(), rows);
    // ASSERT stops at the first bad row and prints its number, where EXPECT could report thousands
    // of times.
    for (int row = 0; row < rows; ++row) {
        const QTreeWidgetItem* item = List()->topLevelItem(row);
        ASSERT_LE(static_cast<std::size_t>(item->text(0).size()), kLongestShownName) << row;
        ASSERT_EQ(item->text(1), item->text(0)) << row;
    }
    // A long name is shown as its first kShownNameStart bytes, an ellipsis and its full length.
    // The first name runs from its offset to the end of the file: 262,144 - 36 = 262,108.
    const std::string first(Form1().Textures()[0].OrigName.View().substr(0, kShownNameStart));
    EXPECT_EQ(List()->topLevelItem(0)->text(0),
              NameToQString(first) + QString::fromUtf8("… (262,108 bytes)"));
    // The last record starts at 7,280 * 36 = 262,080 and its name 36 bytes later, which leaves 28
    // bytes to the end.
    EXPECT_EQ(List()->topLevelItem(rows - 1)->text(0), QString(28, 'n'));  // short enough to show whole

    // Selecting puts the shortened text in the box. The record must not take this text over as a
    // new name.
    ClickRow(0);
    EXPECT_EQ(Form1().Textures()[0].Name, Form1().Textures()[0].OrigName);
    EXPECT_EQ(Form1().Textures()[0].State, tsUnchanged);
    EXPECT_EQ(Q(Form1().Edit1)->text(), List()->topLevelItem(0)->text(0));
    EXPECT_EQ(Q(Form1().Label3)->text(), "OK");
}

TEST_F(MainWindowTest, NameBoxHoldsEveryNameItCanWholeAndNeverRenamesByCuttingOne) {
    // A name the box cannot hold shows there as in the list, read-only: selecting
    // its row leaves the entry as it is.
    TempDir folder;
    const std::size_t box = TForm1::kNameBoxLength;
    // The sizes lie on both sides of the limit: a name of exactly box bytes still fits, and one
    // byte more does not. The name of 300 fits the box, while the list shortens it once a letter
    // is added further down.
    const std::vector<std::string> names = {"tx_a.dds", std::string(300, 'a'), std::string(box, 'b'),
                                            std::string(box + 1, 'c'), std::string(100000, 'd')};
    const std::string path = folder.File("long.nif");
    WriteMesh(path, names);
    Load(path);
    ASSERT_EQ(List()->topLevelItemCount(), 5);
    List()->setFocus();
    for (int row = 0; row < 5; ++row) {
        const std::string& name = names[static_cast<std::size_t>(row)];
        SCOPED_TRACE(name.size());
        if (row == 0) {
            ClickRow(0);
        } else {
            QTest::keyClick(List(), Qt::Key_Down);
        }
        const TTextureEntry& entry = Form1().Textures()[static_cast<std::size_t>(row)];
        EXPECT_EQ(entry.Name, name);
        EXPECT_EQ(entry.State, tsUnchanged);
        EXPECT_EQ(Q(Form1().Label3)->text(), "OK");
        EXPECT_EQ(List()->topLevelItem(row)->text(0), ShownName(name));
        const bool fits = name.size() <= box;
        // What the box shows depends on the box's limit, not on the list's: a name may be
        // shortened in the list and still be whole here.
        EXPECT_EQ(Q(Form1().Edit1)->text(), fits ? NameToQString(name) : ShownName(name));
        EXPECT_EQ(Q(Form1().Edit1)->isReadOnly(), !fits);
    }
    // The last row is still selected and its box is read-only, so this key must change nothing.
    QTest::keyClicks(Q(Form1().Edit1), "x");
    EXPECT_EQ(Form1().Textures()[4].Name, names[4]);
    EXPECT_EQ(Form1().Textures()[4].State, tsUnchanged);

    // A long name the box holds can be edited as any other, and the list shows it short.
    ClickRow(1);
    EXPECT_FALSE(Q(Form1().Edit1)->isReadOnly());
    Q(Form1().Edit1)->setFocus();
    // Puts the cursor at the end with nothing selected, so the next letter is added to the name
    // and does not replace it.
    Q(Form1().Edit1)->end(false);
    QTest::keyClicks(Q(Form1().Edit1), "x");
    EXPECT_EQ(Form1().Textures()[1].Name, names[1] + "x");
    EXPECT_EQ(Form1().Textures()[1].State, tsBadLength);
    // 300 bytes originally and 301 now, hence -1.
    EXPECT_EQ(Q(Form1().Label3)->text(), "-1");
    EXPECT_TRUE(List()->topLevelItem(1)->text(0).endsWith(QString::fromUtf8("… (301 bytes)")));
}

TEST_F(MainWindowTest, HeaderClickKeepsFileOrderAndRowsAreReadOnly) {
    Load(DataFile(LanternMesh).string());
    const std::string firstRecord(Form1().Textures()[0].OrigName);
    QHeaderView* header = List()->header();
    // A header click sorts what the list shows (a second one back the other way);
    // the mesh's records keep their file order.
    for (const int section : {0, 0}) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
    }
    // The records are checked apart from the rows: sorting moves only what is shown, so the first
    // record is the same as before the clicks.
    EXPECT_EQ(Form1().Textures()[0].OrigName, firstRecord);
    QStringList shown;
    for (int row = 0; row < List()->topLevelItemCount(); ++row)
        shown.append(List()->topLevelItem(row)->text(0));
    QStringList sorted = shown;
    // Sorts with > because the second click turned the order round to descending.
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) > 0; });
    EXPECT_EQ(shown, sorted);
    ClickRow(0);
    // A double click and F2 are usual ways to open an editor in a Qt item view. Such an editor
    // would be a QLineEdit below the list, which is what the next check looks for.
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {},
                       List()->visualItemRect(List()->topLevelItem(0)).center());
    QTest::keyClick(List(), Qt::Key_F2);
    EXPECT_TRUE(List()->findChildren<QLineEdit*>().isEmpty());  // no editor in place
    EXPECT_EQ(List()->topLevelItem(0)->text(0), shown[0]);
}

TEST_F(MainWindowTest, SelectionStaysHighlightedWhileTheNameBoxHasFocus) {
    // A desktop palette that shows the selection of an unfocused list in another
    // colour, as most themes do; the window is made anew under it.
    const QColor focused(200, 0, 0);
    const QColor unfocused(0, 0, 200);
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Active, QPalette::Highlight, focused);
    palette.setColor(QPalette::Inactive, QPalette::Highlight, unfocused);
    // Saves the palette on construction, before it is replaced below, and puts it back in its
    // destructor. An ASSERT that returns early thus cannot leave the changed palette to later
    // tests.
    struct RestorePalette {
        QPalette saved = QApplication::palette();
        ~RestorePalette() { QApplication::setPalette(saved); }
    } restore;
    QApplication::setPalette(palette);
    // Destroys the old windows first, so that the activation below has a single main window to
    // deal with.
    windows.reset();
    Start();
    Q(Form1())->activateWindow();
    // The window system grants activation with a delay. Qt uses the palette's Active colours only
    // in an active window, so the test has to wait for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Q(Form1())));

    Load(DataFile(LanternMesh).string());
    ClickRow(1);
    QTest::mouseClick(Q(Form1().Edit1), Qt::LeftButton);
    // Both conditions are needed for the colours to prove anything: the list has lost the focus,
    // yet its window is still active.
    ASSERT_EQ(QApplication::focusWidget(), Q(Form1().Edit1));
    ASSERT_TRUE(Q(Form1())->isActiveWindow());

    // The colour each row is painted with, at the free end of its last column.
    const QImage shot = List()->viewport()->grab().toImage();
    // Reads a point 3 pixels inside the right end of the row or of the viewport, whichever comes
    // first. The grab may hold several pixels for one of the widget's, so the point is multiplied
    // by the ratio: (100, 20) at ratio 2 becomes (200, 40).
    const auto paintedAt = [&](int row) {
        const QRect place = List()->visualItemRect(List()->topLevelItem(row));
        const QPoint free(std::min(place.right(), List()->viewport()->width()) - 3, place.center().y());
        return shot.pixelColor(free * shot.devicePixelRatio()).name().toStdString();
    };
    EXPECT_EQ(paintedAt(1), focused.name().toStdString());
    // The control case: an unselected row must not have this colour, or the check above would pass
    // for a list painted red all over.
    EXPECT_NE(paintedAt(0), focused.name().toStdString());
}

TEST_F(MainWindowTest, SaveAsRunsTheSaveWorkflow) {
    int saves = 0;
    // The hook takes the place of the save itself, so this shows only that one click reaches it
    // once.
    Form1().SetSaveWorkflow([&saves] { ++saves; });
    Load(DataFile(LanternMesh).string());  // with no mesh "Save as..." is disabled
    QTest::mouseClick(Q(Form1().Button2), Qt::LeftButton);
    EXPECT_EQ(saves, 1);
}

TEST_F(MainWindowTest, ErrorsOfTheHooksReachTheErrorReport) {
    Load(DataFile(LanternMesh).string());
    // The hook throws while the selection is being handled. The error has to end as one message
    // box and not escape into Qt's event handling.
    Form1().SetPreviewRefresh([] { throw IoError(kErrorAccessDenied); });
    ClickRow(1);
    ASSERT_EQ(fake.messages.shown.size(), 1u);
    EXPECT_EQ(fake.messages.shown[0].text, "File access denied.");
    // The failed refresh does not hold up the selection: the box already shows the name of the new
    // row.
    EXPECT_EQ(Q(Form1().Edit1)->text(), List()->topLevelItem(1)->text(0));
}

// The three row icons: 16 by 16, the first wholly transparent, the other two
// distinct pictures; the bad length's is red.
TEST(RowIconsTest, ThreeIconsOfSixteenPixelsTheFirstTransparent) {
    const QImage empty = RowIconImage(tsUnchanged), hand = RowIconImage(tsRenamed),
                 cross = RowIconImage(tsBadLength);
    for (const QImage* icon : {&empty, &hand, &cross}) EXPECT_EQ(icon->size(), QSize(16, 16));
    // Counts fully opaque pixels only, so softened edges are left out; an icon has 256 pixels in
    // all.
    auto opaque = [](const QImage& icon) {
        int count = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) count += qAlpha(icon.pixel(x, y)) == 255 ? 1 : 0;
        return count;
    };
    EXPECT_EQ(opaque(empty), 0);
    EXPECT_GT(opaque(hand), 40);
    EXPECT_GT(opaque(cross), 40);
    EXPECT_NE(hand, cross);
    // A point close to the top left corner that the cross covers.
    EXPECT_EQ(cross.pixelColor(1, 1), QColor(220, 0, 0));
}

TEST(ApplicationStart, LoadsTheMeshFromTheCommandLineOnceTheEventLoopRuns) {
    test::FakeServices fake;
    TempDir folder;
    const std::string missing = folder.File("given.nif");
    // RunApplication returns only when the event loop ends, so the quit has to be arranged
    // beforehand. The 200 milliseconds give the load time to run first.
    QTimer::singleShot(200, qApp, [] { QApplication::quit(); });
    RunApplication(fake.services, missing);
    EXPECT_TRUE(fake.files.requests.empty());
    // A missing file is enough here: its report proves that the load was tried, and the empty
    // request list above that no dialog was needed.
    ASSERT_EQ(fake.messages.shown.size(), 1u);
    EXPECT_EQ(fake.messages.shown[0].text, "File not found.");
}

}  // namespace
}  // namespace velmora
