// Game data at modding scale: `velmora-cli check` of 2,000 meshes with an OpenMW
// install of 300 data folders (30,000 loose textures in mixed case) and three
// archives of 10,000 entries, against the work it cannot avoid: reading the meshes
// in 4096-byte blocks as a mesh is read, listing those folders and reading the
// archives' name tables once. Also its peak memory beyond the names themselves.
//
//   velmora_bench_gamedata --cli PATH --corpus DIR --fixture DIR [--rounds N] [--smoke]
//   velmora_bench_gamedata --baseline FIXTURE [--no-meshes]   one baseline run
//   velmora_bench_gamedata --spawn FIXTURE COMMAND...         one measured run (fd 3: the result)
//
// The judged ratio is check against all of that work, one program against
// another: no check of 2,000 meshes can avoid reading them, and the ratio of two
// measured programs stays within the few per cent of each from one run to the
// next. What check adds to list against the listing and the name tables alone is
// printed without a goal: the difference of two programs of over 100 ms against
// one of about 30 ms moves by the sum of their noise, some 10 % a run.
//
// The fixture is made once under the given folder (bench/run: build/bench) and
// kept; the meshes are hard links to the corpus meshes, so they stay few bytes in
// the page cache. Each measurement is one child process, started by a fresh
// small process of this program: its CPU time (user and system) and peak resident
// size come from wait4. The programs take turns; the
// least CPU time of each counts.

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/MeshImage.h"
#include "support/BsaFixture.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMeshes = 2000;
constexpr int kFolders = 300;
constexpr int kTexturesPerFolder = 100;
constexpr int kArchives = 3;
constexpr int kArchiveEntries = 10000;
// Changes whenever the fixture's making changes, so that an old one is made again.
constexpr const char* kFixtureVersion = "game data fixture 1";

std::string FolderName(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "mod%03d", i);
    return name;
}

std::string ArchiveName(int i) {
    return "Modding_Scale_" + std::string(1, static_cast<char>('A' + i)) + ".bsa";
}

// The name's letters in one of three cases, as modders' files come.
std::string MixCase(std::string name, int how) {
    for (std::size_t i = 0; i < name.size(); ++i) {
        char& c = name[i];
        if (how == 0 ||
            (how == 2 && (i == 0 || name[i - 1] == '_' || name[i - 1] == '\\' || name[i - 1] == '/')))
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return name;
}

// Every texture name the corpus meshes give, in the form a loose file or an
// archive entry would have it below Textures (".dds", "\" separators, no prefix).
std::vector<std::string> CorpusTextureNames(const std::vector<fs::path>& meshes) {
    std::set<std::string> names;
    for (const fs::path& mesh : meshes) {
        velmora::TMeshImage image;
        velmora::LoadMeshImage(image, mesh.string());
        for (const auto& ref : velmora::FindTextureRecords(image)) {
            std::string name(ref.Name);
            for (char& c : name)
                c = c == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (name.rfind("textures\\", 0) == 0) name.erase(0, 9);
            const std::size_t dot = name.find_last_of('.');
            if (dot == std::string::npos || name.empty() || name.find('\\') != std::string::npos) continue;
            names.insert(name.substr(0, dot) + ".dds");
        }
    }
    return {names.begin(), names.end()};
}

bool MakeFixture(const fs::path& fixture, const std::string& corpus) {
    const fs::path stamp = fixture / "made";
    {
        std::ifstream in(stamp);
        std::string line;
        if (std::getline(in, line) && line == kFixtureVersion) return true;
    }
    std::error_code error;
    fs::remove_all(fixture, error);
    std::vector<fs::path> sources;
    for (const auto& entry : fs::directory_iterator(corpus, error))
        if (entry.path().extension() == ".nif") sources.push_back(entry.path());
    std::sort(sources.begin(), sources.end());
    if (sources.empty()) {
        std::fprintf(stderr, "velmora_bench_gamedata: no meshes in %s\n", corpus.c_str());
        return false;
    }
    // The meshes: one copy of the corpus, then hard links to it in folders of 100.
    fs::create_directories(fixture / "corpus");
    for (const fs::path& source : sources) fs::copy_file(source, fixture / "corpus" / source.filename());
    for (int i = 0; i < kMeshes; ++i) {
        const fs::path folder = fixture / "meshes" / FolderName(i / 100);
        fs::create_directories(folder);
        const fs::path& source = sources[static_cast<std::size_t>(i) % sources.size()];
        fs::create_hard_link(fixture / "corpus" / source.filename(),
                             folder / (std::to_string(i) + "_" + source.filename().string()));
    }
    // The corpus's own textures: a third loose (in mixed case), a third in the
    // archives, a third nowhere, so that the check has something to report.
    const std::vector<std::string> named = CorpusTextureNames(sources);
    std::vector<std::vector<std::string>> loose(kFolders);
    velmora::test::BsaFiles archives[kArchives];
    for (std::size_t i = 0; i < named.size(); ++i) {
        if (i % 3 == 0) loose[i % kFolders].push_back(MixCase(named[i], static_cast<int>(i / 3 % 3)));
        if (i % 3 == 1) archives[i % kArchives].push_back({MixCase("textures\\" + named[i], 2), "DDS "});
    }
    // Filled up with the textures of 300 made-up add-ons: some in a folder of
    // their own, in every case modders write.
    for (int f = 0; f < kFolders; ++f) {
        std::vector<std::string>& names = loose[static_cast<std::size_t>(f)];
        for (int t = 0; names.size() < static_cast<std::size_t>(kTexturesPerFolder); ++t) {
            const std::string base = "tx_" + FolderName(f) + "_wall_" + std::to_string(t) + ".dds";
            names.push_back(MixCase(t % 4 == 0 ? FolderName(f) + "/" + base : base, t % 3));
        }
        const fs::path textures = fixture / "data" / FolderName(f) / (f % 2 == 0 ? "Textures" : "textures");
        for (const std::string& name : names) {
            fs::create_directories((textures / name).parent_path());
            std::ofstream(textures / name) << "DDS ";
        }
    }
    for (int a = 0; a < kArchives; ++a) {
        for (int e = 0; archives[a].size() < static_cast<std::size_t>(kArchiveEntries); ++e) {
            const std::string name = "textures\\modding_scale_" + std::to_string(a) + "\\tx_archived_" +
                                     std::to_string(e) + (e % 5 == 0 ? ".tga" : ".dds");
            archives[a].push_back({MixCase(name, 2), "DDS "});
        }
        velmora::test::WriteBytes(fixture / "data" / FolderName(a * (kFolders - 1) / 2) / ArchiveName(a),
                                  velmora::test::MakeBsa(archives[a]));
    }
    // The OpenMW install that the check finds (through HOME), and no game key.
    fs::create_directories(fixture / "home" / ".config" / "openmw");
    fs::create_directories(fixture / "noprefix");
    {
        std::ofstream config(fixture / "home" / ".config" / "openmw" / "openmw.cfg");
        for (int f = 0; f < kFolders; ++f)
            config << "data=\"" << (fixture / "data" / FolderName(f)).string() << "\"\n";
        for (int a = 0; a < kArchives; ++a) config << "fallback-archive=" << ArchiveName(a) << "\n";
    }
    std::size_t nameBytes = 0;
    for (const auto& names : loose)
        for (const std::string& name : names) nameBytes += std::strlen("Textures/") + name.size();
    for (const auto& files : archives)
        for (const auto& file : files) nameBytes += file.first.size();
    std::ofstream(stamp) << kFixtureVersion << "\n" << nameBytes << "\n";
    return true;
}

// The bytes of every name the game data holds (loose files' paths below their
// data folder and the archives' entry names), as the fixture's making counted them.
std::size_t NameBytes(const fs::path& fixture) {
    std::ifstream in(fixture / "made");
    std::string version;
    std::size_t bytes = 0;
    std::getline(in, version);
    in >> bytes;
    return bytes;
}

// What the check cannot avoid, done plainly.
int Baseline(const fs::path& fixture, bool meshes) {
    unsigned long long total = 0;
    if (meshes) {
        std::vector<char> buffer(4096);
        for (const auto& entry : fs::recursive_directory_iterator(fixture / "meshes")) {
            if (!entry.is_regular_file()) continue;
            const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) return 1;
            for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;)
                total += static_cast<unsigned long long>(got);
            ::close(fd);
        }
    }
    // Every folder below each data folder's textures folder, listed once.
    for (int f = 0; f < kFolders; ++f) {
        std::vector<std::string> pending{(fixture / "data" / FolderName(f)).string()};
        bool top = true;
        while (!pending.empty()) {
            const std::string folder = pending.back();
            pending.pop_back();
            DIR* dir = ::opendir(folder.c_str());
            if (dir == nullptr) return 1;
            while (const dirent* entry = ::readdir(dir)) {
                if (entry->d_name[0] == '.') continue;
                total += std::strlen(entry->d_name);
                if (entry->d_type == DT_DIR && (!top || strcasecmp(entry->d_name, "textures") == 0))
                    pending.push_back(folder + "/" + entry->d_name);
            }
            ::closedir(dir);
            top = false;
        }
    }
    // Each archive's header and name table (entries, name offsets, names).
    for (int a = 0; a < kArchives; ++a) {
        const fs::path archive = fixture / "data" / FolderName(a * (kFolders - 1) / 2) / ArchiveName(a);
        const int fd = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
        unsigned char header[12];
        if (fd < 0 || ::read(fd, header, sizeof header) != sizeof header) return 1;
        const std::size_t table = header[4] | header[5] << 8 | header[6] << 16 | std::size_t{header[7]} << 24;
        std::vector<unsigned char> names(table);
        if (::read(fd, names.data(), table) != static_cast<ssize_t>(table)) return 1;
        ::close(fd);
        total += names[table / 2];
    }
    std::printf("%llu\n", total);
    return 0;
}

struct Usage {
    double cpu = 0;   // seconds, user and system
    double wall = 0;  // seconds
    long peakKiB = 0;
    bool ok = false;
};

double Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Runs the command with its output thrown away and the fixture's OpenMW install
// as the user's, waits for it and writes "CPU WALL PEAK" to fd 3. Run as a fresh
// program of its own: a process's peak resident size counts what it held before
// its exec, so the measured command must come from a small process, not from the
// benchmark that made the fixture.
int Spawn(const fs::path& fixture, char** command) {
    const double start = Now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(3);
        const int devnull = ::open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
        }
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("XDG_DATA_HOME");
        ::setenv("HOME", (fixture / "home").c_str(), 1);
        ::setenv("WINEPREFIX", (fixture / "noprefix").c_str(), 1);
        ::execv(command[0], command);
        ::_exit(127);
    }
    int status = 0;
    rusage used{};
    if (child < 0 || ::wait4(child, &status, 0, &used) != child || !WIFEXITED(status)) return 1;
    const double wall = Now() - start;
    const double cpu = static_cast<double>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
                       static_cast<double>(used.ru_utime.tv_usec + used.ru_stime.tv_usec) * 1e-6;
    // check ends with 1 when a texture is missing, as the fixture has some.
    if (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 1) return 1;
    const std::string result =
        std::to_string(cpu) + " " + std::to_string(wall) + " " + std::to_string(used.ru_maxrss);
    return ::write(3, result.data(), result.size()) == static_cast<ssize_t>(result.size()) ? 0 : 1;
}

Usage RunChild(const std::vector<std::string>& args, const fs::path& fixture) {
    Usage usage;
    static const std::string self = fs::read_symlink("/proc/self/exe").string();
    int pipe[2];
    if (::pipe(pipe) != 0) return usage;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipe[1], 3);
        std::vector<std::string> all{self, "--spawn", fixture.string()};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (const std::string& arg : all) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipe[1]);
    char text[128] = {};
    std::size_t got = 0;
    for (ssize_t n; got + 1 < sizeof text && (n = ::read(pipe[0], text + got, sizeof text - 1 - got)) > 0;)
        got += static_cast<std::size_t>(n);
    ::close(pipe[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return usage;
    usage.ok = std::sscanf(text, "%lf %lf %ld", &usage.cpu, &usage.wall, &usage.peakKiB) == 3;
    return usage;
}

}  // namespace

int main(int argc, char** argv) {
    std::string cli, corpus, fixtureArg;
    int rounds = 40;
    bool smoke = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--spawn" && i + 2 < argc) return Spawn(argv[i + 1], argv + i + 2);
        if (arg == "--baseline" && i + 1 < argc) {
            const bool meshes = !(i + 2 < argc && std::strcmp(argv[i + 2], "--no-meshes") == 0);
            return Baseline(argv[i + 1], meshes);
        }
        if (arg == "--cli" && i + 1 < argc) {
            cli = argv[++i];
        } else if (arg == "--corpus" && i + 1 < argc) {
            corpus = argv[++i];
        } else if (arg == "--fixture" && i + 1 < argc) {
            fixtureArg = argv[++i];
        } else if (arg == "--rounds" && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--smoke") {
            smoke = true;
        } else {
            std::fprintf(stderr,
                         "usage: velmora_bench_gamedata --cli PATH --corpus DIR --fixture DIR [--rounds N] "
                         "[--smoke]\n");
            return 2;
        }
    }
    if (smoke) rounds = 1;
    if (cli.empty() || corpus.empty() || fixtureArg.empty()) {
        std::fprintf(stderr, "velmora_bench_gamedata: --cli, --corpus and --fixture are needed\n");
        return 2;
    }
    const fs::path fixture = fs::absolute(fixtureArg);
    if (!MakeFixture(fixture, corpus)) return 1;
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string meshes = (fixture / "meshes").string();

    struct Program {
        const char* name;
        std::vector<std::string> args;
        Usage best;
        double bestWall = 0;
        long leastPeak = 0;
    };
    Program programs[] = {
        {"velmora-cli check", {cli, "check", meshes}, {}, 0, 0},
        {"velmora-cli list", {cli, "list", meshes}, {}, 0, 0},
        {"read meshes, list folders, read name tables", {self, "--baseline", fixture.string()}, {}, 0, 0},
        {"list folders, read name tables", {self, "--baseline", fixture.string(), "--no-meshes"}, {}, 0, 0},
        {"velmora-cli --version", {cli, "--version"}, {}, 0, 0},
    };
    constexpr std::size_t kCount = sizeof programs / sizeof programs[0];
    std::vector<std::size_t> order(kCount);
    for (std::size_t i = 0; i < kCount; ++i) order[i] = i;
    std::mt19937 shuffle(2000);
    bool failed = false;
    // One untimed run each: the page cache holds the fixture afterwards.
    for (Program& program : programs) failed = failed || !RunChild(program.args, fixture).ok;
    for (int round = 0; round < rounds && !failed; ++round) {
        std::shuffle(order.begin(), order.end(), shuffle);
        for (const std::size_t i : order) {
            Program& program = programs[i];
            const Usage usage = RunChild(program.args, fixture);
            if (!usage.ok) {
                std::fprintf(stderr, "velmora_bench_gamedata: %s failed\n", program.name);
                failed = true;
                break;
            }
            if (round == 0 || usage.cpu < program.best.cpu) program.best = usage;
            if (round == 0 || usage.wall < program.bestWall) program.bestWall = usage.wall;
            if (round == 0 || usage.peakKiB < program.leastPeak) program.leastPeak = usage.peakKiB;
        }
    }
    if (failed) {
        std::printf("game data at modding scale: not measured (a program failed)\n");
        return 1;
    }
    const std::size_t names = NameBytes(fixture);
    std::printf(
        "Game data: %d meshes, %d data folders of %d loose textures, %d archives of %d entries; "
        "%zu bytes of names; best of %d runs\n",
        kMeshes, kFolders, kTexturesPerFolder, kArchives, kArchiveEntries, names, rounds);
    for (const Program& program : programs) {
        std::printf("%-48s cpu %8.1f ms  wall %8.1f ms  peak %7.1f MiB\n", program.name,
                    program.best.cpu * 1e3, program.bestWall * 1e3,
                    static_cast<double>(program.leastPeak) / 1024);
    }
    const Program& check = programs[0];
    const Program& list = programs[1];
    const Program& floor = programs[2];
    const Program& gameFloor = programs[3];
    const Program& empty = programs[4];
    const double ratio = check.best.cpu / floor.best.cpu;
    const auto judged = [smoke](bool met, const char* goal) {
        return std::string(goal) + (smoke ? ": not judged in a smoke run" : met ? ": met" : ": MISSED");
    };
    std::printf(
        "game data at modding scale: velmora-cli check time against reading the meshes in 4096-byte blocks, "
        "listing the data folders and reading the archives' name tables once: %.2f (%s; wall-clock %.2f)\n",
        ratio, judged(ratio <= 1.5, "goal <= 1.50").c_str(), check.bestWall / floor.bestWall);
    std::printf(
        "game data at modding scale: what check adds to list against listing the data folders and reading "
        "the "
        "archives' name tables once: %.2f (no goal)\n",
        (check.best.cpu - list.best.cpu) / gameFloor.best.cpu);
    const double beyond =
        (static_cast<double>(check.leastPeak - empty.leastPeak) * 1024.0 - static_cast<double>(names)) /
        1048576.0;
    std::printf(
        "game data at modding scale: velmora-cli check peak memory beyond the empty program and the names, "
        "MiB: "
        "%.2f (%s)\n",
        beyond, judged(beyond <= 64, "goal <= 64.00").c_str());
    return 0;
}
