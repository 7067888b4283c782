#include <gtest/gtest.h>

#include <cstring>

#include "platform/SharedMemory.h"

namespace velmora {
namespace {

TEST(SharedMemoryTest, TheBlockIsOpenedByItsNameUntilTheNameIsForgotten) {
    SharedMemory block = SharedMemory::Create(1 << 16);
    ASSERT_TRUE(block.IsOpen());
    ASSERT_EQ(block.Size(), 1u << 16);
    EXPECT_EQ(block.Data()[0], 0);
    EXPECT_EQ(block.Data()[block.Size() - 1], 0);

    SharedMemory other = SharedMemory::Open(block.Name(), block.Size());
    ASSERT_TRUE(other.IsOpen());
    std::memcpy(other.Data() + 100, "shared", 6);
    EXPECT_EQ(std::memcmp(block.Data() + 100, "shared", 6), 0);
    // Larger than the block, or no name of ours: nothing is opened.
    EXPECT_FALSE(SharedMemory::Open(block.Name(), block.Size() + (1 << 20)).IsOpen());
    EXPECT_FALSE(SharedMemory::Open("", 16).IsOpen());
    EXPECT_FALSE(SharedMemory::Open(block.Name() + "x", 16).IsOpen());

    const std::string name = block.Name();
    block.ForgetName();
    EXPECT_TRUE(block.Name().empty());
    // Once the helper has opened it and its maker has given up the name, no one
    // else can find it by that name.
    EXPECT_FALSE(SharedMemory::Open(name, 16).IsOpen());
    // Both views live on without the name.
    other.Data()[7] = 42;
    EXPECT_EQ(block.Data()[7], 42);
}

}  // namespace
}  // namespace velmora
