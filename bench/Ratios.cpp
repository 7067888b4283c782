// What every benchmark program shares: its options, and the measurement of the
// groups of steps that ends with one line per ratio.

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/Bench.h"

namespace velmora::bench {

// The folder is made on the first call and is the same one for every caller, so benchmarks writing
// there must pick distinct file names.
ScratchFolder& Scratch() {
    static ScratchFolder folder;
    return folder;
}

// The shift drops any remainder: 64 << 20 bytes give "64 MiB", and anything under 1 MiB gives "0
// MiB".
std::string SizeLabel(std::size_t bytes) {
    return std::to_string(bytes >> 20) + " MiB";
}

// A repeated option takes its last value. A round count that is not positive, such as --rounds=0,
// fails its own test and so ends as an unknown argument. On false, the options read before the bad
// one are already stored.
bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--smoke") == 0) {
            options.smoke = true;
        } else if (std::strncmp(arg, "--corpus=", 9) == 0) {
            options.corpusDir = arg + 9;
        } else if (std::strncmp(arg, "--filter=", 9) == 0) {
            options.filter = arg + 9;
        } else if (std::strncmp(arg, "--benchmark_filter=", 19) == 0) {
            options.filter = arg + 19;
        } else if (std::strncmp(arg, "--rounds=", 9) == 0 && std::atoi(arg + 9) > 0) {
            options.rounds = std::atoi(arg + 9);
        } else {
            std::fprintf(stderr,
                         "%s: unknown argument %s\n"
                         "usage: %s [--smoke] [--corpus=DIR] [--filter=TEXT] [--rounds=N]\n",
                         argv[0], arg, argv[0]);
            return false;
        }
    }
    return true;
}

namespace {

double Seconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A sample lasts at least this long in thread CPU time, so that reading the
// clocks is lost in it.
constexpr double kShortestSample = 0.002;
// Rounds of a group that no goal judges: enough to see it, no more.
constexpr int kUnjudgedRounds = 10;

// The unit changes at one millisecond: 0.0005 s reads "500.00 us", 0.002 s reads "2.000 ms".
std::string Milliseconds(double seconds) {
    char text[32];
    if (seconds < 0.001)
        std::snprintf(text, sizeof text, "%.2f us", seconds * 1e6);
    else
        std::snprintf(text, sizeof text, "%.3f ms", seconds * 1e3);
    return text;
}

}  // namespace

void Suite::AddGroup(std::vector<Step> steps) {
    groups_.push_back(std::move(steps));
}

// A ratio finds its two steps by exact name, and Run consults the ratios to select groups and set
// their rounds, so add them before Run.
void Suite::AddRatio(Ratio ratio) {
    ratios_.push_back(std::move(ratio));
}

// One match keeps the whole group, so both sides of a ratio still run together. The match is a
// case-sensitive substring of a step's name or of the label of a ratio using it: "Scan/tags" also
// runs the Memchr step beside it.
bool Suite::Selected(const std::vector<Step>& steps) const {
    if (options_.filter.empty()) return true;
    for (const Step& step : steps) {
        if (step.name.find(options_.filter) != std::string::npos) return true;
        for (const Ratio& ratio : ratios_) {
            if ((ratio.measured == step.name || ratio.baseline == step.name) &&
                ratio.label.find(options_.filter) != std::string::npos)
                return true;
        }
    }
    return false;
}

// A goal on a single step gives its whole group the full number of rounds, since the steps take
// turns within the same rounds.
bool Suite::Judged(const std::vector<Step>& steps) const {
    for (const Step& step : steps) {
        for (const Ratio& ratio : ratios_)
            if (ratio.goal > 0 && (ratio.measured == step.name || ratio.baseline == step.name)) return true;
    }
    return false;
}

// The group must not be empty, because the shuffle's seed reads its first step; Run skips empty
// groups.
void Suite::Measure(std::vector<Step>& steps) {
    const std::size_t count = steps.size();
    std::vector<int> runs(count, 1);
    std::vector<std::vector<double>> cpu(count), wall(count);
    std::vector<bool> ok(count, true);
    // The name is recorded only on the first failure, and the cleared flag keeps the step out of
    // later samples.
    const auto fail = [&](std::size_t i) {
        if (ok[i]) failed_.push_back(steps[i].name);
        ok[i] = false;
    };
    // One sample: `times` runs of step i, its thread CPU time (and the other
    // process's) and wall-clock time per run.
    const auto sample = [&](std::size_t i, int times) {
        Step& step = steps[i];
        // The other process's time is read outside both clock pairs, so the cost of asking for it
        // does not enter this thread's figures.
        const double other0 = step.otherCpu ? step.otherCpu() : 0;
        const double wall0 = Seconds(CLOCK_MONOTONIC);
        const double cpu0 = Seconds(CLOCK_THREAD_CPUTIME_ID);
        bool good = true;
        for (int n = 0; n < times && good; ++n) good = step.run();
        const double cpu1 = Seconds(CLOCK_THREAD_CPUTIME_ID);
        const double wall1 = Seconds(CLOCK_MONOTONIC);
        const double other1 = step.otherCpu ? step.otherCpu() : 0;
        // A failed sample is dropped whole: the loop stopped early, so dividing by `times` would
        // give too small a time per run.
        if (!good) {
            fail(i);
            return;
        }
        cpu[i].push_back((cpu1 - cpu0 + other1 - other0) / times);
        wall[i].push_back((wall1 - wall0) / times);
    };

    // In a smoke run these starting values stand: no warm-up, one round and one run a sample, so
    // each step runs exactly once.
    int rounds = 1;
    if (!options_.smoke) {
        rounds = Judged(steps) ? options_.rounds : std::min(options_.rounds, kUnjudgedRounds);
        // Untimed once (first touches, caches, a worker's start), then once timed to
        // see how many runs make a sample.
        for (std::size_t i = 0; i < count; ++i) {
            if (!steps[i].run()) fail(i);
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (!ok[i]) continue;
            sample(i, 1);
            // The timed run may itself have failed and stored nothing, and back() on an empty
            // vector is undefined.
            if (!ok[i]) continue;
            // The floor keeps the division finite when the clock did not advance. A step of 0.3 ms
            // needs 2 / 0.3 = 6.67, so 7 runs; one of 10 ms gets 1; the upper limit is a million.
            const double once = std::max(cpu[i].back(), 1e-9);
            runs[i] = static_cast<int>(std::clamp(std::ceil(kShortestSample / once), 1.0, 1e6));
            // The calibrating sample is thrown away so that it counts neither as a best time nor
            // towards the median.
            cpu[i].clear();
            wall[i].clear();
        }
    }
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; ++i) order[i] = i;
    // A fixed seed per group repeats the same sequence of orders from one invocation to the next:
    // two steps, the first named "Rewrite/64MiB" (13 characters), give 2 * 7919 + 13 = 15851.
    std::mt19937 shuffle(static_cast<unsigned>(count * 7919 + steps.front().name.size()));
    for (int round = 0; round < rounds; ++round) {
        std::shuffle(order.begin(), order.end(), shuffle);
        for (const std::size_t i : order)
            if (ok[i]) sample(i, runs[i]);
    }

    for (std::size_t i = 0; i < count; ++i) {
        Result result;
        result.ok = ok[i] && !cpu[i].empty();
        if (result.ok) {
            std::vector<double> sorted = cpu[i];
            std::sort(sorted.begin(), sorted.end());
            result.bestCpu = sorted.front();
            // With an even number of samples this is the upper of the middle two: of 10, the sixth
            // smallest.
            result.medianCpu = sorted[sorted.size() / 2];
            // Taken on its own, so it may come from another round than the best CPU time.
            result.bestWall = *std::min_element(wall[i].begin(), wall[i].end());
            std::printf("%-52s %3d x %6d  best %12s  median %12s  wall best %12s\n", steps[i].name.c_str(),
                        rounds, runs[i], Milliseconds(result.bestCpu).c_str(),
                        Milliseconds(result.medianCpu).c_str(), Milliseconds(result.bestWall).c_str());
        } else {
            std::printf("%-52s FAILED\n", steps[i].name.c_str());
        }
        std::fflush(stdout);
        // Failed steps are stored too; that is how PrintRatios tells a failure from a group the
        // filter left out.
        results_.emplace_back(steps[i].name, result);
    }
}

void Suite::PrintRatios() const {
    std::printf(options_.smoke
                    ? "\nRatios of a smoke run (one run of each step: no measurement, goals not judged):\n"
                    : "\nRatios (CPU time, best of each step's rounds in this run; wall-clock beside):\n");
    // Gives null both for a step that never ran and for one that failed; the caller separates the
    // two.
    const auto find = [this](const std::string& name) -> const Result* {
        for (const auto& [step, result] : results_)
            if (step == name && result.ok) return &result;
        return nullptr;
    };
    for (const Ratio& ratio : ratios_) {
        const bool throughput = ratio.kind == Ratio::Kind::Throughput;
        std::string goal = "no goal";
        char text[96];
        if (ratio.goal > 0) {
            std::snprintf(text, sizeof text, "goal %s %.2f", throughput ? ">=" : "<=", ratio.goal);
            goal = text;
        }
        const Result* measured = find(ratio.measured);
        const Result* baseline = find(ratio.baseline);
        if (measured == nullptr || baseline == nullptr) {
            // Left out by the filter: nothing to say. Failed: said, and the run fails.
            bool ran = false;
            for (const auto& [step, result] : results_)
                ran = ran || step == ratio.measured || step == ratio.baseline;
            if (ran) std::printf("%s: not measured (%s: a step failed)\n", ratio.label.c_str(), goal.c_str());
            continue;
        }
        // Throughput is the inverse of time for the same work, so the ratio turns over: 4 ms
        // measured against 2 ms is 2.00 as time and 0.50 as throughput.
        const auto value = [throughput](double m, double b) { return throughput ? b / m : m / b; };
        const double cpu = value(measured->bestCpu, baseline->bestCpu);
        const double wall = value(measured->bestWall, baseline->bestWall);
        if (ratio.goal > 0 && options_.smoke) {
            goal += ": not judged in a smoke run";
        } else if (ratio.goal > 0) {
            // Only the CPU ratio is judged, and before rounding: 1.204 against a goal of 1.20
            // prints as 1.20 yet is missed.
            const bool met = throughput ? cpu >= ratio.goal : cpu <= ratio.goal;
            goal += met ? ": met" : ": MISSED";
        }
        std::printf("%s: %.2f (%s; wall-clock %.2f)\n", ratio.label.c_str(), cpu, goal.c_str(), wall);
    }
    std::fflush(stdout);
}

// The result reflects failed steps only. A missed goal is printed but still returns true, as does
// a filter that selects nothing.
bool Suite::Run() {
    for (auto& steps : groups_) {
        if (steps.empty() || !Selected(steps)) continue;
        Measure(steps);
    }
    PrintRatios();
    for (const std::string& name : failed_) std::fprintf(stderr, "benchmark failed: %s\n", name.c_str());
    return failed_.empty();
}

}  // namespace velmora::bench
