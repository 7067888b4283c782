#include "platform/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#if defined(__linux__)
#include <sys/prctl.h>
#endif

extern char** environ;

namespace velmora {

namespace {

// Sanitizers reserve terabytes of address space for their shadow memory, so an
// address-space limit would stop an instrumented helper before it runs.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

void CloseFd(int& fd) noexcept {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// A pipe whose ends are above the standard descriptors, so that the child's
// dup2 onto 0 and 1 never overwrites the other end, and closed on exec.
bool MakePipe(int ends[2]) {
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    for (int i = 0; i < 2; ++i) {
        if (ends[i] > 2) continue;
        const int moved = ::fcntl(ends[i], F_DUPFD_CLOEXEC, 3);
        ::close(ends[i]);
        ends[i] = moved;
    }
    if (ends[0] < 0 || ends[1] < 0) {
        CloseFd(ends[0]);
        CloseFd(ends[1]);
        return false;
    }
    return true;
}

// A larger pipe lets a whole encoded texture pass with few switches between the
// two processes; where the system refuses, the default size only costs time.
void WidenPipe(int fd) {
#if defined(F_SETPIPE_SZ)
    ::fcntl(fd, F_SETPIPE_SZ, 1 << 20);
#else
    (void)fd;
#endif
}

bool SetNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Milliseconds left until the deadline, for poll; 0 once it has passed.
int MillisecondsUntil(ChildProcess::Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - ChildProcess::Clock::now()).count();
    if (left <= 0) return 0;
    return static_cast<int>(std::min<long long>(left + 1, INT_MAX));
}

// Waits until fd is ready for events or has hung up; false at the deadline.
bool WaitFor(int fd, short events, ChildProcess::Clock::time_point deadline) {
    for (;;) {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, MillisecondsUntil(deadline));
        if (ready > 0) return true;
        if (ready == 0) return false;
        if (errno != EINTR) return false;
    }
}

enum class TransferEnd { Done, TimedOut, Closed, Failed };

// Moves the whole count through a non-blocking pipe to or from the helper,
// waiting for the pipe until the deadline. Closed: the helper ended or closed
// its end.
template <typename Bytes, typename Io>
TransferEnd Transfer(int fd, short events, Bytes* bytes, std::size_t count,
                     ChildProcess::Clock::time_point deadline, Io io) {
    while (count > 0) {
        const ssize_t done = io(fd, bytes, count);
        if (done > 0) {
            bytes += done;
            count -= static_cast<std::size_t>(done);
            continue;
        }
        if (done == 0) return TransferEnd::Closed;
        if (errno == EINTR) continue;
        if (errno != EAGAIN) return errno == EPIPE ? TransferEnd::Closed : TransferEnd::Failed;
        if (!WaitFor(fd, events, deadline)) return TransferEnd::TimedOut;
    }
    return TransferEnd::Done;
}

// Writing to a helper that has ended raises SIGPIPE, which would end the whole
// program. The signal is held back for this thread while writing and a SIGPIPE
// that the write caused is taken out of the queue before it is let through.
class SigpipeHeld {
  public:
    SigpipeHeld() {
        sigemptyset(&pipeOnly_);
        sigaddset(&pipeOnly_, SIGPIPE);
        sigset_t pending;
        sigemptyset(&pending);
        ::sigpending(&pending);
        pendingBefore_ = sigismember(&pending, SIGPIPE) == 1;
        ::pthread_sigmask(SIG_BLOCK, &pipeOnly_, &previous_);
    }
    SigpipeHeld(const SigpipeHeld&) = delete;
    SigpipeHeld& operator=(const SigpipeHeld&) = delete;
    ~SigpipeHeld() {
        if (!pendingBefore_) {
            sigset_t pending;
            sigemptyset(&pending);
            ::sigpending(&pending);
            if (sigismember(&pending, SIGPIPE) == 1) {
                const timespec now{0, 0};
                while (::sigtimedwait(&pipeOnly_, nullptr, &now) < 0 && errno == EINTR) {
                }
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }

  private:
    sigset_t pipeOnly_{};
    sigset_t previous_{};
    bool pendingBefore_ = false;
};

// What the child does between fork and exec: only async-signal-safe calls, since
// other threads of the program may hold locks at the moment of the fork.
[[noreturn]] void RunChild(int input, int output, int report, int maxFd, const char* program,
                           char* const* argv, std::uint64_t memoryLimitBytes) {
    int error = 0;
#if defined(__linux__)
    // A helper stuck in a loop must not outlive the program.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    if (::dup2(input, 0) < 0 || ::dup2(output, 1) < 0) error = errno;
    if (error == 0 && memoryLimitBytes != 0 && !kSanitized) {
        const rlimit limit{static_cast<rlim_t>(memoryLimitBytes), static_cast<rlim_t>(memoryLimitBytes)};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) error = errno;
    }
    if (error == 0) {
        // Descriptors that other code opened without close-on-exec stay ours;
        // only the report pipe, marked close-on-exec, survives until exec.
        bool closed = false;
#if defined(SYS_close_range)
        closed =
            (report == 3 || ::syscall(SYS_close_range, 3u, static_cast<unsigned>(report - 1), 0u) == 0) &&
            ::syscall(SYS_close_range, static_cast<unsigned>(report + 1), ~0u, 0u) == 0;
#endif
        for (int fd = 3; !closed && fd < maxFd; ++fd) {
            if (fd != report) ::close(fd);
        }
        ::signal(SIGPIPE, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::pthread_sigmask(SIG_SETMASK, &none, nullptr);
        ::execve(program, argv, environ);
        error = errno;
    }
    while (::write(report, &error, sizeof error) < 0 && errno == EINTR) {
    }
    ::_exit(127);
}

}  // namespace

struct ChildProcess::State {
    pid_t pid = -1;
    int input = -1;       // our end of the helper's standard input
    int output = -1;      // our end of the helper's standard output
    bool hungUp = false;  // the helper closed its end: it is ending or of no more use
};

ChildProcess::ChildProcess() : state_(std::make_unique<State>()) {}

ChildProcess::~ChildProcess() {
    Kill();
}

bool ChildProcess::CanLimitMemory() noexcept {
    return !kSanitized;
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments,
                         std::uint64_t memoryLimitBytes) {
    Kill();
    std::vector<std::string> texts{program};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);

    int toChild[2] = {-1, -1};
    int fromChild[2] = {-1, -1};
    int report[2] = {-1, -1};
    const auto closeAll = [&] {
        for (int* ends : {toChild, fromChild, report}) {
            CloseFd(ends[0]);
            CloseFd(ends[1]);
        }
    };
    if (!MakePipe(toChild) || !MakePipe(fromChild) || !MakePipe(report)) {
        closeAll();
        return false;
    }
    WidenPipe(fromChild[0]);
    const long openMax = ::sysconf(_SC_OPEN_MAX);
    const int maxFd = openMax > 0 && openMax < 65536 ? static_cast<int>(openMax) : 65536;
    const pid_t pid = ::fork();
    if (pid < 0) {
        closeAll();
        return false;
    }
    if (pid == 0)
        RunChild(toChild[0], fromChild[1], report[1], maxFd, program.c_str(), argv.data(), memoryLimitBytes);

    CloseFd(toChild[0]);
    CloseFd(fromChild[1]);
    CloseFd(report[1]);
    // The report pipe closes on a successful exec and carries errno otherwise.
    int error = 0;
    ssize_t got;
    do {
        got = ::read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    CloseFd(report[0]);
    state_->pid = pid;
    state_->input = toChild[1];
    state_->output = fromChild[0];
    if (got != 0 || !SetNonBlocking(state_->input) || !SetNonBlocking(state_->output)) {
        Kill();
        return false;
    }
    return true;
}

bool ChildProcess::IsRunning() {
    if (state_->pid < 0) return false;
    if (state_->hungUp) {
        Kill();
        return false;
    }
    int status = 0;
    const pid_t done = ::waitpid(state_->pid, &status, WNOHANG);
    if (done == 0) return true;
    Kill();
    return false;
}

bool ChildProcess::Send(const void* data, std::size_t count, Clock::time_point deadline) {
    if (state_->input < 0) return false;
    SigpipeHeld held;
    const TransferEnd end = Transfer(
        state_->input, POLLOUT, static_cast<const unsigned char*>(data), count, deadline,
        [](int fd, const unsigned char* bytes, std::size_t left) { return ::write(fd, bytes, left); });
    if (end == TransferEnd::Closed || end == TransferEnd::Failed) state_->hungUp = end == TransferEnd::Closed;
    return end == TransferEnd::Done;
}

bool ChildProcess::Receive(void* data, std::size_t count, Clock::time_point deadline) {
    if (state_->output < 0) return false;
    const TransferEnd end =
        Transfer(state_->output, POLLIN, static_cast<unsigned char*>(data), count, deadline,
                 [](int fd, unsigned char* bytes, std::size_t left) { return ::read(fd, bytes, left); });
    if (end == TransferEnd::Closed) state_->hungUp = true;
    return end == TransferEnd::Done;
}

void ChildProcess::Kill() noexcept {
    if (!state_) return;
    CloseFd(state_->input);
    CloseFd(state_->output);
    if (state_->pid > 0) {
        ::kill(state_->pid, SIGKILL);
        while (::waitpid(state_->pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        state_->pid = -1;
    }
    state_->hungUp = false;
}

void ChildProcess::Finish(Clock::time_point deadline) noexcept {
    if (!state_ || state_->pid < 0) return;
    CloseFd(state_->input);
    // The helper's output reaches its end when the helper has ended.
    unsigned char rest[4096];
    while (state_->output >= 0 && WaitFor(state_->output, POLLIN, deadline)) {
        const ssize_t got = ::read(state_->output, rest, sizeof rest);
        if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) break;
    }
    Kill();
}

std::string ProgramBesideThisOne(const std::string& baseName) {
    std::string self(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= self.size()) return baseName;
    self.resize(static_cast<std::size_t>(length));
    const auto slash = self.find_last_of('/');
    return self.substr(0, slash + 1) + baseName;
}

namespace {

// Moves the whole count through a blocking descriptor; false at its end or on an error.
template <typename Bytes, typename Io>
bool Whole(Bytes* bytes, std::size_t count, Io io) {
    while (count > 0) {
        const ssize_t done = io(bytes, count);
        if (done > 0) {
            bytes += done;
            count -= static_cast<std::size_t>(done);
        } else if (done == 0 || errno != EINTR) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool ReadFromParent(void* data, std::size_t count) {
    return Whole(static_cast<unsigned char*>(data), count,
                 [](unsigned char* bytes, std::size_t left) { return ::read(0, bytes, left); });
}

bool WriteToParent(const void* data, std::size_t count) {
    return Whole(static_cast<const unsigned char*>(data), count,
                 [](const unsigned char* bytes, std::size_t left) { return ::write(1, bytes, left); });
}

}  // namespace velmora
