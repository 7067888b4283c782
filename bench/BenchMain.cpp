// Runs every benchmark and ends with one line per ratio. Usage:
//   velmora_bench [--smoke] [--corpus=DIR] [Google Benchmark flags]

#include <cstring>
#include <vector>

#include "bench/Bench.h"

int main(int argc, char** argv) {
    using namespace velmora::bench;
    Options options;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0) {
            options.smoke = true;
        } else if (std::strncmp(argv[i], "--corpus=", 9) == 0) {
            options.corpusDir = argv[i] + 9;
        } else {
            rest.push_back(argv[i]);
        }
    }
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    if (benchmark::ReportUnrecognizedArguments(restCount, rest.data())) return 1;

    std::vector<Ratio> ratios;
    RegisterScanBenchmarks(options, ratios);
    RegisterLoadBenchmarks(options, ratios);
    RegisterGameDataBenchmarks(options, ratios);
    RegisterRewriteBenchmarks(options, ratios);
#ifdef VELMORA_BENCH_PREVIEW
    RegisterPreviewBenchmarks(options, ratios);
#endif
    const bool ok = RunAndPrintRatios(ratios, options.smoke);
    benchmark::Shutdown();
    return ok ? 0 : 1;
}
