#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

// A helper program that the program talks to through the helper's standard input
// and output. It runs with a memory limit and inherits nothing else of ours. Every
// exchange has a deadline; a helper that dies, closes its end or misses the
// deadline makes the exchange answer false, and the caller ends it with Kill.
class ChildProcess {
  public:
    using Clock = std::chrono::steady_clock;

    ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // Ends a helper that still runs.
    ~ChildProcess();

    // Starts the program at a native path with the arguments. memoryLimitBytes
    // caps what the helper may allocate (0: no cap). False when the program could
    // not be started at all (missing, not executable).
    [[nodiscard]] bool Start(const std::string& program, const std::vector<std::string>& arguments,
                             std::uint64_t memoryLimitBytes);

    // True from a successful Start until Kill, or until the helper was seen to end
    // or to close its end of a pipe (then it is ended here).
    bool IsRunning();

    // Writes all bytes to the helper's input; false when the helper ended or stopped
    // reading, or the deadline passed.
    [[nodiscard]] bool Send(const void* data, std::size_t count, Clock::time_point deadline);
    // Reads exactly count bytes of the helper's output; false when the helper ended
    // before sending them or the deadline passed.
    [[nodiscard]] bool Receive(void* data, std::size_t count, Clock::time_point deadline);

    // Ends the helper at once and waits until the system has let go of it.
    void Kill() noexcept;
    // Closes the helper's input so that it can end by itself and tidy up; kills it
    // when it still runs at the deadline.
    void Finish(Clock::time_point deadline) noexcept;

    // False where the memory limit is not enforced: builds with a sanitizer that
    // reserves more address space than any limit allows, and Wine.
    static bool CanLimitMemory() noexcept;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// The native path of a program in the folder of the running executable, with the
// system's suffix for programs. The base name may begin with a folder relative to
// that one, written with "/".
std::string ProgramBesideThisOne(const std::string& baseName);

// For the helper's side: its standard input and output as a binary channel.
// ReadFromParent is false at the end of the input (the parent is gone or done)
// and on any error; both read or write the whole count.
[[nodiscard]] bool ReadFromParent(void* data, std::size_t count);
[[nodiscard]] bool WriteToParent(const void* data, std::size_t count);

}  // namespace velmora
