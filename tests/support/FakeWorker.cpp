// A stand-in helper for the process tests: it reads one-byte commands on its
// standard input and echoes, crashes, hangs, allocates or exits on command.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "platform/Process.h"

#if !defined(_WIN32)
#include <fcntl.h>
#endif

namespace {

bool ReadCount(std::uint32_t& count) {
    return velmora::ReadFromParent(&count, sizeof count);
}

bool Reply(unsigned char byte) {
    return velmora::WriteToParent(&byte, 1);
}

// Descriptors above the standard three that are open in this process.
unsigned char OpenDescriptors() {
    unsigned char open = 0;
#if !defined(_WIN32)
    for (int fd = 3; fd < 256; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0) ++open;
    }
#endif
    return open;
}

}  // namespace

int main() {
    unsigned char command = 0;
    while (velmora::ReadFromParent(&command, 1)) {
        std::uint32_t count = 0;
        switch (command) {
            case 'e': {  // echo: count, then count bytes back
                if (!ReadCount(count)) return 1;
                std::vector<unsigned char> bytes(count);
                if (!velmora::ReadFromParent(bytes.data(), count)) return 1;
                if (!velmora::WriteToParent(bytes.data(), count)) return 1;
                break;
            }
            case 'c':  // crash
                std::abort();
            case 'h':  // hang without reading or answering
                for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
            case 'a': {  // allocate count MiB and touch every page; 1 when that worked
                if (!ReadCount(count)) return 1;
                const std::size_t size = std::size_t{count} << 20;
                auto* block = static_cast<unsigned char*>(std::malloc(size));
                if (block != nullptr) std::memset(block, 1, size);
                const unsigned char answer = block != nullptr && block[size - 1] == 1 ? 1 : 0;
                std::free(block);
                if (!Reply(answer)) return 1;
                break;
            }
            case 'f':  // how many descriptors came with us
                if (!Reply(OpenDescriptors())) return 1;
                break;
            case 'x':  // leave quietly without answering
                return 0;
            default:
                return 2;
        }
    }
    return 0;
}
