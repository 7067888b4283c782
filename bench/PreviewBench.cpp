// The whole selection refresh of a texture (found along the search path, read by
// the image library in this process, written as the preview bitmap, the bytes
// written kept as the preview pane's picture and its visible part drawn, the file
// deleted) against the limit of that work: the image library's read of the same
// texture, and writing and deleting a file of the bitmap's size in the same
// folder. Also against the read alone, as the earlier rounds measured it.

#include <fcntl.h>
#include <unistd.h>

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
};

constexpr Texture kTextures[] = {
    {"DXT1 1024x1024", "dxt1-1024.dds", 1024, TextureKind::Dxt1},
    {"DXT1 2048x2048", "dxt1-2048.dds", 2048, TextureKind::Dxt1},
    {"DXT5 1024x1024", "dxt5-1024.dds", 1024, TextureKind::Dxt5},
    {"DXT5 2048x2048", "dxt5-2048.dds", 2048, TextureKind::Dxt5},
    {"TGA 1024x1024", "tga-1024.tga", 1024, TextureKind::Tga},
};

DevilCodec& Codec() {
    static DevilCodec codec;
    codec.Init();
    return codec;
}

// Writes size bytes as a new file at path and deletes it, with nothing between
// the system calls.
bool WriteAndDelete(const std::string& path, const std::vector<unsigned char>& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote <= 0) break;
        done += static_cast<std::size_t>(wrote);
    }
    const bool closed = ::close(fd) == 0;
    return ::unlink(path.c_str()) == 0 && closed && done == bytes.size();
}

}  // namespace

void RegisterPreviewBenchmarks(Suite& suite) {
    // A game folder of its own: each texture is found along the search path by
    // the bare name a mesh gives, as the program finds it.
    const std::string folder = Scratch().Path().string() + "/";
    const std::string gameData = folder + "Data Files";
    std::filesystem::create_directories(gameData + "/Textures");
    for (const Texture& texture : kTextures) {
        const std::string path = gameData + "/Textures/" + texture.file;
        if (!MakeTexture(path, texture.size, texture.kind)) std::abort();

        // The bitmap the refresh writes, to learn its size.
        const std::string temp = folder + "temp.bmp";
        if (!Codec().LoadImage(path) || !Codec().SaveImage(temp)) std::abort();
        const auto bitmap =
            std::make_shared<std::vector<unsigned char>>(std::filesystem::file_size(temp), 0x5A);
        std::filesystem::remove(temp);

        struct Refresher {
            PaneView view;
            TexturePreview preview{Codec(), SystemFileServices(), view};
        };
        const auto refresher = std::make_shared<Refresher>();
        const std::string refresh = std::string("PreviewRefresh/") + texture.label;
        const std::string limit = std::string("ReadWriteDelete/") + texture.label;
        const std::string read = std::string("CodecRead/") + texture.label;
        suite.AddGroup(
            {{refresh,
              [refresher, name = std::string(texture.file), gameData, folder] {
                  refresher->preview.Refresh(name, {gameData, false, ""}, folder);
                  return refresher->view.Shown();
              }},
             {limit,
              [path, temp, bitmap] { return Codec().LoadImage(path) && WriteAndDelete(temp, *bitmap); }},
             {read, [path] { return Codec().LoadImage(path); }}});
        suite.AddRatio({std::string("preview refresh, ") + texture.label +
                            ": whole selection refresh time against the library's read plus writing and "
                            "deleting a file of temp.bmp's size",
                        refresh, limit, Ratio::Kind::Time, 1.15});
        suite.AddRatio({std::string("preview refresh, ") + texture.label +
                            ": whole selection refresh time against the image library's read alone",
                        refresh, read, Ratio::Kind::Time, 0});
    }
}

}  // namespace velmora::bench
