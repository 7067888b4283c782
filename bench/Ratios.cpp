// What every benchmark program shares: its settings, and the run that ends with
// one line per ratio.

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/Bench.h"

namespace velmora::bench {

benchmark::internal::Benchmark* Configure(benchmark::internal::Benchmark* bench, const Options& options) {
    // CPU time: the machine is shared, and time spent waiting for a core is not ours.
    bench->Unit(benchmark::kMicrosecond);
    if (options.smoke) bench->Iterations(1);
    return bench;
}

ScratchFolder& Scratch() {
    static ScratchFolder folder;
    return folder;
}

std::string SizeLabel(std::size_t bytes) {
    return std::to_string(bytes >> 20) + " MiB";
}

namespace {

// Keeps the time per iteration of every benchmark (the median where there are
// repetitions) while the console shows the runs as usual.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) {
                failed_.push_back(run.benchmark_name());
                continue;
            }
            const std::string name = run.run_name.function_name;
            const Times times{run.GetAdjustedCPUTime(), run.GetAdjustedRealTime()};
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") medians_[name] = times;
            } else {
                single_[name] = times;
            }
        }
    }

    bool Time(const std::string& name, bool wallClock, double& time) const {
        for (const auto* map : {&medians_, &single_}) {
            const auto it = map->find(name);
            if (it != map->end()) {
                time = wallClock ? it->second.real : it->second.cpu;
                return true;
            }
        }
        return false;
    }

    // The benchmarks that reported an error, in the order they ran.
    const std::vector<std::string>& Failed() const { return failed_; }

  private:
    struct Times {
        double cpu;
        double real;
    };
    std::map<std::string, Times> medians_;
    std::map<std::string, Times> single_;
    std::vector<std::string> failed_;
};

void PrintRatios(const RatioReporter& reporter, const std::vector<Ratio>& ratios, bool smoke) {
    std::printf(smoke
                    ? "\nRatios of a smoke run (one cold iteration each: no measurement, goals not judged):\n"
                    : "\nRatios (side by side in this run):\n");
    for (const Ratio& ratio : ratios) {
        double measured = 0, baseline = 0;
        if (!reporter.Time(ratio.measured, ratio.wallClock, measured) ||
            !reporter.Time(ratio.baseline, ratio.wallClock, baseline) || measured <= 0 || baseline <= 0) {
            std::printf("%s: not measured (filtered out or failed)\n", ratio.label.c_str());
            continue;
        }
        const bool throughput = ratio.kind == Ratio::Kind::Throughput;
        const double value = throughput ? baseline / measured : measured / baseline;
        std::string goal = smoke && ratio.goal > 0 ? "not judged" : "no goal";
        if (ratio.goal > 0 && !smoke) {
            const bool met = throughput ? value >= ratio.goal : value <= ratio.goal;
            char text[64];
            std::snprintf(text, sizeof text, "goal %s %.2f: %s", throughput ? ">=" : "<=", ratio.goal,
                          met ? "met" : "MISSED");
            goal = text;
        }
        std::printf("%s: %.2f (%s)\n", ratio.label.c_str(), value, goal.c_str());
    }
}

}  // namespace

bool RunAndPrintRatios(const std::vector<Ratio>& ratios, bool smoke) {
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter, ratios, smoke);
    for (const std::string& name : reporter.Failed())
        std::fprintf(stderr, "benchmark failed: %s\n", name.c_str());
    return reporter.Failed().empty();
}

}  // namespace velmora::bench
