#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace velmora::bench {

struct Options {
    bool smoke = false;     // one run of every step: does it still run?
    std::string corpusDir;  // real meshes; empty when there are none
    std::string filter;     // only the groups with a step or ratio whose name holds this text
    int rounds = 40;        // rounds of a group whose ratios have a goal
};

// One step of work, run again and again. It answers false when the work failed;
// the run then reports the step and exits non-zero.
struct Step {
    std::string name;
    std::function<bool()> run;
    // For work done partly in another process: that process's CPU time so far, in
    // seconds; it counts towards the step beside this thread's own.
    std::function<double()> otherCpu = {};
};

// One line of the report: a step against its baseline from the same group.
struct Ratio {
    enum class Kind {
        Throughput,  // baseline time / measured time: 1 is as fast as the baseline
        Time,        // measured time / baseline time: 1 takes as long as the baseline
    };
    std::string label;
    std::string measured;
    std::string baseline;
    Kind kind = Kind::Time;
    double goal = 0;  // 0: reported only
};

// The steps and ratios of one benchmark program. The steps of a group are
// measured together: each round runs every step of the group once, in a shuffled
// order, so that a busy moment of the machine hits them alike. A step's time is
// the thread CPU time (CLOCK_THREAD_CPUTIME_ID) of one run, plus another process's
// CPU where the step has one; where a run is shorter than a few milliseconds, a
// sample is several runs in a row, divided by their number. Ratios are taken from
// the best (least) time of each step over the rounds; wall-clock ratios of the
// best wall-clock times are printed beside them.
class Suite {
  public:
    explicit Suite(Options options) : options_(std::move(options)) {}

    const Options& Settings() const { return options_; }
    // A group with a goal runs Settings().rounds rounds; one without, fewer.
    void AddGroup(std::vector<Step> steps);
    void AddRatio(Ratio ratio);

    // Measures every group the filter selects and prints the ratios. False when a
    // step failed: the caller exits non-zero.
    [[nodiscard]] bool Run();

  private:
    struct Result {
        double bestCpu = 0;
        double medianCpu = 0;
        double bestWall = 0;
        bool ok = false;
    };
    bool Selected(const std::vector<Step>& steps) const;
    bool Judged(const std::vector<Step>& steps) const;
    void Measure(std::vector<Step>& steps);
    void PrintRatios() const;

    Options options_;
    std::vector<std::vector<Step>> groups_;
    std::vector<Ratio> ratios_;
    std::vector<std::pair<std::string, Result>> results_;
    std::vector<std::string> failed_;
};

// Reads --smoke, --corpus=DIR, --filter=TEXT (also --benchmark_filter=TEXT) and
// --rounds=N; false (after a message) for anything else.
bool ParseOptions(int argc, char** argv, Options& options);

void RegisterScanBenchmarks(Suite& suite);
void RegisterLoadBenchmarks(Suite& suite);
void RegisterRewriteBenchmarks(Suite& suite);
void RegisterPreviewBenchmarks(Suite& suite);
void RegisterGameDataBenchmarks(Suite& suite);
// In the worker's benchmark program, which has DevIL and no windows.
void RegisterCodecBenchmarks(Suite& suite);

// Keeps the compiler from dropping a computation whose result is unused.
template <typename T>
inline void KeepAlive(const T& value) {
    asm volatile("" : : "r,m"(value) : "memory");
}

// The files the benchmarks make live in one folder of their own, removed at exit.
class ScratchFolder {
  public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};
ScratchFolder& Scratch();

// "1 MiB", "64 MiB".
std::string SizeLabel(std::size_t bytes);

}  // namespace velmora::bench
