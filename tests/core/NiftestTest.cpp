// OpenMW's own mesh reader must read every corpus mesh saved with names of other
// lengths wherever it read the original.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

#include "core/NifRecord.h"
#include "support/TempDir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Runs niftest on the files and gives the ones it reports an error for. It
// prints "ERROR, ..." and then "File: <path>" for each file it cannot read, and
// exits 0 either way.
std::set<std::string> FilesNiftestRejects(const std::vector<std::string>& files, const test::TempDir& dir) {
    const std::string outPath = dir.File("niftest.out");
    std::vector<std::string> args{VELMORA_NIFTEST};
    args.insert(args.end(), files.begin(), files.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0) _exit(126);
        ::execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "niftest did not run: " << VELMORA_NIFTEST;

    std::set<std::string> rejected;
    std::istringstream lines(test::ReadText(outPath));
    bool error = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("ERROR") != std::string::npos) error = true;
        if (error && line.rfind("File: ", 0) == 0) {
            rejected.insert(line.substr(6));
            error = false;
        }
    }
    EXPECT_FALSE(error) << "an error without a file name:\n" << test::ReadText(outPath);
    return rejected;
}

// A name of the given length that keeps the original's extension.
std::string NameOfLength(const std::string& original, std::size_t length) {
    const std::string extension = original.size() >= 4 ? original.substr(original.size() - 4) : ".dds";
    std::string name = "mymod\\";
    while (name.size() + extension.size() < length) name += static_cast<char>('a' + name.size() % 26);
    return name.substr(0, length - extension.size()) + extension;
}

TEST(NiftestTest, RewrittenCorpusMeshesReadWhereverTheOriginalsRead) {
    const fs::path corpus = VELMORA_CORPUS_DIR;
    if (!fs::is_directory(corpus)) {
        // A developer's machine may lack the corpus; CI's clean clone has it beside the checkout.
        const char* ci = std::getenv("CI");
        if (ci != nullptr && std::string(ci) == "true") FAIL() << "corpus not found at " << corpus;
        GTEST_SKIP() << "no corpus at " << corpus;
    }
    test::TempDir dir;

    struct Variant {
        const char* what;
        std::size_t (*length)(std::size_t original);
    };
    const Variant variants[] = {
        {"shorter", [](std::size_t n) { return std::max<std::size_t>(n / 2, 5); }},
        {"longer", [](std::size_t n) { return n + 9; }},
        {"200 bytes", [](std::size_t) { return std::size_t{200}; }},
    };

    std::vector<std::string> originals;
    std::vector<std::vector<std::string>> rewritten(std::size(variants));
    std::map<std::string, std::string> originalOf;
    std::size_t renamedRecords = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(corpus)) {
        if (entry.path().extension() != ".nif") continue;
        TMeshImage image;
        LoadMeshImage(image, entry.path().string());
        const std::vector<TTextureRef> records = FindTextureRecords(image);
        const std::vector<RecordFault> faults = CheckTextureRecords(image, records);
        std::vector<std::size_t> sound;
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (faults[i] == RecordFault::None) sound.push_back(i);
        }
        if (sound.empty()) continue;
        originals.push_back(entry.path().string());
        for (std::size_t v = 0; v < std::size(variants); ++v) {
            std::vector<NameChange> changes;
            for (std::size_t i : sound) {
                const std::string name(records[i].Name);
                changes.push_back(
                    {records[i].RecordOffset, NameOfLength(name, variants[v].length(name.size()))});
            }
            const RewriteResult result = RewriteTextureNames(image, changes);
            ASSERT_EQ(result.fault, RecordFault::None) << entry.path() << " " << variants[v].what;
            const std::string target =
                dir.File(std::to_string(originals.size()) + "-" + std::to_string(v) + ".nif");
            WriteRewrittenMesh(image, result, target);
            rewritten[v].push_back(target);
            originalOf[target] = entry.path().string();
        }
        renamedRecords += sound.size();
    }
    // The corpus holds dozens of Morrowind meshes with external textures.
    ASSERT_GE(originals.size(), 20u);
    ASSERT_GE(renamedRecords, 100u);

    const std::set<std::string> rejectedOriginals = FilesNiftestRejects(originals, dir);
    EXPECT_LT(rejectedOriginals.size(), originals.size() / 2) << "niftest reads too few of the originals";
    for (std::size_t v = 0; v < std::size(variants); ++v) {
        for (const std::string& file : FilesNiftestRejects(rewritten[v], dir)) {
            EXPECT_TRUE(rejectedOriginals.count(originalOf[file]) > 0)
                << "niftest cannot read " << originalOf[file] << " with " << variants[v].what << " names";
        }
    }
}

}  // namespace
}  // namespace velmora
