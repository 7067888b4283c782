// The texture codec of our own against DevIL: reading the same texture file into
// a picture, DXT1, DXT5 and TGA at 1024 by 1024.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/Bench.h"
#include "bench/textures/MakeTexture.h"
#include "files/codec/TextureCodec.h"
#include "files/devil/DevilCodec.h"

namespace velmora::bench {
namespace {

struct Texture {
    const char* label;
    // Names must differ: registration writes all the textures into one scratch folder before the
    // suite runs any step.
    const char* file;
    TextureKind kind;
};

constexpr Texture kTextures[] = {
    {"DXT1 1024x1024", "codec-dxt1-1024.dds", TextureKind::Dxt1},
    {"DXT5 1024x1024", "codec-dxt5-1024.dds", TextureKind::Dxt5},
    {"TGA 1024x1024", "codec-tga-1024.tga", TextureKind::Tga},
};

}  // namespace

void RegisterCodecBenchmarks(Suite& suite) {
    // Static, since the steps use both codecs without capturing them and run only after this
    // function has returned.
    static DevilCodec devil;
    devil.Init();
    static TextureCodec own;
    for (const Texture& texture : kTextures) {
        const std::string path = (Scratch().Path() / texture.file).string();
        // Written during registration, so making the texture counts towards no sample.
        if (!MakeTexture(path, 1024, texture.kind)) std::abort();
        const std::string ours = std::string("OwnCodecRead/") + texture.label;
        const std::string theirs = std::string("DevilRead/") + texture.label;
        suite.AddGroup({{ours, [path] { return own.LoadImage(path); }},
                        {theirs, [path] { return devil.LoadImage(path); }}});
        // Finds its steps by the names given above. With Kind::Time, 3 ms against DevIL's 4 ms
        // gives 0.75, within the goal of 1.0.
        suite.AddRatio({std::string("texture codec, ") + texture.label + ": our read's time against DevIL's",
                        ours, theirs, Ratio::Kind::Time, 1.0});
    }
}

}  // namespace velmora::bench
