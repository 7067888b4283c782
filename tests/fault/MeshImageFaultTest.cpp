// Every file operation of loading and writing a mesh made to fail in turn: the
// first, the second, ... until a run goes through clean.

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>

#include "core/MeshImage.h"
#include "fault/FaultInjection.h"
#include "platform/Error.h"
#include "support/TempDir.h"

namespace velmora {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;
using Bytes = std::vector<unsigned char>;

// Three blocks, the last one short.
Bytes Content(unsigned char seed) {
    Bytes bytes(2 * MeshBlockSize + 1000);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 31 + seed);
    return bytes;
}

TMeshImage ImageOf(const Bytes& content) {
    TMeshImage image;
    image.MeshBytes.assign(content.size() + MeshSpareBytes, 0);
    std::copy(content.begin(), content.end(), image.MeshBytes.begin());
    image.MeshLength = static_cast<std::int32_t>(content.size());
    return image;
}

// While it lives, the memory the allocator hands out is not zero (glibc fills it
// with 0x5A; AddressSanitizer fills the start of each block itself), so bytes a
// load leaves unwritten cannot pass for zeros by chance.
class DirtyAllocations {
  public:
    DirtyAllocations() { ::mallopt(M_PERTURB, 0xA5); }
    ~DirtyAllocations() { ::mallopt(M_PERTURB, 0); }
    DirtyAllocations(const DirtyAllocations&) = delete;
    DirtyAllocations& operator=(const DirtyAllocations&) = delete;
};

// The image a load that read `length` bytes of content leaves: those bytes, and
// zeros from there to the end of the room taken for the size at opening.
::testing::AssertionResult HoldsReadBytesThenZeros(const TMeshImage& image, const Bytes& content,
                                                   std::size_t length) {
    if (length > content.size() || image.MeshLength != static_cast<std::int32_t>(length))
        return ::testing::AssertionFailure() << "MeshLength " << image.MeshLength << ", not " << length;
    if (image.MeshBytes.size() != content.size() + MeshSpareBytes)
        return ::testing::AssertionFailure() << "room for " << image.MeshBytes.size() << " bytes";
    if (!std::equal(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(length),
                    image.MeshBytes.begin()))
        return ::testing::AssertionFailure() << "bytes read differ from the file's";
    const auto nonZero = std::find_if(image.MeshBytes.begin() + static_cast<std::ptrdiff_t>(length),
                                      image.MeshBytes.end(), [](std::uint8_t b) { return b != 0; });
    if (nonZero != image.MeshBytes.end())
        return ::testing::AssertionFailure() << "byte " << (nonZero - image.MeshBytes.begin()) << " is "
                                             << static_cast<int>(*nonZero) << ", not zero";
    return ::testing::AssertionSuccess();
}

// Fault points run in one test; the number goes to the test's output.
constexpr long MaxFaultPoints = 200;
// What a write and a load go through today, every case together.
constexpr long WriteFaultPoints = 64;
constexpr long LoadFaultPoints = 5;

TEST(MeshImageFaultTest, WriteFailingAtAnyStepKeepsTheOldFileOrReplacesItWhole) {
    const Bytes oldContent = Content(1);
    const Bytes newContent = Content(2);
    const TMeshImage image = ImageOf(newContent);
    long points = 0;
    std::set<std::string> failedCalls;
    // The removal of the temporary file after a failure may fail too.
    for (const bool cleanUpFails : {false, true}) {
        for (const int error : {EIO, ENOSPC}) {
            for (const bool oldFileThere : {true, false}) {
                for (long n = 1;; ++n) {
                    ASSERT_LT(n, MaxFaultPoints) << "the write never ran clean";
                    TempDir dir;
                    const auto target = dir.Path() / "target.nif";
                    if (oldFileThere) WriteBytes(target, oldContent);

                    test::FailNth(n, error);
                    if (cleanUpFails) test::AlsoFailLater("unlink");
                    std::string told;
                    try {
                        WriteMeshImage(image, target.string());
                    } catch (const IoError& failure) {
                        told = failure.what();
                    }
                    const bool fired = test::Fired();
                    const std::string operation = test::FiredOperation();
                    const bool afterWrite = test::FiredAfterWrite();
                    const bool leftOver = test::LaterFailures() > 0;
                    test::Disarm();
                    if (fired) failedCalls.insert(operation);
                    if (leftOver) failedCalls.insert("unlink");
                    SCOPED_TRACE("failing call " + std::to_string(n) + " (" + operation + "), errno " +
                                 std::to_string(error) +
                                 (oldFileThere ? ", over an old file" : ", new file") +
                                 (cleanUpFails ? ", every later unlink failing" : ""));

                    const bool exists = std::filesystem::exists(target);
                    const Bytes now = exists ? ReadBytes(target) : Bytes();
                    // Never mixed: the old bytes, or the new ones whole.
                    if (exists) {
                        EXPECT_TRUE(now == newContent || (oldFileThere && now == oldContent));
                    }
                    EXPECT_EQ(exists, oldFileThere || now == newContent);
                    // Anything short of the new file in place was reported, and so was
                    // a failure to make the written bytes last, whatever the file holds.
                    if (!exists || now != newContent || afterWrite) {
                        EXPECT_FALSE(told.empty());
                    }
                    // No temporary file is left behind, unless it could not be removed.
                    const std::vector<std::string> expected =
                        exists ? std::vector<std::string>{"target.nif"} : std::vector<std::string>{};
                    std::vector<std::string> files = test::ListFiles(dir.Path());
                    if (leftOver) {
                        EXPECT_EQ(files.size(), expected.size() + 1);
                        std::erase_if(files, [](const std::string& name) { return name != "target.nif"; });
                    }
                    EXPECT_EQ(files, expected);
                    if (!fired) {
                        EXPECT_TRUE(told.empty()) << told;
                        EXPECT_EQ(now, newContent);
                        points += n - 1;
                        break;
                    }
                }
            }
        }
    }
    // The floor: fewer points means the calls are no longer wrapped, or the
    // write skips a step it takes today.
    EXPECT_GE(points, WriteFaultPoints);
    EXPECT_EQ(failedCalls, (std::set<std::string>{"close", "fsync", "open", "rename", "unlink", "write"}));
    std::cout << "write: " << points << " fault points exercised\n";
}

TEST(MeshImageFaultTest, LoadFailingAtAnyStepKeepsThePreviousImageOrWholeBlocks) {
    TempDir dir;
    const Bytes content = Content(3);
    WriteBytes(dir.Path() / "mesh.nif", content);
    const TMeshImage previous = ImageOf(Content(4));
    const DirtyAllocations dirty;
    long points = 0;
    std::set<std::string> failedCalls;
    for (long n = 1;; ++n) {
        ASSERT_LT(n, MaxFaultPoints) << "the load never ran clean";
        TMeshImage image = previous;
        test::FailNth(n, EIO);
        bool told = false;
        try {
            LoadMeshImage(image, dir.File("mesh.nif"));
        } catch (const IoError&) {
            told = true;
        }
        const bool fired = test::Fired();
        const std::string operation = test::FiredOperation();
        test::Disarm();
        if (fired) failedCalls.insert(operation);
        SCOPED_TRACE("failing call " + std::to_string(n) + " (" + operation + ")");

        const auto length = static_cast<std::size_t>(image.MeshLength);
        const bool unchanged =
            image.MeshBytes == previous.MeshBytes && image.MeshLength == previous.MeshLength;
        // Otherwise: the new image, holding whole blocks of the file and zeros behind them.
        if (!unchanged) {
            EXPECT_TRUE(HoldsReadBytesThenZeros(image, content, length));
        }
        if (length != content.size()) {
            EXPECT_TRUE(told);
            if (!unchanged) {
                EXPECT_EQ(length % MeshBlockSize, 0u);
            }
        }
        if (!fired) {
            EXPECT_FALSE(told);
            EXPECT_EQ(length, content.size());
            points = n - 1;
            break;
        }
    }
    EXPECT_GE(points, LoadFaultPoints);
    EXPECT_EQ(failedCalls, (std::set<std::string>{"close", "open", "read"}));
    std::cout << "load: " << points << " fault points exercised\n";
}

// Another program shortens or lengthens the mesh while it is read: the image
// holds the bytes the reads gave and zeros behind them, up to the room taken
// for the size at opening, however the memory it was given looked before.
TEST(MeshImageFaultTest, FileChangingWhileReadGivesTheBytesReadAndZerosBehindThem) {
    const Bytes content = Content(5);  // two blocks and 1000 bytes
    const std::size_t size = content.size();
    constexpr auto block = static_cast<std::size_t>(MeshBlockSize);
    struct Case {
        const char* what;
        long beforeRead;  // 1: before the first read
        std::size_t newSize;
        std::size_t length;  // what the load reads
    };
    const Case cases[] = {
        {"emptied before the first read", 1, 0, 0},
        {"cut inside the second block", 2, 5000, 5000},
        {"cut to one whole block", 2, block, block},
        {"cut inside the last block", 3, 2 * block + 300, 2 * block + 300},
        {"lengthened by a few bytes", 1, size + 10, size},
        {"lengthened by two blocks during the last", 3, size + 2 * block, size},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto path = dir.Path() / "mesh.nif";
        WriteBytes(path, content);
        TMeshImage image = ImageOf(Content(6));
        const DirtyAllocations dirty;
        test::BeforeRead(c.beforeRead, [&] {
            if (c.newSize <= size) {
                std::filesystem::resize_file(path, c.newSize);
            } else {
                std::ofstream(path, std::ios::binary | std::ios::app)
                    << std::string(c.newSize - size, '\xEE');
            }
        });
        LoadMeshImage(image, path.string());
        test::BeforeRead(0, nullptr);
        EXPECT_EQ(std::filesystem::file_size(path), c.newSize) << "the file did not change";
        EXPECT_TRUE(HoldsReadBytesThenZeros(image, content, c.length));
    }
}

}  // namespace
}  // namespace velmora
