#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "devil/TestBitmap.h"
#include "files/PreviewFakes.h"
#include "files/TexturePreview.h"
#include "files/WorkerCodec.h"
#include "platform/FileServices.h"
#include "support/TempDir.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::TempDir;

// The preview through the image worker, on a game folder that holds damaged
// textures beside a good one.
class WorkerPreviewTest : public ::testing::Test {
  protected:
    WorkerPreviewTest() {
        fs::create_directories(textures_);
        fs::create_directories(root_.Path() / "temp");
        fs::copy_file(test::DataFile("DentonW-DevIL__Test-Images_TGA_grey.tga"), textures_ / "grey.tga");
        for (const char* damaged :
             {"damaged-crash.dds", "damaged-crash.bmp", "damaged-hang.dds", "damaged-overalloc.dds"}) {
            fs::copy_file(test::DataFile(damaged), textures_ / damaged);
        }
    }

    void Refresh(TexturePreview& preview, const std::string& name) {
        preview.Refresh(name, {root_.File("Morrowind") + "\\Data Files", false, ""}, tempDir_);
    }

    void ExpectGoodTextureShown() {
        EXPECT_TRUE(view_.visible_);
        EXPECT_EQ(view_.status_, PictureInfoText({79, 79}, "TGA palette 8-bit"));
        EXPECT_EQ(view_.picture_, "79x79 (165, 165, 165)");
        EXPECT_TRUE(test::ListFiles(root_.Path() / "temp").empty());
    }

    TempDir root_;
    fs::path textures_ = root_.Path() / "Morrowind" / "Data Files" / "Textures";
    std::string tempDir_ = root_.File("temp") + "\\";
    test::FakePreviewView view_{test::DescribeBitmap};
};

TEST_F(WorkerPreviewTest, DamagedTextureReadsAsLoadErrorAndTheNextGoodOneShows) {
    // Well below the 3 s or more that DevIL works on the slow damaged texture even on
    // an idle core here.
    WorkerCodec codec(VELMORA_IMAGE_WORKER, {std::uint64_t{1} << 30, 1s});
    TexturePreview preview(codec, SystemFileServices(), view_);
    Refresh(preview, "grey.tga");
    ExpectGoodTextureShown();
    for (const char* damaged :
         {"damaged-crash.dds", "damaged-crash.bmp", "damaged-hang.dds", "damaged-overalloc.dds"}) {
        SCOPED_TRACE(damaged);
        if (std::string(damaged) != "damaged-crash.dds" && std::string(damaged) != "damaged-crash.bmp" &&
            !ChildProcess::CanLimitMemory()) {
            continue;  // without a memory limit these take gigabytes
        }
        Refresh(preview, damaged);
        EXPECT_FALSE(view_.visible_);
        EXPECT_EQ(view_.status_, kImageLoadErrorText);
        EXPECT_TRUE(test::ListFiles(root_.Path() / "temp").empty());
        Refresh(preview, "grey.tga");
        ExpectGoodTextureShown();
    }
}

TEST_F(WorkerPreviewTest, WithoutTheWorkerEveryTextureReadsAsLoadError) {
    WorkerCodec codec(root_.File("missing-worker"), {std::uint64_t{1} << 30, 3s});
    TexturePreview preview(codec, SystemFileServices(), view_);
    Refresh(preview, "grey.tga");
    EXPECT_FALSE(view_.visible_);
    EXPECT_EQ(view_.status_, kImageLoadErrorText);
    EXPECT_TRUE(test::ListFiles(root_.Path() / "temp").empty());
}

// The picture comes from the bytes the worker encoded rather than from the file
// read back, so it must be exactly what "temp.bmp" held.
TEST_F(WorkerPreviewTest, PictureShownIsTheFileWritten) {
    WorkerCodec codec(VELMORA_IMAGE_WORKER);
    TexturePreview preview(codec, SystemFileServices(), view_);
    view_.watchedFile_ = root_.Path() / "temp" / kPreviewFileName;
    for (int refresh = 0; refresh < 2; ++refresh) {
        SCOPED_TRACE(refresh);
        Refresh(preview, "grey.tga");
        ExpectGoodTextureShown();
        EXPECT_FALSE(view_.fromFile_);
        ASSERT_FALSE(view_.shown_.empty());
        EXPECT_EQ(view_.shown_, view_.fileWhenShown_);
    }
}

}  // namespace
}  // namespace velmora
