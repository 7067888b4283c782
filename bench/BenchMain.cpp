// Runs every benchmark and ends with one line per ratio. Usage:
//   velmora_bench [--smoke] [--corpus=DIR] [--filter=TEXT] [--rounds=N]

#include "bench/Bench.h"

int main(int argc, char** argv) {
    using namespace velmora::bench;
    Options options;
    if (!ParseOptions(argc, argv, options)) return 2;
    Suite suite(options);
    RegisterScanBenchmarks(suite);
    RegisterLoadBenchmarks(suite);
    RegisterGameDataBenchmarks(suite);
    RegisterRewriteBenchmarks(suite);
#ifdef VELMORA_BENCH_PREVIEW
    RegisterPreviewBenchmarks(suite);
#endif
    return suite.Run() ? 0 : 1;
}
