// The preview as the program runs it: each texture read by an image worker of its
// own off the window's thread, the window taking input meanwhile.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <chrono>
#include <filesystem>
#include <memory>

#include "files/WorkerCodec.h"
#include "platform/FileServices.h"
#include "support/CraftedMesh.h"
#include "support/TempDir.h"
#include "ui/Application.h"
#include "ui/UiSupport.h"
#include "ui/qt/QtText.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::DataFile;
using test::TempDir;

// Long enough for any good texture here, short enough for a test.
constexpr auto kWorkerLimit = 3000ms;

// A 32 by 32 picture, uncompressed TGA with alpha: the left half fully
// transparent black, the right half opaque red.
std::vector<unsigned char> HalfTransparentTga() {
    // An 18-byte header, then 32 * 32 * 4 = 4096 bytes of pixels in the order blue, green, red,
    // alpha. At x = 15 the loop appends 0, 0, 0, 0 and at x = 16 it appends 0, 0, 255, 255. All
    // rows are alike, so the order in which they are stored makes no difference to the picture.
    std::vector<unsigned char> bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 32, 0, 32, 0x28};
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const bool opaque = x >= 16;
            bytes.insert(bytes.end(), {0, 0, static_cast<unsigned char>(opaque ? 255 : 0),
                                       static_cast<unsigned char>(opaque ? 255 : 0)});
        }
    }
    return bytes;
}

// Runs the real windows on fake services and a temporary folder. The order of the members matters:
// the paths are built from root_, services_ refers to members declared before it, and windows_
// comes last so that it is destroyed first, while the services and the folder still exist.
class PreviewReadsWindowTest : public ::testing::Test {
  protected:
    // good.dds and hang.dds hold the same bytes, so a read that hangs does not do so because of
    // the picture data.
    PreviewReadsWindowTest() {
        fs::create_directories(textures_);
        fs::create_directories(root_.Path() / "temp");
        fs::copy_file(DataFile("niftools-pyffi__tests_formats_dds_test.dds"), textures_ / "good.dds");
        fs::copy_file(DataFile("niftools-pyffi__tests_formats_dds_test.dds"), textures_ / "hang.dds");
        test::WriteBytes(textures_ / "alpha.tga", HalfTransparentTga());
        // The order of the names is the order of the list's rows, which the tests click by number:
        // 0 is good.dds, 1 is hang.dds, 2 is alpha.tga.
        test::WriteBytes(root_.Path() / "three.nif",
                         test::TextureRecordsMesh({"good.dds", "hang.dds", "alpha.tga"}));
        test::WriteBytes(root_.Path() / "one.nif", test::TextureRecordsMesh({"good.dds"}));
        test::WriteText(root_.Path() / "notes.nif", "not a mesh at all");
    }

    // The form must be shown, since isVisible() on a child is false while its window is hidden.
    // The reference returned is valid as long as windows_ holds these windows.
    TForm1& Start() {
        windows_ = std::make_unique<ApplicationWindows>(services_);
        Q(windows_->Form1)->resize(783, 540);
        Q(windows_->Form1)->show();
        return windows_->Form1;
    }
    // The file is chosen before the click because mouseClick runs the button's handler before it
    // returns. For the same reason a test queues any answer to a question before it calls Load.
    void Load(TForm1& form1, const std::string& name) {
        fake_.files.Choose(PathToQString(root_.File(name)));
        QTest::mouseClick(Q(form1.Button1), Qt::LeftButton);
    }
    // visualItemRect gives viewport coordinates, so the click goes to the viewport and not to the
    // list itself. The row must exist and be in view.
    void ClickRow(TForm1& form1, int row) {
        QTreeWidget* list = Q(form1.ListView1);
        const QRect place = list->visualItemRect(list->topLevelItem(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(20, place.center().y()));
    }
    // Lets the event loop run until the awaited read has been shown.
    bool WaitForRead(std::chrono::milliseconds limit = 5s) {
        // A false result means the limit passed with the read still running. With no read under
        // way it returns true at once, so call it after the click that starts one.
        return QTest::qWaitFor([this] { return !windows_->Background()->Reading(); },
                               static_cast<int>(limit.count()));
    }
    static QString Text(TLabel* label) { return Q(label)->text(); }

    TempDir root_;
    fs::path textures_ = root_.Path() / "Morrowind" / "Data Files" / "Textures";
    std::string systemTemp_ = root_.File("temp") + "/";
    test::FakeServices fake_;
    WorkerCodec saveCodec_{VELMORA_SLEEPING_WORKER, {std::uint64_t{1} << 30, kWorkerLimit}};
    // The lambdas capture this and look the folders up when called. The data folder is handed over
    // with a backslash before "Data Files", although textures_ builds the same folder with the
    // platform's own separator.
    AppServices services_{fake_.files,
                          fake_.messages,
                          fake_.folders,
                          fake_.registry,
                          [this] { return root_.File("Morrowind") + "\\Data Files"; },
                          [this] { return systemTemp_; },
                          [] {},
                          saveCodec_,
                          SystemFileServices(),
                          [] { return GameDataSources(); },
                          fake_.toolkit,
                          [] {
                              // A new codec for every call: a worker asleep on one texture does
                              // not occupy the codec of the next read.
                              return std::make_unique<WorkerCodec>(
                                  VELMORA_SLEEPING_WORKER,
                                  ImageWorkerLimits{std::uint64_t{1} << 30, kWorkerLimit});
                          }};
    std::unique_ptr<ApplicationWindows> windows_;
};

TEST_F(PreviewReadsWindowTest, AHangingTextureNeverHoldsTheWindowAndIsKnownUnreadableOnceItTimedOut) {
    TForm1& form1 = Start();
    Load(form1, "three.nif");
    ASSERT_EQ(Q(form1.ListView1)->topLevelItemCount(), 3);
    ASSERT_NE(windows_->Background(), nullptr);

    // Started before the click, so it never shows less time than the hanging read has had. If 400
    // ms have gone by when good.dds is shown, the later wait is 3000 - 400 + 1000 = 3600 ms and
    // ends a second past the worker's limit.
    QElapsedTimer sinceHang;
    sinceHang.start();
    ClickRow(form1, 1);
    // The click is done with while the worker sleeps on the texture.
    EXPECT_EQ(Q(form1.Edit1)->text(), "hang.dds");
    EXPECT_TRUE(windows_->Background()->Reading());
    EXPECT_NE(Text(form1.Label1), kImageLoadErrorText);
    // The reading text may come a little after the click, so the event loop is given up to a
    // second for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Text(form1.Label1) == kReadingTextureText; }, 1000));
    EXPECT_FALSE(Q(form1.Image1)->isVisible()) << "no picture of another texture under the reading";

    // Another selection is taken and shown beside the sleeping worker.
    ClickRow(form1, 0);
    EXPECT_EQ(Q(form1.Edit1)->text(), "good.dds");
    ASSERT_TRUE(WaitForRead());
    // Were the reads queued one behind the other, good.dds could not appear before the 3000 ms
    // limit had ended the first.
    EXPECT_LT(sinceHang.elapsed(), std::chrono::milliseconds(kWorkerLimit).count())
        << "shown while the hanging read still runs";
    EXPECT_EQ(Text(form1.Label1), QString::fromUtf8(" 60\u00D720 DXT1"));
    EXPECT_TRUE(Q(form1.Image1)->isVisible());
    EXPECT_EQ(Q(form1.Image1)->size(), QSize(60, 20));

    // Its worker ended at the limit, out of sight; the texture is now known unreadable.
    QTest::qWait(
        static_cast<int>(std::chrono::milliseconds(kWorkerLimit).count() - sinceHang.elapsed() + 1000));
    EXPECT_EQ(Text(form1.Label1), QString::fromUtf8(" 60\u00D720 DXT1"))
        << "the superseded read shows nothing";
    ClickRow(form1, 1);
    // No event loop runs between the click and this check, so the error must come from what was
    // remembered and not from a second read.
    EXPECT_EQ(Text(form1.Label1), kImageLoadErrorText) << "at once";
    EXPECT_FALSE(Q(form1.Image1)->isVisible());
    EXPECT_FALSE(windows_->Background()->Reading());
    EXPECT_TRUE(fake_.messages.shown.empty());
    // The preview files are gone, whichever worker wrote them.
    EXPECT_TRUE(test::ListFiles(root_.Path() / "temp").empty());
}

TEST_F(PreviewReadsWindowTest, ANoteOnTheSelectionOutlastsTheReadThatEndsAfterIt) {
    test::WriteBytes(root_.Path() / "shared.nif", test::TextureRecordsMesh({"good.dds", "good.dds"}));
    TForm1& form1 = Start();
    Load(form1, "shared.nif");
    ClickRow(form1, 0);
    ASSERT_TRUE(WaitForRead());
    EXPECT_EQ(Text(form1.Label1),
              QString::fromUtf8(" 60\u00D720 DXT1 - 2 records name good.dds: renamed together"));
}

TEST_F(PreviewReadsWindowTest, ALoadLeavesNothingOfTheMeshBeforeAndExplainsAnEmptyList) {
    TForm1& form1 = Start();
    Load(form1, "three.nif");
    ClickRow(form1, 0);
    ASSERT_TRUE(WaitForRead());
    ASSERT_TRUE(Q(form1.Image1)->isVisible());
    // One character shorter than good.dds, hence the "+1" below. It also leaves a rename pending,
    // which the next load asks about.
    Q(form1.Edit1)->setText("goo.dds");
    ASSERT_EQ(Q(form1.Label3)->text(), "+1");

    fake_.messages.answers.push_back(MessageBoxes::Answer::Discard);
    Load(form1, "one.nif");
    EXPECT_FALSE(Q(form1.Image1)->isVisible());
    EXPECT_EQ(Text(form1.Label1), "");
    EXPECT_EQ(Q(form1.Label3)->text(), "OK");
    EXPECT_EQ(Q(form1.Edit1)->text(), "");

    // A read under way when the next mesh is loaded shows nothing afterwards.
    ClickRow(form1, 0);
    Load(form1, "notes.nif");
    // A fixed wait, as there is no event to wait for: a late result would have time to overwrite
    // the label or show the picture.
    QTest::qWait(1000);
    EXPECT_FALSE(Q(form1.Image1)->isVisible());
    EXPECT_EQ(Text(form1.Label1), "No textures found in notes.nif");
    EXPECT_EQ(Q(form1.ListView1)->topLevelItemCount(), 0);
    EXPECT_TRUE(fake_.messages.shown.empty());
    EXPECT_EQ(fake_.messages.asked.size(), 1U) << "the rename of the first mesh, once";
}

TEST_F(PreviewReadsWindowTest, TransparentPartsShowACheckerboardAndThePictureFitsThePaneOnRequest) {
    TForm1& form1 = Start();
    Load(form1, "three.nif");
    ClickRow(form1, 2);
    ASSERT_TRUE(WaitForRead());
    EXPECT_EQ(Text(form1.Label1), QString::fromUtf8(" 32\u00D732 TGA 32-bit"));
    ASSERT_EQ(Q(form1.Image1)->size(), QSize(32, 32));
    EXPECT_GE(Q(form1.Image1)->y(), Q(form1.Label1)->height()) << "the status line stays in sight";
    const QImage picture = Q(form1.Image1)->grab().toImage();
    // Two squares of the checkerboard where the picture is transparent, red where it is not.
    EXPECT_EQ(picture.pixelColor(4, 4), QColor(255, 255, 255));
    // With squares of 8 pixels, x = 4 lies in the first and x = 12 in the second; x = 24 is past
    // the opaque edge at 16.
    EXPECT_EQ(picture.pixelColor(12, 4), QColor(204, 204, 204));
    EXPECT_EQ(picture.pixelColor(24, 4), QColor(255, 0, 0));

    // The toggle lies at the right end of the status line, 1:1 until it is ticked.
    QCheckBox* fit = Q(form1.CheckBox1);
    ASSERT_NE(fit, nullptr);
    EXPECT_FALSE(fit->isChecked());
    EXPECT_TRUE(fit->isVisible());
    const QWidget* pane = Q(form1.ScrollBox1)->viewport();
    EXPECT_EQ(fit->mapTo(pane, QPoint(fit->width(), 0)).x(), pane->width());
    EXPECT_EQ(fit->y(), 0);

    QTest::mouseClick(fit, Qt::LeftButton, {}, QPoint(5, fit->height() / 2));
    ASSERT_TRUE(fit->isChecked());
    // What is left of the pane right of and below the picture's top left corner. The square
    // picture is bounded by the shorter side, the 60 by 20 one further down by the width: a room
    // 300 wide gives a height of 100, give or take a pixel of rounding.
    const QSize room(pane->width() - Q(form1.Image1)->x(), pane->height() - Q(form1.Image1)->y());
    const QSize fitted = Q(form1.Image1)->size();
    EXPECT_EQ(fitted.width(), fitted.height());
    EXPECT_EQ(fitted.width(), std::min(room.width(), room.height()));
    const QImage large = Q(form1.Image1)->grab().toImage();
    // Three quarters across corresponds to x = 24 of the original, well away from the edge at 16
    // where scaling could blend the colours.
    EXPECT_EQ(large.pixelColor(fitted.width() * 3 / 4, fitted.height() / 2), QColor(255, 0, 0));

    // A picture shown while fitting fits too; unticked, pixel for pixel again.
    ClickRow(form1, 0);
    ASSERT_TRUE(WaitForRead());
    EXPECT_EQ(Q(form1.Image1)->width(), room.width());
    EXPECT_NEAR(Q(form1.Image1)->height(), room.width() * 20 / 60, 1);
    QTest::mouseClick(fit, Qt::LeftButton, {}, QPoint(5, fit->height() / 2));
    EXPECT_EQ(Q(form1.Image1)->size(), QSize(60, 20));
}

}  // namespace
}  // namespace velmora
