// Every file operation of loading and writing a mesh made to fail in turn: the
// first, the second, ... until a run goes through clean.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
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
        const bool newImage =
            image.MeshBytes.size() == content.size() + MeshSpareBytes && length <= content.size() &&
            std::equal(content.begin(), content.begin() + image.MeshLength, image.MeshBytes.begin()) &&
            std::all_of(image.MeshBytes.begin() + image.MeshLength, image.MeshBytes.end(),
                        [](std::uint8_t b) { return b == 0; });
        EXPECT_TRUE(unchanged || newImage);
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

}  // namespace
}  // namespace velmora
