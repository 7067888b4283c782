// A preview refresh of a 1024 by 1024 DXT1 texture (read it, write it as a BMP
// file, delete that file), with the image library in this process and through
// the image worker, which stays up between refreshes. On a busy machine compare
// medians of interleaved repetitions: --benchmark_repetitions=15
// --benchmark_enable_random_interleaving=true --benchmark_min_time=0.5
#include <IL/il.h>
#include <IL/ilu.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "files/WorkerCodec.h"

namespace {

namespace fs = std::filesystem;

// A folder with the texture, made once: smooth colour with noise, so that the
// DXT1 blocks are not all alike, with its mipmaps as game textures have them.
const fs::path& Folder() {
    static const fs::path folder = [] {
        fs::path path =
            fs::temp_directory_path() / ("velmora-bench-" + std::to_string(std::random_device()()));
        fs::create_directories(path);
        constexpr ILuint kSize = 1024;
        std::vector<ILubyte> pixels(std::size_t{kSize} * kSize * 4);
        std::mt19937 noise(7);
        for (ILuint y = 0; y < kSize; ++y) {
            for (ILuint x = 0; x < kSize; ++x) {
                ILubyte* p = &pixels[(std::size_t{y} * kSize + x) * 4];
                p[0] = static_cast<ILubyte>(x / 4 + noise() % 16);
                p[1] = static_cast<ILubyte>(y / 4 + noise() % 16);
                p[2] = static_cast<ILubyte>((x + y) / 8 + noise() % 16);
                p[3] = 255;
            }
        }
        ilInit();
        iluInit();
        ILuint image = 0;
        ilGenImages(1, &image);
        ilBindImage(image);
        ilTexImage(kSize, kSize, 1, 4, IL_RGBA, IL_UNSIGNED_BYTE, pixels.data());
        iluBuildMipmaps();
        ilSetInteger(IL_DXTC_FORMAT, IL_DXT1);
        ilSave(IL_DDS, (path / "texture.dds").string().c_str());
        ilDeleteImages(1, &image);
        ilBindImage(0);
        return path;
    }();
    return folder;
}

std::string Texture() {
    return (Folder() / "texture.dds").string();
}
std::string Preview() {
    return (Folder() / "temp.bmp").string();
}

void InProcessRefresh(benchmark::State& state) {
    const std::string texture = Texture();
    const std::string preview = Preview();
    for (auto _ : state) {
        if (ilLoadImage(texture.c_str()) != IL_TRUE || ilSaveImage(preview.c_str()) != IL_TRUE) {
            state.SkipWithError("the library could not convert the texture");
            break;
        }
        std::remove(preview.c_str());
    }
}
BENCHMARK(InProcessRefresh)->Unit(benchmark::kMillisecond);

void WorkerRefresh(benchmark::State& state) {
    const std::string texture = Texture();
    const std::string preview = Preview();
    velmora::WorkerCodec codec(VELMORA_IMAGE_WORKER);
    codec.LoadImage(texture);  // the worker starts outside the measured refreshes
    for (auto _ : state) {
        if (!codec.LoadImage(texture) || !codec.SaveImage(preview)) {
            state.SkipWithError("the worker could not convert the texture");
            break;
        }
        std::remove(preview.c_str());
    }
    state.counters["workers"] = codec.WorkersStarted();
}
BENCHMARK(WorkerRefresh)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Folder();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(Folder());
    return 0;
}
