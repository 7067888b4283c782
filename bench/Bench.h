#pragma once

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace velmora::bench {

struct Options {
    bool smoke = false;     // one iteration of everything: does it still run?
    std::string corpusDir;  // real meshes; empty when there are none
};

// One line of the report: a benchmark against its baseline from the same run.
struct Ratio {
    enum class Kind {
        Throughput,  // baseline time / measured time: 1 is as fast as the baseline
        Time,        // measured time / baseline time: 1 takes as long as the baseline
    };
    std::string label;
    std::string measured;
    std::string baseline;
    Kind kind = Kind::Throughput;
    double goal = 0;  // 0: reported only
    // Wall-clock time instead of this process's CPU time: for work done in another process.
    bool wallClock = false;
};

// Settings every benchmark shares; one iteration in a smoke run.
benchmark::internal::Benchmark* Configure(benchmark::internal::Benchmark* bench, const Options& options);

void RegisterScanBenchmarks(const Options& options, std::vector<Ratio>& ratios);
void RegisterLoadBenchmarks(const Options& options, std::vector<Ratio>& ratios);
void RegisterRewriteBenchmarks(const Options& options, std::vector<Ratio>& ratios);
void RegisterPreviewBenchmarks(const Options& options, std::vector<Ratio>& ratios);
void RegisterGameDataBenchmarks(const Options& options, std::vector<Ratio>& ratios);
// In the worker's benchmark program, which has DevIL and no windows.
void RegisterCodecBenchmarks(const Options& options, std::vector<Ratio>& ratios);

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

// Runs the benchmarks that the command line selects and ends with one line per
// ratio. False when a benchmark reported an error: the caller exits non-zero.
[[nodiscard]] bool RunAndPrintRatios(const std::vector<Ratio>& ratios, bool smoke);

// "1 MiB", "64 MiB".
std::string SizeLabel(std::size_t bytes);

}  // namespace velmora::bench
