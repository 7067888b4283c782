// A preview refresh of a DXT1 texture of 1024 and of 2048 pixels square (read
// it, write it as a BMP file, delete that file), with the image library in this
// process and through the image worker, which stays up between refreshes. Ends with the ratio, in
// wall-clock time: the worker's CPU time is not this process's. Also the texture codec of our own
// against DevIL (bench/CodecBench.cpp). Usage:
//   velmora_bench_worker [--smoke] [Google Benchmark flags]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/Bench.h"
#include "bench/textures/MakeTexture.h"
#include "files/WorkerCodec.h"
#include "files/devil/DevilCodec.h"

namespace {

using namespace velmora::bench;

std::string Texture(int size) {
    return (Scratch().Path() / ("texture-" + std::to_string(size) + ".dds")).string();
}
std::string Preview() {
    return (Scratch().Path() / "temp.bmp").string();
}

void InProcessRefresh(benchmark::State& state, int size) {
    const std::string texture = Texture(size);
    const std::string preview = Preview();
    velmora::DevilCodec codec;
    codec.Init();
    for (auto _ : state) {
        if (!codec.LoadImage(texture) || !codec.SaveImage(preview)) {
            state.SkipWithError("the library could not convert the texture");
            break;
        }
        std::remove(preview.c_str());
    }
}

void WorkerRefresh(benchmark::State& state, int size) {
    const std::string texture = Texture(size);
    const std::string preview = Preview();
    velmora::WorkerCodec codec(VELMORA_IMAGE_WORKER);
    // The worker starts outside the measured refreshes.
    if (!codec.LoadImage(texture)) {
        state.SkipWithError("the worker could not read the texture");
        return;
    }
    for (auto _ : state) {
        if (!codec.LoadImage(texture) || !codec.SaveImage(preview)) {
            state.SkipWithError("the worker could not convert the texture");
            break;
        }
        std::remove(preview.c_str());
    }
    state.counters["workers"] = codec.WorkersStarted();
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0) {
            options.smoke = true;
        } else {
            rest.push_back(argv[i]);
        }
    }
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    if (benchmark::ReportUnrecognizedArguments(restCount, rest.data())) return 1;
    std::vector<Ratio> ratios;
    for (const int size : {1024, 2048}) {
        if (!MakeTexture(Texture(size), static_cast<unsigned>(size), TextureKind::Dxt1)) return 1;
        const std::string suffix = size == 1024 ? "" : "/" + std::to_string(size);
        Configure(benchmark::RegisterBenchmark(("InProcessRefresh" + suffix).c_str(), InProcessRefresh, size),
                  options)
            ->Unit(benchmark::kMillisecond);
        Configure(benchmark::RegisterBenchmark(("WorkerRefresh" + suffix).c_str(), WorkerRefresh, size),
                  options)
            ->Unit(benchmark::kMillisecond);
        const std::string square = std::to_string(size) + "x" + std::to_string(size);
        ratios.push_back({"image worker, DXT1 " + square +
                              ": refresh through the worker against the library in this process",
                          "WorkerRefresh" + suffix, "InProcessRefresh" + suffix, Ratio::Kind::Time,
                          size == 1024 ? 1.3 : 0, true});
    }
    RegisterCodecBenchmarks(options, ratios);
    const bool ok = RunAndPrintRatios(ratios, options.smoke);
    benchmark::Shutdown();
    return ok ? 0 : 1;
}
