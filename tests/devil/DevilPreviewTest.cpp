/*
 * Runs the texture preview with the real codec and file services on a throwaway game folder, while
 * a fake view records what it is shown. The fixture initialises the codec and lays out the
 * folders; each test then calls Refresh and checks the view and what is left in the temp folder.
 * View, codec and preview last for a whole test, so a second refresh starts from what the first
 * one left behind.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "devil/TestBitmap.h"
#include "files/PreviewFakes.h"
#include "files/TexturePreview.h"
#include "files/devil/DevilCodec.h"
#include "platform/FileServices.h"
#include "support/TempDir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The preview with the real DevIL on a game folder made for each test.
class DevilPreviewTest : public ::testing::Test {
  protected:
    // The name "textures\rf\grey.tga" has to be found below "Data Files/Textures", so its own
    // "textures" folder is made inside that one.
    DevilPreviewTest() {
        codec_.Init();
        fs::create_directories(textures_ / "textures" / "rf");
        fs::create_directories(root_.Path() / "temp");
        fs::copy_file(test::DataFile("DentonW-DevIL__Test-Images_TGA_grey.tga"),
                      textures_ / "textures" / "rf" / "grey.tga");
    }

    void Refresh(const std::string& name) {
        preview_.Refresh(name, {root_.File("Morrowind") + "\\Data Files", false, ""}, tempDir_);
    }

    // Order matters here: the two paths are built from root_, and preview_ is constructed from
    // codec_ and view_.
    TempDir root_;
    fs::path textures_ = root_.Path() / "Morrowind" / "Data Files" / "Textures";
    std::string tempDir_ = root_.File("temp") + "\\";
    DevilCodec codec_;
    test::FakePreviewView view_{test::DescribeBitmap};
    TexturePreview preview_{codec_, SystemFileServices(), view_};
};

// As on Windows: "\\" separates folders and letter case does not matter.
TEST_F(DevilPreviewTest, ShowsATextureNamedWithAFolderPartInAnyLetterCase) {
    for (const char* name : {"textures\\rf\\grey.tga", "TEXTURES\\Rf\\Grey.TGA"}) {
        SCOPED_TRACE(name);
        // Both names lead to the same picture, so the first result is cleared; otherwise the
        // second name could pass on it.
        view_.visible_ = false;
        view_.picture_.clear();
        Refresh(name);
        EXPECT_TRUE(view_.visible_);
        EXPECT_EQ(view_.status_, PictureInfoText({79, 79}, "TGA palette 8-bit"));
        EXPECT_EQ(view_.picture_, "79x79 (165, 165, 165)");
        EXPECT_TRUE(test::ListFiles(root_.Path() / "temp").empty());
    }
}

// The picture keeps the very bytes written to "temp.bmp", and two buffers go
// round between it and the codec: no refresh of the same size takes fresh memory.
TEST_F(DevilPreviewTest, ThePictureKeepsTheFileWrittenAndTheBuffersGoRound) {
    fs::copy_file(test::DataFile("rfuzzo-tes3-mods__Flin_icons_rf_acorns.ace.dds"),
                  textures_ / "textures" / "rf" / "acorns.dds");
    // The file is gone once Refresh returns, so its bytes must be caught while the picture is
    // being shown.
    view_.watchedFile_ = root_.Path() / "temp" / kPreviewFileName;
    std::vector<const unsigned char*> buffers;
    for (int refresh = 0; refresh < 4; ++refresh) {
        SCOPED_TRACE(refresh);
        Refresh("textures\\rf\\acorns.dds");
        EXPECT_EQ(view_.status_.substr(0, 1), " ") << "its size and format";
        ASSERT_FALSE(view_.kept_.empty());
        EXPECT_EQ(view_.kept_, view_.fileWhenShown_);
        EXPECT_TRUE(test::ListFiles(root_.Path() / "temp").empty());
        buffers.push_back(view_.kept_.data());
    }
    // The first buffer is still held by the picture while the second is filled, so their addresses
    // differ; after that they alternate as A, B, A, B.
    EXPECT_NE(buffers[0], buffers[1]);
    EXPECT_EQ(buffers[2], buffers[0]);
    EXPECT_EQ(buffers[3], buffers[1]);
}

TEST_F(DevilPreviewTest, StaleTempBmpIsNotWrittenOverButGoneForTheNextRefresh) {
    const test::TestBitmap stale{1, 1, {{1, 2, 3}}};
    test::WriteBytes(root_.Path() / "temp" / "temp.bmp", test::MakeTestBitmap(stale, false));

    Refresh("textures\\rf\\grey.tga");
    // The stale pixel reaches the view but stays hidden, and removing the file is what lets the
    // second refresh succeed.
    EXPECT_FALSE(view_.visible_);
    EXPECT_EQ(view_.picture_, "1x1 (1, 2, 3)");
    EXPECT_FALSE(fs::exists(root_.Path() / "temp" / "temp.bmp"));

    Refresh("textures\\rf\\grey.tga");
    EXPECT_TRUE(view_.visible_);
    EXPECT_EQ(view_.status_, PictureInfoText({79, 79}, "TGA palette 8-bit"));
    EXPECT_EQ(view_.picture_, "79x79 (165, 165, 165)");
}

TEST_F(DevilPreviewTest, MissingTempDirReportsOneErrorNamingThePreviewFile) {
    // Refresh passes tempDir_ on at each call, so changing it here is enough; this folder is never
    // created.
    tempDir_ = root_.File("gone") + "\\";
    std::string error;
    try {
        Refresh("textures\\rf\\grey.tga");
    } catch (const Error& e) {
        error = e.what();
    }
    // Had nothing been thrown, error would still be empty and fail here.
    EXPECT_EQ(error, "Cannot open file " + root_.File("gone") + "\\temp.bmp");
    EXPECT_FALSE(view_.visible_);
    EXPECT_EQ(view_.status_, " Image convert error");
    EXPECT_FALSE(fs::exists(root_.Path() / "gone"));
}

}  // namespace
}  // namespace velmora
