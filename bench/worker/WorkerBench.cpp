// A preview refresh of a DXT1 texture of 1024 and of 2048 pixels square (read
// it, write it as a BMP file, delete that file), with the image library in this
// process and through the image worker, which stays up between refreshes. The
// worker's refresh counts this thread's CPU time and the worker's. Also the
// texture codec of our own against DevIL (bench/CodecBench.cpp). Usage:
//   velmora_bench_worker [--smoke] [--filter=TEXT] [--rounds=N]
#include <dirent.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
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

// The CPU time so far of every child process of this one (the image worker), in seconds.
double ChildrenCpu() {
    double total = 0;
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr) return 0;
    while (const dirent* task = ::readdir(tasks)) {
        if (task->d_name[0] == '.') continue;
        std::ifstream children(std::string("/proc/self/task/") + task->d_name + "/children");
        for (pid_t child = 0; children >> child;) {
            clockid_t clock{};
            timespec used{};
            if (::clock_getcpuclockid(child, &clock) == 0 && ::clock_gettime(clock, &used) == 0)
                total += static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) * 1e-9;
        }
    }
    ::closedir(tasks);
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) return 2;
    Suite suite(options);
    static velmora::DevilCodec library;
    library.Init();
    for (const int size : {1024, 2048}) {
        if (!MakeTexture(Texture(size), static_cast<unsigned>(size), TextureKind::Dxt1)) return 1;
        const std::string suffix = size == 1024 ? "" : "/" + std::to_string(size);
        const std::string texture = Texture(size);
        const std::string preview = Preview();
        // The worker starts in the untimed first run of the step.
        const auto worker = std::make_shared<velmora::WorkerCodec>(VELMORA_IMAGE_WORKER);
        suite.AddGroup({{"InProcessRefresh" + suffix,
                         [texture, preview] {
                             if (!library.LoadImage(texture) || !library.SaveImage(preview)) return false;
                             return std::remove(preview.c_str()) == 0;
                         }},
                        {"WorkerRefresh" + suffix,
                         [texture, preview, worker] {
                             if (!worker->LoadImage(texture) || !worker->SaveImage(preview)) return false;
                             return std::remove(preview.c_str()) == 0 && worker->WorkersStarted() == 1;
                         },
                         ChildrenCpu}});
        const std::string square = std::to_string(size) + "x" + std::to_string(size);
        suite.AddRatio(
            {"image worker, DXT1 " + square +
                 ": refresh through the worker (its CPU and ours) against the library in this process",
             "WorkerRefresh" + suffix, "InProcessRefresh" + suffix, Ratio::Kind::Time,
             size == 1024 ? 1.3 : 0});
    }
    RegisterCodecBenchmarks(suite);
    return suite.Run() ? 0 : 1;
}
