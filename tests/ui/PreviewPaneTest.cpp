#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QBuffer>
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

std::vector<unsigned char> BitmapBytes(QColor colour) {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return {bytes.begin(), bytes.end()};
}

// The temporary folder is the user's to choose, and its name need not be UTF-8.
TEST(PreviewPaneTest, APictureInAFolderNamedInAnotherEncodingLoads) {
    TempDir dir;
    const std::string folder = dir.File("Temp \xE9t\xE9");
    std::filesystem::create_directory(folder);
    test::WriteBytes(folder + "/temp.bmp", BitmapBytes(Qt::blue));
    QLabel status;
    QLabel picture;
    PreviewPane pane(&status, &picture);
    EXPECT_EQ(LoadError(pane, folder + "/temp.bmp"), "");
    EXPECT_EQ(Shown(picture), QColor(Qt::blue));
}

// Someone who may write to the temporary folder must not make the preview show
// another file or wait on a pipe.
TEST(PreviewPaneTest, ALinkOrPipeInPlaceOfThePreviewFileIsNoPicture) {
    TempDir dir;
    test::WriteBytes(dir.Path() / "other.bmp", BitmapBytes(Qt::red));
    std::filesystem::create_symlink(dir.Path() / "other.bmp", dir.Path() / "link.bmp");
    ASSERT_EQ(::mkfifo(dir.File("pipe.bmp").c_str(), 0600), 0);
    QLabel status;
    QLabel picture;
    PreviewPane pane(&status, &picture);
    EXPECT_EQ(LoadError(pane, dir.File("link.bmp")), "Cannot open file " + dir.File("link.bmp"));
    EXPECT_EQ(LoadError(pane, dir.File("pipe.bmp")), "Cannot open file " + dir.File("pipe.bmp"));
    EXPECT_TRUE(picture.pixmap().isNull());
}

}  // namespace
}  // namespace velmora
