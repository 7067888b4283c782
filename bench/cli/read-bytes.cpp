// The baseline of list-bench: reads every .nif file below a folder, whole, and
// does nothing else with the bytes.
//
//   read-bytes FOLDER BLOCK   (BLOCK: bytes per read; 0 reads each file in one go)
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: read-bytes FOLDER BLOCK\n");
        return 2;
    }
    const std::size_t block = std::strtoul(argv[2], nullptr, 10);
    std::vector<char> buffer;
    unsigned long long total = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[1])) {
        if (!entry.is_regular_file() || entry.path().extension() != ".nif") continue;
        const int fd = ::open(entry.path().c_str(), O_RDONLY);
        if (fd < 0) return 1;
        const std::size_t size = static_cast<std::size_t>(entry.file_size());
        const std::size_t chunk = block == 0 ? size + 1 : block;
        buffer.resize(size + chunk);
        std::size_t done = 0;
        for (ssize_t got; (got = ::read(fd, buffer.data() + done, chunk)) > 0;)
            done += static_cast<std::size_t>(got);
        ::close(fd);
        total += done;
    }
    std::printf("%llu\n", total);
    return 0;
}
