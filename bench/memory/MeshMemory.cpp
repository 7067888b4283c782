// Peak memory of loading a mesh: the mesh read whole and scanned for its texture
// records, in a fresh child process whose peak resident size the kernel reports
// when it ends. The same child without a mesh is the empty program; what a load
// needs is the difference less the file's own size.
//
//   velmora_bench_memory [--smoke]       the rows, ending with one line per goal
//   velmora_bench_memory --child [PATH]  one measured run (no PATH: the empty one)

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/MeshImage.h"
#include "support/CraftedMesh.h"

namespace {

using velmora::TMeshImage;

int Child(const char* path) {
    if (path == nullptr) return 0;
    TMeshImage image;
    velmora::LoadMeshImage(image, path);
    const auto refs = velmora::FindTextureRecords(image);
    // Touch every record so that nothing is left out by the optimiser.
    std::size_t named = 0;
    for (const auto& ref : refs) named += ref.Name.size();
    std::printf("%zu records naming %zu bytes\n", refs.size(), named);
    return 0;
}

// Peak resident size in KiB of this program run as a child with the arguments.
long PeakKiB(const std::string& self, const std::string& mesh) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int devnull = ::open("/dev/null", O_WRONLY);
        if (devnull >= 0) ::dup2(devnull, 1);
        if (mesh.empty()) {
            ::execl(self.c_str(), self.c_str(), "--child", static_cast<char*>(nullptr));
        } else {
            ::execl(self.c_str(), self.c_str(), "--child", mesh.c_str(), static_cast<char*>(nullptr));
        }
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return -1;
    }
    return usage.ru_maxrss;
}

// Real meshes one after the other up to `size` bytes, or random bytes with a
// texture record every 2 KiB where there are none; written in parts, so that
// this process stays small.
void WriteLargeMesh(const std::filesystem::path& path, std::size_t size, const std::string& corpus) {
    std::vector<char> all;
    std::error_code error;
    if (!corpus.empty()) {
        for (const auto& entry : std::filesystem::directory_iterator(corpus, error)) {
            if (entry.path().extension() != ".nif") continue;
            std::ifstream in(entry.path(), std::ios::binary);
            all.insert(all.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (all.size() > (std::size_t{4} << 20)) break;
        }
    }
    if (all.empty()) {
        std::mt19937 random(1);
        all.resize(std::size_t{1} << 20);
        for (char& byte : all) byte = static_cast<char>(random());
        for (std::size_t at = 0; at + 80 < all.size(); at += 2048) {
            std::memcpy(all.data() + at, velmora::TextureTag, sizeof velmora::TextureTag);
            all[at + velmora::kExternalFlagOffset] = 1;
            const char name[] = "textures\\tx_planted_wood_01.dds";
            all[at + velmora::NameLengthOffset] = sizeof name - 1;
            std::memset(all.data() + at + velmora::NameLengthOffset + 1, 0, 3);
            std::memcpy(all.data() + at + velmora::NameOffset, name, sizeof name - 1);
        }
    }
    std::ofstream out(path, std::ios::binary);
    for (std::size_t done = 0; done < size;) {
        const std::size_t part = std::min(all.size(), size - done);
        out.write(all.data(), static_cast<std::streamsize>(part));
        done += part;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--child") == 0) return Child(argc >= 3 ? argv[2] : nullptr);
    bool smoke = false;
    std::string corpus;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0) smoke = true;
        if (std::strncmp(argv[i], "--corpus=", 9) == 0) corpus = argv[i] + 9;
    }
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-memory-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return 1;
    const std::filesystem::path folder = pattern;

    struct Row {
        const char* label;
        std::filesystem::path mesh;
        std::size_t size;
    };
    const std::size_t large = smoke ? std::size_t{1} << 20 : std::size_t{64} << 20;
    const Row rows[] = {
        {smoke ? "peak memory loading a 1 MiB mesh" : "peak memory loading a 64 MiB mesh",
         folder / "large.nif", large},
        {"peak memory loading the 256 KiB mesh of overlapping long names", folder / "crafted.nif",
         256 * 1024},
    };
    WriteLargeMesh(rows[0].mesh, rows[0].size, corpus);
    {
        const auto crafted = velmora::test::OverlappingNamesMesh(rows[1].size);
        std::ofstream(rows[1].mesh, std::ios::binary)
            .write(reinterpret_cast<const char*>(crafted.data()),
                   static_cast<std::streamsize>(crafted.size()));
    }

    // The smallest of a few runs: the peak resident size is no timing, but the
    // loader's own pages vary a little.
    const int runs = smoke ? 1 : 5;
    auto least = [&](const std::string& mesh) {
        long best = -1;
        for (int i = 0; i < runs; ++i) {
            const long kib = PeakKiB(self, mesh);
            if (kib < 0) return -1L;
            if (best < 0 || kib < best) best = kib;
        }
        return best;
    };
    const long empty = least("");
    std::printf("empty program: peak %ld KiB\n", empty);
    std::printf(
        "\nMemory (peak resident size of a child process, less the empty program's and the file's size):\n");
    for (const Row& row : rows) {
        const long peak = least(row.mesh.string());
        const std::string label =
            std::string(row.label) + ", beyond the file's size and the empty program, MiB";
        if (peak < 0 || empty < 0) {
            std::printf("%s: not measured (the child failed)\n", label.c_str());
            continue;
        }
        const double beyond =
            (static_cast<double>(peak - empty) * 1024.0 - static_cast<double>(row.size)) / 1048576.0;
        std::printf("%s: %.2f (%s)\n", label.c_str(), beyond,
                    smoke ? "not judged" : (beyond <= 8 ? "goal <= 8.00: met" : "goal <= 8.00: MISSED"));
    }
    std::filesystem::remove_all(folder);
    return 0;
}
