// LoadMeshImage of a file in the page cache against one read of the same file
// into a buffer that is already allocated, and into a fresh one.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "bench/Bench.h"
#include "core/MeshImage.h"

namespace velmora::bench {

namespace {

// Writes size random bytes and reads them once, so the benchmarks find the file
// in the page cache.
std::string MakeMeshFile(std::size_t size) {
    const std::string path = (Scratch().Path() / ("mesh-" + std::to_string(size >> 20) + "MiB.nif")).string();
    std::vector<std::uint8_t> bytes(size);
    std::mt19937_64 random(size);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, size, file) != size || std::fclose(file) != 0)
        std::abort();
    TMeshImage warm;
    LoadMeshImage(warm, path);
    return path;
}

// One open, one read of the whole file, one close.
bool ReadWhole(const std::string& path, std::uint8_t* buffer, std::size_t size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const ssize_t got = fd < 0 ? -1 : ::read(fd, buffer, size);
    if (fd >= 0) ::close(fd);
    return got == static_cast<ssize_t>(size);
}

}  // namespace

void RegisterLoadBenchmarks(Suite& suite) {
    for (const std::size_t size : {std::size_t{1} << 20, std::size_t{64} << 20}) {
        const std::string path = MakeMeshFile(size);
        const std::string suffix = "/" + std::to_string(size >> 20) + "MiB";
        const std::string load = "Load" + suffix;
        const std::string read = "Read" + suffix;
        const std::string readFresh = "ReadFresh" + suffix;

        // As the main window does: one image, replaced by every load.
        const auto image = std::make_shared<TMeshImage>();
        // The buffer is allocated and touched before timing starts.
        const auto buffer = std::make_shared<std::vector<std::uint8_t>>(size + MeshSpareBytes, 0);
        suite.AddGroup({{load,
                         [path, size, image] {
                             LoadMeshImage(*image, path);
                             return image->MeshLength == static_cast<std::int32_t>(size);
                         }},
                        {read, [path, size, buffer] { return ReadWhole(path, buffer->data(), size); }},
                        // A fresh, untouched buffer per read: what allocation alone costs here.
                        {readFresh, [path, size] {
                             std::unique_ptr<std::uint8_t[]> fresh(new std::uint8_t[size + MeshSpareBytes]);
                             KeepAlive(fresh.get());
                             return ReadWhole(path, fresh.get(), size);
                         }}});
        suite.AddRatio({"mesh load, " + SizeLabel(size) +
                            ": LoadMeshImage time against one read into an allocated buffer",
                        load, read, Ratio::Kind::Time, 0});
        suite.AddRatio(
            {"mesh load, " + SizeLabel(size) + ": LoadMeshImage time against one read into a fresh buffer",
             load, readFresh, Ratio::Kind::Time, 0});
    }
}

}  // namespace velmora::bench
