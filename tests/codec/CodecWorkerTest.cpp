// The image worker on the texture codec of our own, driven through the program's
// worker client: the Windows program's worker (on Linux the same program under
// another name).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "files/WorkerCodec.h"
#include "files/codec/Readers.h"
#include "files/codec/TextureCodec.h"
#include "support/TempDir.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;

class CodecWorkerTest : public ::testing::Test {
  protected:
    WorkerCodec worker_{VELMORA_CODEC_WORKER, {std::uint64_t{1} << 30, 10s}};
    TextureCodec local_;
    test::TempDir dir_;
};

// The preview's bitmap and the conversions are the files the codec makes in
// the program's own process, byte for byte, for a texture read from a file or
// from memory (an archive's entry).
TEST_F(CodecWorkerTest, WritesTheFilesTheCodecMakes) {
    int file = 0;
    for (const char* name :
         {"niftools-pyffi__tests_formats_dds_test.dds", "DentonW-DevIL__Test-Images_TGA_grey.tga",
          "DentonW-DevIL__Test-Images_BMP_rgb4.bmp", "rfuzzo-tes3-mods__Flin_icons_rf_acorns.ace.dds"}) {
        const std::string path = test::DataFile(name).string();
        const auto bytes = test::ReadBytes(path);
        for (const bool inMemory : {false, true}) {
            for (const char* extension : {".bmp", ".tga", ".dds"}) {
                SCOPED_TRACE(std::string(name) + (inMemory ? " from memory as " : " as ") + extension);
                ASSERT_TRUE(inMemory ? worker_.LoadImageBytes(name, bytes) : worker_.LoadImage(path));
                ASSERT_TRUE(local_.LoadImage(path));
                const std::string target = dir_.File("out" + std::to_string(++file) + extension);
                ASSERT_TRUE(worker_.SaveImage(target));
                std::vector<unsigned char> expected;
                ASSERT_TRUE(local_.EncodeImage(extension, expected));
                EXPECT_TRUE(test::ReadBytes(target) == expected);
            }
        }
    }
    EXPECT_EQ(worker_.WorkersStarted(), 1);
}

// A texture the codec cannot read or a format it cannot write is a failure of
// that operation only; the same worker goes on.
TEST_F(CodecWorkerTest, FailuresEndOnlyTheirOperation) {
    EXPECT_FALSE(worker_.LoadImage(test::DataFile("damaged-overalloc.dds").string()));
    EXPECT_FALSE(worker_.LoadImage(test::DataFile("damaged-hang.dds").string()));
    EXPECT_FALSE(worker_.LoadImage(dir_.File("missing.dds")));
    ASSERT_TRUE(worker_.LoadImage(test::DataFile("niftools-pyffi__tests_formats_tga_test.tga").string()));
    EXPECT_FALSE(worker_.SaveImage(dir_.File("renamed.pcx")));
    EXPECT_FALSE(std::filesystem::exists(dir_.File("renamed.pcx")));
    EXPECT_TRUE(worker_.SaveImage(dir_.File("renamed.dds")));
    EXPECT_EQ(worker_.WorkersStarted(), 1);
}

}  // namespace
}  // namespace velmora
