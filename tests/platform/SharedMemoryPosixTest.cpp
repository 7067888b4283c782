#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/SharedMemory.h"

namespace velmora {
namespace {

// The encoded textures in the block are the user's own: no other user may read
// or write it while its name can still be found.
TEST(SharedMemoryPosixTest, TheBlockIsReadAndWrittenByItsOwnerAlone) {
    for (const mode_t mask : {mode_t{022}, mode_t{0}}) {  // the usual umask, and none at all
        SCOPED_TRACE(mask);
        const mode_t previous = ::umask(mask);
        SharedMemory block = SharedMemory::Create(1 << 16);
        ::umask(previous);
        ASSERT_TRUE(block.IsOpen());
        const int fd = ::shm_open(block.Name().c_str(), O_RDONLY | O_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        struct stat status {};
        ASSERT_EQ(::fstat(fd, &status), 0);
        ::close(fd);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(status.st_mode & 07777, mode_t{0600});
        EXPECT_EQ(status.st_uid, ::geteuid());
    }
}

}  // namespace
}  // namespace velmora
