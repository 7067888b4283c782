#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "files/ImageWorkerProtocol.h"
#include "files/WorkerCodec.h"
#include "files/WorkerReplies.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;
using test::DataFile;
using test::TempDir;

const std::string kGoodTexture = "niftools-pyffi__tests_formats_dds_test.dds";  // 60 by 20, DXT1

std::string Data(const std::string& name) {
    return DataFile(name).string();
}

// The width and height in the header of a BMP file.
std::pair<std::int32_t, std::int32_t> BmpSize(const std::vector<unsigned char>& bytes) {
    const auto at = [&](std::size_t offset) {
        std::int32_t value = 0;
        std::memcpy(&value, bytes.data() + offset, sizeof value);
        return value;
    };
    return {at(18), at(22) < 0 ? -at(22) : at(22)};
}

class WorkerCodecTest : public ::testing::Test {
  protected:
    // Well below the 3 s or more that DevIL works on the slow damaged texture even on
    // an idle core here, and long enough for any good texture of these tests.
    WorkerCodec codec_{VELMORA_IMAGE_WORKER, {std::uint64_t{1} << 30, 1s}};
    TempDir dir_;
};

TEST_F(WorkerCodecTest, ReadsAndConvertsInOneWorkerThatKeepsTheImage) {
    ASSERT_TRUE(codec_.LoadImage(Data(kGoodTexture)));
    ASSERT_TRUE(codec_.SaveImage(dir_.File("preview.bmp")));
    ASSERT_TRUE(codec_.SaveImage(dir_.File("renamed.TGA")));
    const auto bmp = test::ReadBytes(dir_.Path() / "preview.bmp");
    ASSERT_GT(bmp.size(), 54u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(BmpSize(bmp), std::make_pair(60, 20));
    EXPECT_GT(std::filesystem::file_size(dir_.Path() / "renamed.TGA"), 60u * 20u * 3u);
    EXPECT_EQ(codec_.WorkersStarted(), 1);
}

// The encoded file comes back through memory shared with the worker; what the
// codec holds as written must be the file, also from a worker started afresh.
TEST_F(WorkerCodecTest, WhatASaveWroteIsAtHandAfterwards) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        if (round == 1) {
            EXPECT_FALSE(codec_.LoadImage(Data("damaged-crash.dds")));
        }
        ASSERT_TRUE(codec_.LoadImage(Data(kGoodTexture)));
        for (const char* name : {"preview.bmp", "renamed.tga"}) {
            const std::string file = dir_.File(std::to_string(round) + name);
            ASSERT_TRUE(codec_.SaveImage(file));
            const auto written = codec_.LastSaved();
            EXPECT_EQ(std::vector<unsigned char>(written.begin(), written.end()), test::ReadBytes(file));
        }
    }
    EXPECT_EQ(codec_.WorkersStarted(), 2);
    EXPECT_FALSE(codec_.SaveImage(dir_.File("missing folder/x.bmp")));
    EXPECT_TRUE(codec_.LastSaved().empty());
}

// The names of the shared blocks that this process has made and not given up.
std::vector<std::string> OurSharedBlockNames() {
    std::vector<std::string> names;
    const std::string ours = "velmora-" + std::to_string(::getpid()) + "-";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(ours, 0) == 0) names.push_back(name);
    }
    return names;
}

// Once the worker has mapped the block, the program gives up its name: no other
// process can open it by name, and none is left behind.
TEST_F(WorkerCodecTest, TheSharedBlockHasNoNameOnceTheWorkerHasIt) {
    ASSERT_TRUE(std::filesystem::is_directory("/dev/shm"));
    ASSERT_TRUE(codec_.LoadImage(Data(kGoodTexture)));
    ASSERT_TRUE(codec_.SaveImage(dir_.File("first.bmp")));  // through the pipe; then the block
    EXPECT_EQ(OurSharedBlockNames(), std::vector<std::string>());
    ASSERT_TRUE(codec_.SaveImage(dir_.File("second.bmp")));  // through the block
    EXPECT_EQ(test::ReadBytes(dir_.File("second.bmp")), test::ReadBytes(dir_.File("first.bmp")));
    EXPECT_EQ(OurSharedBlockNames(), std::vector<std::string>());
}

// Whatever the worker claims, a file in the shared block is taken only within it.
TEST(WorkerRepliesTest, AFileInTheSharedBlockIsTakenOnlyWithinTheBlock) {
    namespace protocol = imageworker;
    const struct {
        std::uint64_t length;
        std::size_t sharedSize;
        bool taken;
    } cases[] = {
        {100 | protocol::kInSharedBlock, 4096, true},
        {4096 | protocol::kInSharedBlock, 4096, true},
        {4097 | protocol::kInSharedBlock, 4096, false},
        {1 | protocol::kInSharedBlock, 0, false},
        {~std::uint64_t{0}, 4096, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        bool sent = false;
        const protocol::ReceiveBytes receive = [&](void* buffer, std::size_t count) {
            if (sent || count != sizeof c.length) return false;
            std::memcpy(buffer, &c.length, sizeof c.length);
            sent = true;
            return true;
        };
        std::vector<unsigned char> bytes;
        protocol::EncodedFile file;
        EXPECT_EQ(protocol::ReadEncoded(receive, bytes, c.sharedSize, file), c.taken);
        if (c.taken) {
            EXPECT_TRUE(file.inSharedBlock);
            EXPECT_EQ(file.size, c.length & ~protocol::kInSharedBlock);
        }
    }
}

// An uncompressed 24-bit TGA of that size, its pixels a pattern.
std::vector<unsigned char> PlainTga(int width, int height) {
    std::vector<unsigned char> tga(18, 0);
    tga[2] = 2;  // true colour, no compression
    tga[12] = static_cast<unsigned char>(width);
    tga[13] = static_cast<unsigned char>(width >> 8);
    tga[14] = static_cast<unsigned char>(height);
    tga[15] = static_cast<unsigned char>(height >> 8);
    tga[16] = 24;
    for (int i = 0; i < width * height * 3; ++i) tga.push_back(static_cast<unsigned char>(i * 7 / 3));
    return tga;
}

// A shared block that cannot be made (a small /dev/shm; here a file size limit
// that the larger block passes) leaves the worker with the block it has, and the
// program keeps it too: later files that fit still come through it, larger ones
// through the pipe, and no conversion fails for it.
TEST_F(WorkerCodecTest, ABlockThatCannotBeMadeCostsNoConversion) {
    const auto big = dir_.Path() / "big.tga";
    test::WriteBytes(big, PlainTga(640, 640));  // its bitmap needs a block of 2 MiB
    ASSERT_TRUE(codec_.LoadImage(Data(kGoodTexture)));
    ASSERT_TRUE(codec_.SaveImage(dir_.File("first.bmp")));  // through the pipe; then a block of 1 MiB
    ASSERT_TRUE(codec_.SaveImage(dir_.File("second.bmp")));
    const auto small = test::ReadBytes(dir_.Path() / "first.bmp");
    {
        test::ScopedFileSizeLimit limit(3 << 19);  // 1.5 MiB: the bitmap fits, a block of 2 MiB does not
        ASSERT_TRUE(limit.Active());
        ASSERT_TRUE(codec_.LoadImage(big.string()));
        ASSERT_TRUE(codec_.SaveImage(dir_.File("big1.bmp")));
        for (const char* name : {"third.bmp", "fourth.bmp"}) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(codec_.LoadImage(Data(kGoodTexture)));
            ASSERT_TRUE(codec_.SaveImage(dir_.File(name)));
            EXPECT_EQ(test::ReadBytes(dir_.File(name)), small);
            const auto written = codec_.LastSaved();
            EXPECT_EQ(std::vector<unsigned char>(written.begin(), written.end()), small);
        }
        ASSERT_TRUE(codec_.LoadImage(big.string()));
        ASSERT_TRUE(codec_.SaveImage(dir_.File("big2.bmp")));
    }
    EXPECT_EQ(test::ReadBytes(dir_.Path() / "big2.bmp"), test::ReadBytes(dir_.Path() / "big1.bmp"));
    EXPECT_EQ(BmpSize(test::ReadBytes(dir_.Path() / "big2.bmp")), std::make_pair(640, 640));
    EXPECT_EQ(codec_.WorkersStarted(), 1);
}

TEST_F(WorkerCodecTest, TextureInMemoryReadsAsTheSameFileWould) {
    const struct {
        const char* file;
        const char* name;  // the name it is sent under
    } cases[] = {
        {"niftools-pyffi__tests_formats_dds_test.dds", "textures\\tx_test.dds"},
        {"DentonW-DevIL__Test-Images_TGA_rgb15rle.tga", "Textures/TX_Test.TGA"},
        {"DentonW-DevIL__Test-Images_BMP_rgb4.bmp", "no extension"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(codec_.LoadImage(Data(c.file)));
        const std::string fromFile = dir_.File(std::string(c.file) + ".file.bmp");
        ASSERT_TRUE(codec_.SaveImage(fromFile));
        ASSERT_TRUE(codec_.LoadImageBytes(c.name, test::ReadBytes(DataFile(c.file))));
        const std::string fromMemory = dir_.File(std::string(c.file) + ".memory.bmp");
        ASSERT_TRUE(codec_.SaveImage(fromMemory));
        EXPECT_EQ(test::ReadBytes(fromMemory), test::ReadBytes(fromFile));
    }
    // Bytes that no reader takes, and a damaged texture: a failure, and the worker reads on.
    EXPECT_FALSE(codec_.LoadImageBytes("x.dds", {}));
    EXPECT_FALSE(codec_.LoadImageBytes("x.zzz", {'n', 'o', 'p', 'e'}));
    EXPECT_FALSE(codec_.LoadImageBytes("x.dds", test::ReadBytes(DataFile("damaged-crash.dds"))));
    EXPECT_TRUE(codec_.LoadImageBytes("x.dds", test::ReadBytes(DataFile(kGoodTexture))));
    ASSERT_TRUE(codec_.SaveImage(dir_.File("after.bmp")));
    EXPECT_EQ(BmpSize(test::ReadBytes(dir_.Path() / "after.bmp")), std::make_pair(60, 20));
}

TEST_F(WorkerCodecTest, DamagedTextureEndsOnlyItsOwnOperation) {
    enum class Worker { Ended, Kept, Either };
    struct Case {
        const char* file;
        Worker worker;
    };
    const Case cases[] = {
        {"damaged-crash.dds", Worker::Ended},
        {"damaged-crash.bmp", Worker::Ended},
        // Works on while its memory grows: ended by the time limit or refused by
        // the memory limit, whichever comes first.
        {"damaged-hang.dds", Worker::Either},
        // Asks for more than the limit at once: a plain failure of the library.
        {"damaged-overalloc.dds", Worker::Kept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (c.worker != Worker::Ended && !ChildProcess::CanLimitMemory()) {
            continue;  // would take gigabytes here
        }
        ASSERT_TRUE(codec_.LoadImage(Data(kGoodTexture)));
        const int started = codec_.WorkersStarted();
        EXPECT_FALSE(codec_.LoadImage(Data(c.file)));
        const std::string out = dir_.File(std::string(c.file) + ".bmp");
        ASSERT_TRUE(codec_.LoadImage(Data(kGoodTexture)));
        ASSERT_TRUE(codec_.SaveImage(out));
        EXPECT_EQ(BmpSize(test::ReadBytes(out)), std::make_pair(60, 20));
        if (c.worker != Worker::Either) {
            EXPECT_EQ(codec_.WorkersStarted(), started + (c.worker == Worker::Ended ? 1 : 0));
        }
    }
}

TEST_F(WorkerCodecTest, SaveAfterTheWorkerDiedFailsLikeSavingNoImage) {
    ASSERT_TRUE(codec_.LoadImage(Data(kGoodTexture)));
    EXPECT_FALSE(codec_.LoadImage(Data("damaged-crash.dds")));
    // The image read before the crash died with the worker; whatever a fresh worker
    // answers, nothing is left half written.
    if (!codec_.SaveImage(dir_.File("after.bmp"))) {
        EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "after.bmp"));
    }
}

TEST_F(WorkerCodecTest, SaveNeverWritesThroughWhatStandsAtTheTarget) {
    const auto at = [&](const char* name) { return dir_.Path() / name; };
    test::WriteText(at("existing.bmp"), "old");
    test::WriteText(at("writeonly.bmp"), "old");
    std::filesystem::permissions(at("writeonly.bmp"), std::filesystem::perms::owner_write);
    std::filesystem::create_directory(at("folder.bmp"));
    std::vector<std::string> targets = {"existing.bmp",     "writeonly.bmp", "folder.bmp",
                                        "missing\\new.bmp", "unknown.xyz",   "noextension"};
    try {
        std::filesystem::create_symlink(at("elsewhere.bmp"), at("dangling.bmp"));
        targets.push_back("dangling.bmp");
    } catch (const std::filesystem::filesystem_error&) {
        // no symbolic links here
    }
    ASSERT_TRUE(codec_.LoadImage(Data(kGoodTexture)));
    for (const auto& target : targets) {
        SCOPED_TRACE(target);
        EXPECT_FALSE(codec_.SaveImage(dir_.File(target)));
    }
    std::filesystem::permissions(at("writeonly.bmp"), std::filesystem::perms::owner_all);
    EXPECT_EQ(test::ReadText(at("existing.bmp")), "old");
    EXPECT_EQ(test::ReadText(at("writeonly.bmp")), "old");
    EXPECT_FALSE(std::filesystem::exists(at("elsewhere.bmp")));
    EXPECT_EQ(test::ListFiles(dir_.Path()), (std::vector<std::string>{"existing.bmp", "writeonly.bmp"}));
    // None of that cost the worker or its image.
    EXPECT_TRUE(codec_.SaveImage(dir_.File("new.bmp")));
    EXPECT_EQ(codec_.WorkersStarted(), 1);
}

TEST_F(WorkerCodecTest, RelativeNameIsReadFromTheProgramsCurrentFolder) {
    ASSERT_TRUE(codec_.LoadImage(Data(kGoodTexture)));  // the worker starts in the old folder
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(DataFile(kGoodTexture).parent_path());
    const bool loaded = codec_.LoadImage(kGoodTexture);
    std::filesystem::current_path(previous);
    EXPECT_TRUE(loaded);
}

TEST(WorkerCodecStartTest, WithoutAWorkingWorkerEveryImageFailsAndNothingIsWritten) {
    TempDir dir;
    // A worker that ends at once, as one whose image library is missing does.
    test::WriteText(dir.Path() / "broken-worker", "#!/bin/sh\nexit 127\n");
    std::filesystem::permissions(dir.Path() / "broken-worker", std::filesystem::perms::owner_all);
    for (const std::string& program : {dir.File("missing-worker"), dir.File("broken-worker")}) {
        SCOPED_TRACE(program);
        WorkerCodec codec(program, {std::uint64_t{1} << 30, 3s});
        EXPECT_FALSE(codec.LoadImage(Data(kGoodTexture)));
        EXPECT_FALSE(codec.SaveImage(dir.File("out.bmp")));
        EXPECT_FALSE(codec.LoadImage(Data(kGoodTexture)));
    }
    EXPECT_EQ(test::ListFiles(dir.Path()), std::vector<std::string>{"broken-worker"});
}

TEST(WorkerCodecStartTest, WorkerThatNeverAnswersIsEndedAtTheTimeLimit) {
    // The fake helper waits for commands of its own and never greets.
    WorkerCodec codec(VELMORA_FAKE_WORKER, {std::uint64_t{1} << 30, 300ms});
    EXPECT_FALSE(codec.LoadImage(Data(kGoodTexture)));
    EXPECT_FALSE(codec.LoadImage(Data(kGoodTexture)));
    EXPECT_EQ(codec.WorkersStarted(), 2);
}

}  // namespace
}  // namespace velmora
