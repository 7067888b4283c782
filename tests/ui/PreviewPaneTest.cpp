#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <filesystem>

#include "platform/Error.h"
#include "support/TempDir.h"
#include "ui/PreviewPane.h"
#include "ui/Text.h"

namespace velmora {
namespace {

using test::TempDir;

void WriteBitmap(const std::string& path, QColor colour) {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(PathToQString(path), "BMP"));
}

QColor Shown(const QLabel& picture) {
    return picture.pixmap().toImage().pixelColor(0, 0);
}

std::string LoadError(PreviewPane& pane, const std::string& path) {
    try {
        pane.LoadPicture(path);
    } catch (const Error& error) {
        return error.what();
    }
    return "";
}

// The preview file always has the same name and often the same size and time
// stamp as the one before: the picture must come from the file as it is now.
TEST(PreviewPaneTest, ReadsTheFileAnewEveryTime) {
    TempDir dir;
    QLabel status;
    QLabel picture;
    PreviewPane pane(&status, &picture);
    const std::string path = dir.File("temp.bmp");
    WriteBitmap(path, Qt::red);
    pane.LoadPicture(path);
    std::filesystem::remove(path);
    WriteBitmap(path, Qt::blue);
    pane.LoadPicture(path);
    EXPECT_EQ(Shown(picture), QColor(Qt::blue));
    EXPECT_EQ(picture.size(), QSize(4, 3));
}

TEST(PreviewPaneTest, AFailedLoadRaisesTheControlsErrorAndKeepsThePicture) {
    TempDir dir;
    QLabel status;
    QLabel picture;
    PreviewPane pane(&status, &picture);
    WriteBitmap(dir.File("good.bmp"), Qt::green);
    pane.LoadPicture(dir.File("good.bmp"));
    test::WriteText(dir.Path() / "temp.bmp", "no bitmap");
    test::WriteBytes(dir.Path() / "png.bmp", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});

    EXPECT_EQ(LoadError(pane, dir.File("missing.bmp")), "Cannot open file " + dir.File("missing.bmp"));
    EXPECT_EQ(LoadError(pane, dir.File("temp.bmp")), "Bitmap image is not valid");
    EXPECT_EQ(LoadError(pane, dir.File("png.bmp")), "Bitmap image is not valid");
    EXPECT_EQ(Shown(picture), QColor(Qt::green));
}

}  // namespace
}  // namespace velmora
