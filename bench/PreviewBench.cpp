// The whole selection refresh of a texture (found along the search path, read by
// the image library in this process, written as the preview bitmap, the bytes
// written kept as the preview pane's picture and its visible part drawn, the file
// deleted) against the image library's read of the same texture alone.

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/Bench.h"
#include "bench/PaneView.h"
#include "bench/textures/MakeTexture.h"
#include "files/TexturePreview.h"
#include "files/devil/DevilCodec.h"
#include "platform/FileServices.h"

namespace velmora::bench {
namespace {

struct Texture {
    const char* label;
    const char* file;
    unsigned size;
    TextureKind kind;
    double goal;  // 0: reported only
};

constexpr Texture kTextures[] = {
    {"DXT1 1024x1024", "dxt1-1024.dds", 1024, TextureKind::Dxt1, 1.3},
    {"DXT1 2048x2048", "dxt1-2048.dds", 2048, TextureKind::Dxt1, 1.3},
    {"DXT5 1024x1024", "dxt5-1024.dds", 1024, TextureKind::Dxt5, 1.3},
    {"DXT5 2048x2048", "dxt5-2048.dds", 2048, TextureKind::Dxt5, 1.3},
    {"TGA 1024x1024", "tga-1024.tga", 1024, TextureKind::Tga, 3},
};

DevilCodec& Codec() {
    static DevilCodec codec;
    codec.Init();
    return codec;
}

}  // namespace

void RegisterPreviewBenchmarks(const Options& options, std::vector<Ratio>& ratios) {
    // A game folder of its own: each texture is found along the search path by
    // the bare name a mesh gives, as the program finds it.
    const std::string folder = Scratch().Path().string() + "/";
    const std::string gameData = folder + "Data Files";
    std::filesystem::create_directories(gameData + "/Textures");
    for (const Texture& texture : kTextures) {
        const std::string path = gameData + "/Textures/" + texture.file;
        if (!MakeTexture(path, texture.size, texture.kind)) std::abort();

        const std::string refresh = std::string("PreviewRefresh/") + texture.label;
        Configure(
            benchmark::RegisterBenchmark(refresh.c_str(),
                                         [name = texture.file, gameData, folder](benchmark::State& state) {
                                             PaneView view;
                                             TexturePreview preview(Codec(), SystemFileServices(), view);
                                             const SearchPathInputs search{gameData, false, ""};
                                             for (auto _ : state) {
                                                 preview.Refresh(name, search, folder);
                                                 if (view.Picture().IsNull() || !view.Status().empty()) {
                                                     state.SkipWithError("no picture");
                                                     break;
                                                 }
                                             }
                                         }),
            options)
            ->Unit(benchmark::kMillisecond);

        const std::string read = std::string("CodecRead/") + texture.label;
        Configure(benchmark::RegisterBenchmark(read.c_str(),
                                               [path](benchmark::State& state) {
                                                   for (auto _ : state) {
                                                       if (!Codec().LoadImage(path)) {
                                                           state.SkipWithError("the texture cannot be read");
                                                           break;
                                                       }
                                                   }
                                               }),
                  options)
            ->Unit(benchmark::kMillisecond);

        ratios.push_back({std::string("preview refresh, ") + texture.label +
                              ": whole selection refresh time against the image library's read alone",
                          refresh, read, Ratio::Kind::Time, texture.goal});
    }
}

}  // namespace velmora::bench
