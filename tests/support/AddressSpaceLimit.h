#pragma once

// POSIX only: runs a piece of work in a child process whose address space may
// grow by a given room only, to show that memory stays in proportion to the input.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <fstream>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_ADDRESS_SANITIZER 1
#endif
#endif

namespace velmora::test {

// The process's address space now, in bytes.
inline std::size_t AddressSpaceInUse() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Runs work() in a child that may take at most `room` bytes of address space
// beyond what it holds at the start. What work() returns (0 to 2), 3 when memory
// ran out, 4 when the limit could not be set, -1 or 128 + a signal otherwise.
template <class Work>
int RunWithinAddressSpace(std::size_t room, Work&& work) {
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit limit{AddressSpaceInUse() + room, RLIM_INFINITY};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(4);
        try {
            ::_exit(work());
        } catch (const std::bad_alloc&) {
            ::_exit(3);
        }
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace velmora::test
