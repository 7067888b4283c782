/*
 * Drives a real helper process over its pipes. A command is one byte, in some cases followed by a
 * 32-bit count, and the helper answers in bytes. The fixture starts a helper before each test, and
 * tests that end it start it again through the same object. Each exchange has a deadline, so a
 * stuck helper leads to a failed check instead of a hanging test run.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <numeric>

#include "platform/Process.h"
#include "support/TempDir.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;

// 256 MiB. The memory test makes one request that must fit below it and one that must not.
constexpr std::uint64_t kLimit = 256ull << 20;

// Deadlines are points in time, not durations, so each call needs a fresh one.
ChildProcess::Clock::time_point Soon() {
    return ChildProcess::Clock::now() + 10s;
}

class ProcessTest : public ::testing::Test {
  protected:
    // A fatal failure here keeps the test body from running without a helper.
    void SetUp() override { ASSERT_TRUE(worker_.Start(VELMORA_FAKE_WORKER, {}, kLimit)); }

    bool Command(char command) { return worker_.Send(&command, 1, Soon()); }
    bool CommandWithCount(char command, std::uint32_t count) {
        // The count goes out as its bytes in memory, with no conversion of byte order.
        return Command(command) && worker_.Send(&count, sizeof count, Soon());
    }
    // The one-byte answer, or -1 when none came.
    int Answer(ChildProcess::Clock::time_point deadline) {
        // The result is an int, so an answer of 255 stays distinct from -1.
        unsigned char byte = 0;
        return worker_.Receive(&byte, 1, deadline) ? byte : -1;
    }

    ChildProcess worker_;
};

TEST_F(ProcessTest, ExchangesMoreThanAPipeHoldsBothWays) {
    std::vector<unsigned char> sent(300000);
    // The values wrap from 255 to 0, so lost or swapped stretches show up in the comparison.
    std::iota(sent.begin(), sent.end(), static_cast<unsigned char>(7));
    // A second round would be out of step if the first had left bytes in a pipe.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(CommandWithCount('e', static_cast<std::uint32_t>(sent.size())));
        ASSERT_TRUE(worker_.Send(sent.data(), sent.size(), Soon()));
        std::vector<unsigned char> received(sent.size());
        ASSERT_TRUE(worker_.Receive(received.data(), received.size(), Soon()));
        EXPECT_EQ(received, sent);
    }
    EXPECT_TRUE(worker_.IsRunning());
}

TEST_F(ProcessTest, HelperThatEndsMakesTheExchangeFailWithoutHarmingUs) {
    for (const char command : {'c', 'x'}) {
        SCOPED_TRACE(command);
        // The first command ends the helper from SetUp, so the second needs a new one.
        if (!worker_.IsRunning()) {
            ASSERT_TRUE(worker_.Start(VELMORA_FAKE_WORKER, {}, kLimit));
        }
        ASSERT_TRUE(Command(command));
        // Waiting for the missing answer first means that the helper has closed its end before the
        // large send begins.
        EXPECT_EQ(Answer(Soon()), -1);
        // Writing to the ended helper must not raise a signal that ends the test.
        std::vector<unsigned char> bytes(200000, 1);
        EXPECT_FALSE(worker_.Send(bytes.data(), bytes.size(), Soon()));
        EXPECT_FALSE(worker_.IsRunning());
    }
}

TEST_F(ProcessTest, HelperThatHangsMissesTheDeadlineAndIsEnded) {
    ASSERT_TRUE(Command('h'));
    EXPECT_EQ(Answer(ChildProcess::Clock::now() + 300ms), -1);
    // A missed deadline fails the call but leaves the helper running. Ending it takes Kill or
    // Finish.
    EXPECT_TRUE(worker_.IsRunning());
    worker_.Kill();
    EXPECT_FALSE(worker_.IsRunning());
    ASSERT_TRUE(worker_.Start(VELMORA_FAKE_WORKER, {}, kLimit));
    ASSERT_TRUE(Command('f'));
    EXPECT_NE(Answer(Soon()), -1);
}

TEST_F(ProcessTest, FinishLetsAHelperEndByItselfAndEndsOneThatHangs) {
    worker_.Finish(Soon());
    EXPECT_FALSE(worker_.IsRunning());
    ASSERT_TRUE(worker_.Start(VELMORA_FAKE_WORKER, {}, kLimit));
    ASSERT_TRUE(Command('h'));
    // The helper does not react, so Finish must end it once the 200 ms are over.
    worker_.Finish(ChildProcess::Clock::now() + 200ms);
    EXPECT_FALSE(worker_.IsRunning());
}

TEST_F(ProcessTest, MemoryLimitStopsAllocationsBeyondItOnly) {
    if (!ChildProcess::CanLimitMemory())
        GTEST_SKIP() << "the memory limit is not enforced here (sanitizer build or Wine)";
    ASSERT_TRUE(CommandWithCount('a', 64));
    EXPECT_EQ(Answer(Soon()), 1);
    ASSERT_TRUE(CommandWithCount('a', 512));
    // Either the allocation fails inside the helper or the helper dies of it.
    EXPECT_NE(Answer(Soon()), 1);
}

TEST_F(ProcessTest, HelperInheritsNoOtherOpenFiles) {
    test::TempDir dir;
    std::FILE* held = std::fopen(dir.File("held.txt").c_str(), "w");
    ASSERT_NE(held, nullptr);
    // The fixture's helper was started before the file was opened and could not have inherited it,
    // so a second one is needed.
    ChildProcess second;
    ASSERT_TRUE(second.Start(VELMORA_FAKE_WORKER, {}, kLimit));
    const char command = 'f';
    ASSERT_TRUE(second.Send(&command, 1, Soon()));
    // Starts at a value other than 0, so the 0 expected below must have come from the helper.
    unsigned char open = 99;
    ASSERT_TRUE(second.Receive(&open, 1, Soon()));
    EXPECT_EQ(open, 0);
    std::fclose(held);
}

TEST(ProcessStartTest, ProgramThatCannotRunIsNotStarted) {
    test::TempDir dir;
    test::WriteText(dir.Path() / "not-a-program", "plain text");
    // A missing file, a file that is no program and a folder all have to fail in Start itself, not
    // later.
    for (const std::string& program : {dir.File("missing"), dir.File("not-a-program"), dir.Path().string()}) {
        SCOPED_TRACE(program);
        ChildProcess process;
        EXPECT_FALSE(process.Start(program, {}, kLimit));
        EXPECT_FALSE(process.IsRunning());
        const char command = 'f';
        EXPECT_FALSE(process.Send(&command, 1, Soon()));
    }
}

}  // namespace
}  // namespace velmora
