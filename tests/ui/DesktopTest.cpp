// The comforts of a desktop program in the main window: the question before
// unsaved renames are lost, the keyboard, files dropped from a file manager,
// what is remembered between runs, and what the status line says after a save.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <filesystem>
#include <memory>

#include "app/ProgramArguments.h"
#include "core/MeshImage.h"
#include "settings/WindowState.h"
#include "support/CraftedMesh.h"
#include "support/TempDir.h"
#include "ui/Application.h"
#include "ui/SavedStatus.h"
#include "ui/UiSupport.h"
#include "ui/qt/QtText.h"

namespace velmora {
namespace {

using Answer = MessageBoxes::Answer;
using test::TempDir;

// The main window over a throw-away game folder; meshes of nothing but texture
// records, written where the test says.
class DesktopTest : public ::testing::Test {
  protected:
    TempDir dir;
    test::FakeServices fake;
    // Declared after fake and so destroyed before it, since the windows are built on
    // fake.services.
    std::unique_ptr<ApplicationWindows> windows;
    // Loading a mesh makes its folder the current one. The starting folder is noted when the
    // fixture is built, and TearDown goes back to it before dir is deleted.
    QString startFolder = QDir::currentPath();
    std::string chest;
    std::string barrel;

    void SetUp() override {
        std::filesystem::create_directories(dir.Path() / "Morrowind" / "Data Files" / "Textures");
        const std::string dataDir = dir.File("Morrowind/Data Files");
        // The path is captured by copy, because the function is called long after SetUp has
        // returned.
        fake.gameDataDir = [dataDir] { return dataDir; };
        chest = dir.File("chest.nif");
        barrel = dir.File("barrel.nif");
        test::WriteBytes(chest, test::TextureRecordsMesh({"tx_a.dds", "tx_b.dds", "tx_c.dds"}));
        test::WriteBytes(barrel, test::TextureRecordsMesh({"tx_barrel.dds"}));
        Start();
    }
    void TearDown() override { QDir::setCurrent(startFolder); }

    // Also serves as the next start of the program. make_unique builds the new windows before the
    // assignment destroys the old ones, so a test that restarts calls windows.reset() first.
    void Start() {
        windows = std::make_unique<ApplicationWindows>(fake.services);
        Q(Form1())->show();
    }
    TForm1& Form1() { return windows->Form1; }
    QTreeWidget* List() { return Q(Form1().ListView1); }
    QString Caption() { return Q(Form1())->windowTitle(); }
    QString Status() { return Q(Form1().Label1)->text(); }

    // The choice is queued before the click, because the dialog is answered while the click is
    // being handled.
    void Load(const std::string& path) {
        fake.files.Choose(PathToQString(path));
        QTest::mouseClick(Q(Form1().Button1), Qt::LeftButton);
    }
    void Rename(int row, const QString& name) {
        List()->setCurrentItem(List()->topLevelItem(row));
        // Selecting the whole text makes the typed name replace the old one instead of being added
        // to it.
        Q(Form1().Edit1)->selectAll();
        QTest::keyClicks(Q(Form1().Edit1), name);
    }
    // "(no row)" where the list has no such row.
    QString RowName(int row) {
        const QTreeWidgetItem* item = List()->topLevelItem(row);
        return item != nullptr ? item->text(0) : QString("(no row)");
    }
    void Activate() {
        Q(Form1())->activateWindow();
        // A failed ASSERT leaves just this helper; the calling test runs on, though it is marked
        // as failed.
        ASSERT_TRUE(QTest::qWaitForWindowActive(Q(Form1())));
    }
    // Drops local files on a widget of the window as a file manager does.
    void Drop(QWidget* target, const std::vector<std::string>& files) {
        // The mime data is a local that both events point to, so it has to live until the pending
        // events have been processed at the end.
        QMimeData data;
        QList<QUrl> urls;
        for (const std::string& file : files) urls.push_back(QUrl::fromLocalFile(PathToQString(file)));
        data.setUrls(urls);
        const QPointF at = QPointF(target->rect().center());
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        // A real drag delivers a drop only where the enter event was accepted, so a refusal here
        // fails the test instead of sending the drop anyway.
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        // The drop is taken once the drag has ended.
        QApplication::processEvents();
    }
};

// ---------------------------------------------------------------------------------------------------------------
// Unsaved renames are never lost without a question.

TEST_F(DesktopTest, LoadingAnotherMeshAfterARenameAsksAndCancelKeepsEverything) {
    Load(chest);
    Rename(1, "tx_x.dds");
    const QString caption = Caption();
    // The dialog that loaded the chest is already counted, so the test compares with this number
    // and not with zero.
    const std::size_t dialogs = fake.files.requests.size();

    Load(barrel);  // the question is cancelled: no answer given

    // ASSERT stops the test here when nothing was asked, as the next lines index the first
    // question.
    ASSERT_EQ(fake.messages.asked.size(), 1u);
    EXPECT_EQ(fake.messages.asked[0].text, "Save changes to the textures of chest.nif?");
    EXPECT_EQ(fake.messages.asked[0].caption, "Velmora");
    EXPECT_EQ(fake.files.requests.size(), dialogs);  // no open dialog
    EXPECT_EQ(Caption(), caption);
    ASSERT_EQ(List()->topLevelItemCount(), 3);
    EXPECT_EQ(RowName(1), "tx_x.dds");
    EXPECT_TRUE(Form1().HasUnsavedRenames());
}

TEST_F(DesktopTest, DiscardLoadsTheOtherMesh) {
    Load(chest);
    Rename(0, "tx_x.dds");
    // The answer has to be queued before Load, because the question is asked and answered within
    // the click.
    fake.messages.answers.push_back(Answer::Discard);
    Load(barrel);
    EXPECT_EQ(fake.messages.asked.size(), 1u);
    ASSERT_EQ(List()->topLevelItemCount(), 1);
    EXPECT_EQ(RowName(0), "tx_barrel.dds");
    EXPECT_FALSE(Form1().HasUnsavedRenames());
}

TEST_F(DesktopTest, SaveRunsSaveAsAndThenLoads) {
    Load(chest);
    Rename(0, "tx_x.dds");
    fake.messages.answers.push_back(Answer::Save);
    const std::string target = dir.File("saved.nif");
    // The dialogs take their choices in the order they were queued: Load adds the barrel's path
    // behind this one, so the save dialog gets saved.nif and the open dialog gets barrel.nif.
    fake.files.Choose(PathToQString(target));  // the save dialog first
    Load(barrel);                              // then the open dialog

    // Request 0 loaded the chest, request 1 is the save and request 2 the load that follows it.
    ASSERT_GE(fake.files.requests.size(), 3u);
    EXPECT_TRUE(fake.files.requests[1].save);
    EXPECT_FALSE(fake.files.requests[2].save);
    TMeshImage saved;
    // The file is read back from disk, which shows that the rename was written before the barrel
    // replaced the chest in the window.
    LoadMeshImage(saved, target);
    ASSERT_EQ(FindTextureRecords(saved).size(), 3u);
    EXPECT_EQ(FindTextureRecords(saved)[0].Name, "tx_x.dds");
    ASSERT_EQ(List()->topLevelItemCount(), 1);
    EXPECT_EQ(RowName(0), "tx_barrel.dds");
}

TEST_F(DesktopTest, ACancelledOrFailedSaveKeepsTheRenamesAndTheMesh) {
    Load(chest);
    Rename(2, "tx_x.dds");
    // Cancelled in the save dialog: the open dialog is not shown.
    fake.messages.answers.push_back(Answer::Save);
    // Button1 is clicked directly below, because Load would queue a path as well. With one queued
    // answer, the empty queue afterwards shows that the save dialog took it.
    fake.files.Cancel();
    QTest::mouseClick(Q(Form1().Button1), Qt::LeftButton);
    EXPECT_TRUE(fake.files.answers.empty());
    ASSERT_EQ(List()->topLevelItemCount(), 3);
    EXPECT_EQ(RowName(2), "tx_x.dds");

    // A target where nothing can be written: the error report, and still nothing lost.
    fake.messages.answers.push_back(Answer::Save);
    // The folder is never created, so the dialog is answered normally and it is the write that
    // fails.
    fake.files.Choose(PathToQString(dir.File("no such folder/saved.nif")));
    const std::size_t boxes = fake.messages.shown.size();
    QTest::mouseClick(Q(Form1().Button1), Qt::LeftButton);
    EXPECT_TRUE(fake.files.answers.empty());
    EXPECT_EQ(fake.messages.shown.size(), boxes + 1);  // the error report
    ASSERT_EQ(List()->topLevelItemCount(), 3);
    EXPECT_EQ(RowName(2), "tx_x.dds");
    EXPECT_TRUE(Form1().HasUnsavedRenames());
    // One question for each of the two clicks: the failed save did not ask again by itself.
    EXPECT_EQ(fake.messages.asked.size(), 2u);
    EXPECT_EQ(test::ReadBytes(barrel), test::TextureRecordsMesh({"tx_barrel.dds"}));
}

TEST_F(DesktopTest, WithNothingRenamedOrEverythingSavedNothingIsAsked) {
    Load(chest);
    Rename(0, "tx_x.dds");
    // What counts is whether the names differ from the mesh, not whether anything was typed:
    // tx_a.dds to tx_x.dds and back leaves nothing to save.
    Rename(0, "tx_a.dds");  // back to the name the mesh has
    Load(barrel);
    EXPECT_TRUE(fake.messages.asked.empty());
    EXPECT_EQ(List()->topLevelItemCount(), 1);

    Rename(0, "tx_barrxl.dds");
    fake.files.Choose(PathToQString(dir.File("saved.nif")));
    QTest::mouseClick(Q(Form1().Button2), Qt::LeftButton);
    // A successful save makes the new name the saved one, so the load below has no reason to ask.
    EXPECT_FALSE(Form1().HasUnsavedRenames());
    Load(chest);
    EXPECT_TRUE(fake.messages.asked.empty());
    EXPECT_EQ(List()->topLevelItemCount(), 3);
    // Closing asks nothing either.
    EXPECT_TRUE(Q(Form1())->close());
}

TEST_F(DesktopTest, ClosingTheWindowAsksAndKeepsItOpenUnlessSavedOrDiscarded) {
    Load(chest);
    Rename(0, "tx_x.dds");
    // No answer is queued, which counts as Cancel; close() returns false when the window refuses
    // to close.
    EXPECT_FALSE(Q(Form1())->close());  // cancelled
    EXPECT_TRUE(Q(Form1())->isVisible());

    // Two separate queues are filled: the question is answered with Save, then the save dialog
    // that follows is cancelled.
    fake.messages.answers.push_back(Answer::Save);
    fake.files.Cancel();
    EXPECT_FALSE(Q(Form1())->close());  // the save was cancelled
    EXPECT_TRUE(Q(Form1())->isVisible());

    fake.messages.answers.push_back(Answer::Discard);
    EXPECT_TRUE(Q(Form1())->close());
    // Each of the three attempts asked afresh, so an earlier cancel is not remembered.
    EXPECT_EQ(fake.messages.asked.size(), 3u);
}

TEST_F(DesktopTest, CommandLineDropAndRecentListAskTooBeforeTheyLoad) {
    // The barrel is loaded first just to get it into the recent list, where the loop below looks
    // for it.
    Load(barrel);
    Load(chest);
    Rename(0, "tx_x.dds");
    // The three ways in follow one another with no answer queued, so each is cancelled and the
    // renamed chest is still there for the next.
    Form1().OpenMesh(barrel);
    Drop(Q(Form1()), {barrel});
    for (const TMenuItem& item : Form1().RecentMenu()) {
        if (item.Caption.find("barrel") != std::string::npos) item.OnClick();
    }
    // Also catches a recent list without the barrel: the loop would then click nothing and the
    // count would stay at 2.
    EXPECT_EQ(fake.messages.asked.size(), 3u);
    EXPECT_EQ(List()->topLevelItemCount(), 3);
    EXPECT_EQ(RowName(0), "tx_x.dds");
}

// ---------------------------------------------------------------------------------------------------------------
// The keyboard.

TEST_F(DesktopTest, CtrlOLoadsCtrlSSavesF1ShowsTheReadmeCtrlQQuits) {
    // Shortcuts work only in the active window, so the key presses below would do nothing without
    // this.
    Activate();
    fake.files.Choose(PathToQString(chest));
    QTest::keyClick(Q(Form1()), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(List()->topLevelItemCount(), 3);

    Rename(0, "tx_x.dds");
    const std::string target = dir.File("saved.nif");
    fake.files.Choose(PathToQString(target));
    // Sent to the name box, not the window, to show that the shortcut also works while a name is
    // being typed.
    QTest::keyClick(Q(Form1().Edit1), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(std::filesystem::exists(target));
    EXPECT_TRUE(fake.files.requests.back().save);

    bool readmeShown = false;
    // The readme is modal, so the F1 key press does not return until it closes. The timer is set
    // beforehand and fires inside the dialog's own event loop, where it notes the visible window
    // and dismisses it.
    QTimer::singleShot(0, [&] {
        readmeShown = Q(windows->Form3)->isVisible();
        Q(windows->Form3)->reject();
    });
    QTest::keyClick(Q(Form1().ListView1), Qt::Key_F1);
    EXPECT_TRUE(readmeShown);

    // Ctrl+Q asks as the close box does. (Headless, no window manager hands the
    // keyboard back to the main window when the readme closes.)
    QApplication::setActiveWindow(Q(Form1()));
    // The save above left nothing unsaved, so a new rename is needed before Ctrl+Q has something
    // to ask about.
    Rename(1, "tx_y.dds");
    QTest::keyClick(Q(Form1()), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(fake.messages.asked.size(), 1u);
    EXPECT_TRUE(Q(Form1())->isVisible());
    fake.messages.answers.push_back(Answer::Discard);
    QTest::keyClick(Q(Form1()), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(Q(Form1())->isVisible());
}

TEST_F(DesktopTest, SaveAsIsDisabledWhileNoMeshIsLoaded) {
    Activate();
    EXPECT_FALSE(Q(Form1().Button2)->isEnabled());
    QTest::keyClick(Q(Form1()), Qt::Key_S, Qt::ControlModifier);
    // The shortcut must do nothing at all here: neither a dialog nor a message.
    EXPECT_TRUE(fake.files.requests.empty());
    EXPECT_TRUE(fake.messages.shown.empty());

    Load(chest);
    EXPECT_TRUE(Q(Form1().Button2)->isEnabled());
    // A load that fails leaves no mesh to save.
    Load(dir.File("gone.nif"));
    // The one box is the report of the failed load; the chest loaded before is gone from the
    // window as well.
    EXPECT_EQ(fake.messages.shown.size(), 1u);
    EXPECT_FALSE(Q(Form1().Button2)->isEnabled());
}

TEST_F(DesktopTest, ButtonsShowTheirCaptionsWithAnAltMnemonic) {
    struct Case {
        TButton* button;
        const char* caption;
        const char* shown;
        Qt::Key key;
    };
    Activate();
    // Save as is disabled without a mesh, and a disabled button does not react to its mnemonic.
    Load(chest);
    const Case cases[] = {{Form1().Button1, "&Load from...", "Load from...", Qt::Key_L},
                          {Form1().Button2, "&Save as...", "Save as...", Qt::Key_S},
                          {Form1().Button3, "&Options", "Options", Qt::Key_O}};
    for (const Case& c : cases) {
        EXPECT_EQ(Q(c.button)->text(), c.caption);
        // The button's text keeps the "&" that marks the mnemonic; ShownCaption gives the text as
        // the user sees it.
        EXPECT_EQ(ShownCaption(Q(c.button)->text()), c.shown);
        int clicks = 0;
        // The button's real handler is replaced by a counter, so the key press opens no dialog or
        // window.
        c.button->OnClick = [&clicks] { ++clicks; };
        QTest::keyClick(Q(Form1()), c.key, Qt::AltModifier);
        // A mnemonic presses the button as the user sees it pressed: the click follows a moment later.
        EXPECT_TRUE(QTest::qWaitFor([&clicks] { return clicks == 1; }, 2000)) << c.shown;
    }
    // The fourth button has no "&" and therefore no Alt key, which is why it is not among the
    // cases.
    EXPECT_EQ(Q(Form1().Button4)->text(), "?");
}

// ---------------------------------------------------------------------------------------------------------------
// Drag and drop.

TEST_F(DesktopTest, ADroppedMeshLoadsAsLoadFromLoadsIt) {
    // Dropped on the name box, which leaves the file to the window.
    Drop(Q(Form1().Edit1), {chest});
    EXPECT_EQ(Caption(), "Velmora: " + PathToQString(chest));
    EXPECT_EQ(List()->topLevelItemCount(), 3);
    // The text box must not take the dropped path as typed text.
    EXPECT_EQ(Q(Form1().Edit1)->text(), "");
    // The open dialog's file name is set as if the mesh had been chosen there, though no dialog
    // was shown.
    EXPECT_EQ(PathToQString(Form1().OpenDialog1().FileName()), PathToQString(chest));
    EXPECT_TRUE(fake.files.requests.empty());
}

TEST_F(DesktopTest, OtherDroppedFilesAreRefusedWithAMessage) {
    const std::string texture = dir.File("tx_a.dds");
    test::WriteText(texture, "DDS ");
    const std::string upper = dir.File("CRATE.NIF");
    test::WriteBytes(upper, test::TextureRecordsMesh({"tx_crate.dds"}));
    const std::string folder = dir.File("Morrowind");
    Load(barrel);
    const QString caption = Caption();

    // A wrong type, a folder, and two files at once. The last pair consists of meshes that would
    // each load alone, so it is the number that gets them refused.
    const std::vector<std::vector<std::string>> refused = {{texture}, {folder}, {chest, upper}};
    for (const auto& files : refused) {
        // Cleared before each drop, so the size of 1 below belongs to this drop alone.
        fake.messages.shown.clear();
        Drop(Q(Form1()), files);
        ASSERT_EQ(fake.messages.shown.size(), 1u) << files[0];
        EXPECT_TRUE(fake.messages.shown[0].text.startsWith("Only "))
            << fake.messages.shown[0].text.toStdString();
        EXPECT_EQ(fake.messages.shown[0].icon, MessageBoxes::Icon::Warning);
        EXPECT_EQ(Caption(), caption);
    }
    // The list still holds the message of the last case, the one with two meshes.
    EXPECT_TRUE(fake.messages.shown[0].text.contains("2 files"));

    // The extension's letter case does not matter.
    Drop(Q(Form1()), {upper});
    EXPECT_EQ(RowName(0), "tx_crate.dds");
}

// ---------------------------------------------------------------------------------------------------------------
// Remembered between runs.

TEST_F(DesktopTest, PlaceSplitterFoldersAndRecentMeshesComeBackAtTheNextStart) {
    Q(Form1())->setGeometry(40, 50, 700, 480);
    Form1().Splitter1->SetResizedWidth(250);
    Load(chest);
    Load(barrel);
    const std::string savedDir = dir.File("out");
    // The folder has to exist at the next start, since a remembered folder that is gone is not
    // offered.
    std::filesystem::create_directories(savedDir);
    fake.files.Choose(PathToQString(savedDir + "/saved.nif"));
    QTest::mouseClick(Q(Form1().Button2), Qt::LeftButton);
    ASSERT_TRUE(Q(Form1())->close());

    // The old windows go before the new ones are built. fake stays, and its registry carries the
    // stored state from one run to the next.
    windows.reset();
    Start();
    const QRect place = Q(Form1())->geometry();
    // Only the size is compared, not the position set above.
    EXPECT_EQ(place.size(), QSize(700, 480));
    EXPECT_EQ(Form1().Splitter1->ResizedWidth(), 250);
    EXPECT_EQ(PathToQString(Form1().OpenDialog1().InitialDir()),
              QDir::toNativeSeparators(dir.Path().c_str()));
    EXPECT_EQ(PathToQString(Form1().SaveDialog1().InitialDir()), QDir::toNativeSeparators(savedDir.c_str()));
    // The latest mesh comes first, and the saved file is not in the list: loading adds an entry,
    // saving does not.
    EXPECT_EQ(Form1().StoredState().recentMeshes, (std::vector<std::string>{barrel, chest}));

    // The open dialog opens there.
    fake.files.Cancel();
    QTest::mouseClick(Q(Form1().Button1), Qt::LeftButton);
    EXPECT_EQ(fake.files.requests.back().initialDir, QDir::toNativeSeparators(dir.Path().c_str()));
}

TEST_F(DesktopTest, FoldersThatAreGoneLeaveTheDialogsInTheGameMeshesFolder) {
    WindowState state;
    // Neither folder is created, so both look like folders deleted since the last run.
    state.openFolder = dir.File("gone");
    state.saveFolder = dir.File("gone too");
    WriteWindowState(fake.registry, state);
    windows.reset();
    Start();
    // The program keeps this folder with a backslash before Meshes even where the rest of the path
    // uses "/", so the expected text is put together the same way.
    EXPECT_EQ(Form1().OpenDialog1().InitialDir(), dir.File("Morrowind/Data Files") + "\\Meshes");
    EXPECT_EQ(Form1().SaveDialog1().InitialDir(), dir.File("Morrowind/Data Files") + "\\Meshes");
}

TEST_F(DesktopTest, RecentMenuListsMeshesLatestFirstAndShowsMissingOnes) {
    EXPECT_FALSE(Form1().RecentMenu().at(0).Enabled);  // "No mesh opened yet"
    Load(chest);
    Load(barrel);
    // Loading the chest again moves it to the top instead of listing it twice, so the menu has two
    // meshes and the clear entry.
    Load(chest);
    // Removed after it was loaded: its entry stays in the list but is disabled and marked as
    // missing.
    std::filesystem::remove(barrel);

    std::vector<TMenuItem> menu = Form1().RecentMenu();
    ASSERT_EQ(menu.size(), 3u);
    EXPECT_EQ(menu[0].Caption, "&1 " + chest);
    EXPECT_TRUE(menu[0].Enabled);
    EXPECT_EQ(menu[1].Caption, "&2 " + barrel + "  (missing)");
    EXPECT_FALSE(menu[1].Enabled);
    EXPECT_EQ(menu[2].Caption, "&Clear this list");

    // The button's right click shows the menu; choosing an entry loads it.
    test::WriteBytes(barrel, test::TextureRecordsMesh({"tx_barrel.dds"}));
    // The popup menu runs its own event loop, so the timer is set before the menu is opened and
    // acts inside it. If no popup is up it returns, and the row check below then fails.
    QTimer::singleShot(0, [] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (popup == nullptr) return;
        // Entry 1 is the barrel, as the chest was loaded last.
        popup->actions().at(1)->trigger();
        popup->close();
    });
    // Qt emits this signal for a right click on a widget with a custom context menu; raising it
    // directly spares the test a simulated mouse press.
    emit Q(Form1().Button1)->customContextMenuRequested(QPoint(5, 5));
    EXPECT_EQ(RowName(0), "tx_barrel.dds");
    EXPECT_EQ(Form1().StoredState().recentMeshes, (std::vector<std::string>{barrel, chest}));

    menu = Form1().RecentMenu();
    menu.back().OnClick();
    EXPECT_TRUE(Form1().StoredState().recentMeshes.empty());
    // The stored list is empty too, without the window having been closed: clearing is written at
    // once.
    EXPECT_TRUE(ReadWindowState(fake.registry).recentMeshes.empty());
    // A plain click still opens the dialog.
    QTest::mouseClick(Q(Form1().Button1), Qt::LeftButton);
    EXPECT_FALSE(fake.files.requests.back().save);
}

TEST(KeepOnScreenTest, AWindowLiesWhollyInTheWorkAreaItOverlapsMost) {
    // The values are left, top, width and height. The second screen starts at 1920 where the first
    // ends, reaches to 3200 and is lower by 56.
    const std::vector<TRect> screens = {{0, 0, 1920, 1040}, {1920, 0, 1280, 984}};
    struct Case {
        TRect window;
        TRect expected;
    };
    // Worked through: on the first screen the furthest place is 1920 - 783 = 1137 and 1040 - 540 =
    // 500. The window at 1700 has 220 of its width on the first screen and 563 on the second, so
    // it goes to 1920 and up to 984 - 540 = 444. On the second screen the furthest left is 3200 -
    // 783 = 2417.
    const Case cases[] = {
        {{100, 100, 783, 540}, {100, 100, 783, 540}},     // on the first screen
        {{2000, 50, 783, 540}, {2000, 50, 783, 540}},     // on the second
        {{5000, 3000, 783, 540}, {1137, 500, 783, 540}},  // a screen that is gone: the first
        {{-400, -50, 783, 540}, {0, 0, 783, 540}},        // half off the left and the top
        {{1700, 700, 783, 540}, {1920, 444, 783, 540}},   // mostly on the second screen
        {{2500, 100, 783, 540}, {2417, 100, 783, 540}},   // past the second screen's right edge
        {{10, 10, 3000, 2000}, {0, 0, 1920, 1040}},       // larger than any screen
    };
    for (const Case& c : cases) {
        const TRect placed = KeepOnScreen(c.window, screens);
        EXPECT_EQ(placed.Left, c.expected.Left) << c.window.Left << "," << c.window.Top;
        EXPECT_EQ(placed.Top, c.expected.Top) << c.window.Left << "," << c.window.Top;
        EXPECT_EQ(placed.Width, c.expected.Width);
        EXPECT_EQ(placed.Height, c.expected.Height);
    }
    // With no screen known there is nothing to fit into, and the window stays where it was.
    const TRect alone = KeepOnScreen({-9000, 0, 50, 50}, {});
    EXPECT_EQ(alone.Left, -9000);
}

TEST(WindowStateTest, ReadsBackWhatWasWrittenAndIgnoresWhatItCannotUse) {
    test::MemoryRegistry registry;
    // An empty registry reads as the default state, not as an error.
    EXPECT_EQ(ReadWindowState(registry), WindowState{});

    WindowState state;
    state.bounds = StoredBounds{-1200, 40, 783, 540};  // a screen left of the main one
    state.maximized = true;
    state.splitter = 280;
    state.openFolder = "C:\\Mods\\Meshes";
    state.saveFolder = "D:\\Out";
    state.recentMeshes = {"C:\\Mods\\Meshes\\a.nif", "C:\\Mods\\Meshes\\b.nif"};
    WriteWindowState(registry, state);
    EXPECT_EQ(ReadWindowState(registry), state);
    // Reading and writing must both close their key, whichever path they took.
    EXPECT_EQ(registry.openKeys, 0);

    // A text where a number belongs, a size too small to be a window, a gap in the list.
    auto& key = registry.AddKey(RegistryRoot::CurrentUser, kWindowStateKey);
    registry.SetString(key, "Splitter", "280");
    registry.SetDword(key, "Height", 20);
    registry.SetString(key, "Recent 1", "");
    const WindowState read = ReadWindowState(registry);
    // The height of 20 discards the whole place, not just the height, although left, top and width
    // are still good.
    EXPECT_FALSE(read.bounds.has_value());
    EXPECT_EQ(read.splitter, 0);
    // The list ends at the first empty entry, so b.nif is dropped too although its value is still
    // stored.
    EXPECT_TRUE(read.recentMeshes.empty());
    EXPECT_EQ(read.openFolder, "C:\\Mods\\Meshes");
}

TEST(WindowStateTest, RecentMeshesKeepTheLatestFirstOnceEachAndAtMostEight) {
    std::vector<std::string> recent;
    // Ten meshes go in, 0 to 9. Each lands at the front and the oldest fall off the end, so 9 is
    // first, 2 is last, and 0 and 1 are gone.
    for (int i = 0; i < 10; ++i)
        AddRecentMesh(recent, "C:\\m\\" + std::to_string(i) + ".nif", WindowsPathStyle());
    ASSERT_EQ(recent.size(), kMaxRecentMeshes);
    EXPECT_EQ(recent.front(), "C:\\m\\9.nif");
    EXPECT_EQ(recent.back(), "C:\\m\\2.nif");
    // Another spelling of a mesh in the list moves it to the top, in the new spelling.
    AddRecentMesh(recent, "c:\\M\\5.NIF", WindowsPathStyle());
    // The size is unchanged because the entry was moved, not added.
    ASSERT_EQ(recent.size(), kMaxRecentMeshes);
    EXPECT_EQ(recent.front(), "c:\\M\\5.NIF");
    // std::count compares letter by letter, so this shows that the old spelling is gone.
    EXPECT_EQ(std::count(recent.begin(), recent.end(), "C:\\m\\5.nif"), 0);
}

// ---------------------------------------------------------------------------------------------------------------
// What a save says.

TEST(SavedStatusTest, CountsTheSavesOwnOutcomes) {
    // Makes a report with one texture for each outcome; the other fields stay empty.
    const auto report = [](std::initializer_list<PlacementOutcome> outcomes) {
        SaveReport made;
        for (const PlacementOutcome outcome : outcomes)
            made.textures.push_back({{}, outcome, std::nullopt, {}});
        return made;
    };
    using enum PlacementOutcome;
    // The mesh path follows the platform's style, so that the file name is cut off at a separator
    // it knows.
    const std::string mesh = NativePathStyle().slashIsSeparator ? "/mods/chest.nif" : "C:\\mods\\chest.nif";
    // A texture copied without conversion still counts as placed, which makes three.
    EXPECT_EQ(SavedStatusText(mesh, report({Converted, Copied, CopiedUnconverted, AlreadyPresent})),
              "Saved chest.nif: 3 textures placed, 1 already present, script chest.LOG");
    // Both ways of failing are added up as "not placed". Counts of zero are left out, except that
    // of the placed textures, as the next case shows.
    EXPECT_EQ(SavedStatusText(mesh, report({Copied, NotCopied, NoGameFolder})),
              "Saved chest.nif: 1 texture placed, 2 not placed, script chest.LOG");
    EXPECT_EQ(SavedStatusText(mesh, report({})), "Saved chest.nif: 0 textures placed, script chest.LOG");
}

TEST_F(DesktopTest, AfterASaveTheStatusLineSaysWhatWasSaved) {
    Load(chest);  // its folder is the current folder, where bare names are looked up first
    // The original of row 0 lies beside the mesh, so it can be found and copied under the new name
    // tx_x.dds.
    test::WriteText(dir.Path() / "tx_a.dds", "DDS a");
    test::WriteText(dir.Path() / "Morrowind" / "Data Files" / "Textures" / "tx_y.dds", "DDS y");
    Rename(0, "tx_x.dds");  // copied
    Rename(1, "tx_y.dds");  // already present
    Rename(2, "tx_z.dds");  // its original is nowhere
    fake.files.Choose(PathToQString(dir.File("out.nif")));
    QTest::mouseClick(Q(Form1().Button2), Qt::LeftButton);
    EXPECT_EQ(Status(), "Saved out.nif: 1 texture placed, 1 already present, 1 not placed, script out.LOG");
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "out.LOG"));

    // A cancelled save says nothing new.
    fake.files.Cancel();
    // The line is emptied first, so any text found after the cancelled save would have come from
    // it.
    Q(Form1().Label1)->setText("");
    QTest::mouseClick(Q(Form1().Button2), Qt::LeftButton);
    EXPECT_EQ(Status(), "");
}

// Both entry points answer the help, the version and a refusal through one function.
TEST(ProgramArgumentsTest, AnswerWithoutWindowGivesTheExitCodeOrLetsTheWindowRun) {
    // Both streams are captured before the calls, which keeps the help and the refusal out of the
    // test output and lets the last lines check which stream each went to.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(AnswerWithoutWindow(ParseProgramArguments({"--help"})), 0);
    EXPECT_EQ(AnswerWithoutWindow(ParseProgramArguments({"--bogus"})), 2);
    // No exit code means that the window should run, with a mesh to open or, as in the next line,
    // without one.
    EXPECT_EQ(AnswerWithoutWindow(ParseProgramArguments({"a.nif"})), std::nullopt);
    EXPECT_EQ(AnswerWithoutWindow(ParseProgramArguments({})), std::nullopt);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Usage: velmora"), std::string::npos);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("unknown option '--bogus'"), std::string::npos);
}

}  // namespace
}  // namespace velmora
