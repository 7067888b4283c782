// OpenMW's own mesh reader must read every corpus mesh saved with names of other
// lengths wherever it read the original.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "core/NifBlocks.h"
#include "core/NifRecord.h"
#include "fuzz/NifRecordInput.h"
#include "support/TempDir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Runs niftest on the files and gives the ones it reports an error for. It
// prints "ERROR, ..." and then "File: <path>" for each file it cannot read, and
// exits 0 either way.
std::set<std::string> FilesNiftestRejects(const std::vector<std::string>& files, const test::TempDir& dir) {
    const std::string outPath = dir.File("niftest.out");
    // The first argument is the program's own path, and execv below uses it as the file to run
    // too.
    std::vector<std::string> args{VELMORA_NIFTEST};
    args.insert(args.end(), files.begin(), files.end());
    // The pointers lead into the strings of args, so args must not change or go away before execv.
    // The list is built before the fork and ends in a null pointer, as execv requires.
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        // A damaged mesh can make the reader ask for gigabytes or loop for long.
        // Bounded, it reports that file as one it cannot read (std::bad_alloc)
        // and goes on; a run cut off by the time limit fails the test.
        const rlim_t twoGiB = rlim_t{2} << 30;
        const rlimit memory{twoGiB, twoGiB};
        // The limit counts processor seconds for the whole run over all the files, not for each
        // file. Both limits outlive execv, so they bind niftest itself.
        const rlimit seconds{120, 120};
        // _exit leaves without running the test program's exit handlers or flushing its copied
        // output buffers a second time. The codes 125, 126 and 127 tell which step failed; the
        // message below prints the raw wait status, where 127 shows as 127 * 256 = 32512.
        if (::setrlimit(RLIMIT_AS, &memory) != 0 || ::setrlimit(RLIMIT_CPU, &seconds) != 0) _exit(125);
        // Calls that share a TempDir share this file name, so O_TRUNC is needed to keep the errors
        // of an earlier run out of this one.
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Both streams go through one open file and so share one write position; neither
        // overwrites the other's lines.
        if (out < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0) _exit(126);
        ::execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    // An ASSERT cannot be used in a function that returns a value, so a bad run is recorded as a
    // failure here and whatever output there is still gets parsed.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "niftest did not run to its end (" << status << "): " << VELMORA_NIFTEST << "\n"
        << test::ReadText(outPath);

    std::set<std::string> rejected;
    std::istringstream lines(test::ReadText(outPath));
    // Stays set from an ERROR line to the next "File: " line. Several errors ahead of one file
    // line therefore give one entry, and a file line with no error before it is ignored.
    bool error = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("ERROR") != std::string::npos) error = true;
        if (error && line.rfind("File: ", 0) == 0) {
            // Skips the six characters of "File: ". The rest must match the path as it was passed
            // in, since the callers look it up in their own sets and maps.
            rejected.insert(line.substr(6));
            error = false;
        }
    }
    EXPECT_FALSE(error) << "an error without a file name:\n" << test::ReadText(outPath);
    return rejected;
}

// A name of the given length that keeps the original's extension.
std::string NameOfLength(const std::string& original, std::size_t length) {
    // Takes the last four characters whatever they are; a name of under four gets ".dds". The
    // length asked for must be at least 4, or the subtraction in the return line would wrap.
    const std::string extension = original.size() >= 4 ? original.substr(original.size() - 4) : ".dds";
    std::string name = "mymod\\";
    while (name.size() + extension.size() < length) name += static_cast<char>('a' + name.size() % 26);
    // The cut matters for lengths below 10, where the prefix alone is too long. With ".tga",
    // length 5 gives "m.tga", and length 17 gives "mymod\ghijklm.tga".
    return name.substr(0, length - extension.size()) + extension;
}

// Renames all sound records of a mesh in one rewrite, once for each variant, then compares what
// niftest rejects. A rewrite may fail to read just where its original fails too.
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
    // A 20-byte name becomes 10, 29 and 200 bytes long. The floor of 5 leaves NameOfLength one
    // character ahead of the four-character extension. The lambdas capture nothing, which lets
    // them convert to the plain function pointer.
    const Variant variants[] = {
        {"shorter", [](std::size_t n) { return std::max<std::size_t>(n / 2, 5); }},
        {"longer", [](std::size_t n) { return n + 9; }},
        {"200 bytes", [](std::size_t) { return std::size_t{200}; }},
    };

    std::vector<std::string> originals;
    // Indexed like variants, so that each variant gets its own niftest run.
    std::vector<std::vector<std::string>> rewritten(std::size(variants));
    std::map<std::string, std::string> originalOf;
    std::size_t renamedRecords = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(corpus)) {
        if (entry.path().extension() != ".nif") continue;
        TMeshImage image;
        LoadMeshImage(image, entry.path().string());
        const std::vector<TTextureRef> records = FindTextureRecords(image);
        const std::vector<RecordFault> faults = CheckTextureRecords(image, records);
        // Holds indices into records; faults is read with the same indices.
        std::vector<std::size_t> sound;
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (faults[i] == RecordFault::None) sound.push_back(i);
        }
        // Meshes without a sound record are left out of originals as well, so the counts below
        // cover meshes that were really rewritten.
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
            // Just the records that passed the check were renamed, so any refusal here is a
            // failure.
            ASSERT_EQ(result.fault, RecordFault::None) << entry.path() << " " << variants[v].what;
            // The mesh's number and the variant's index keep the names apart: the first mesh gives
            // 1-0.nif, 1-1.nif and 1-2.nif.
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
    // Counts each record once, not once for each variant. Without such floors, a nearly empty
    // corpus would pass with next to nothing checked.
    ASSERT_GE(renamedRecords, 100u);

    const std::set<std::string> rejectedOriginals = FilesNiftestRejects(originals, dir);
    // Each rejected original excuses its rewrites, so a reader that rejects many would empty the
    // test of meaning. With 20 originals, at most 9 may be rejected.
    EXPECT_LT(rejectedOriginals.size(), originals.size() / 2) << "niftest reads too few of the originals";
    for (std::size_t v = 0; v < std::size(variants); ++v) {
        for (const std::string& file : FilesNiftestRejects(rewritten[v], dir)) {
            EXPECT_TRUE(rejectedOriginals.count(originalOf[file]) > 0)
                << "niftest cannot read " << originalOf[file] << " with " << variants[v].what << " names";
        }
    }
}

using Bytes = std::vector<std::uint8_t>;

Bytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators take the bytes as they are, white space included. A file that cannot
    // be opened gives an empty vector.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // ASSERT needs a function returning void, and it leaves just this helper; the calling test
    // runs on with the failure recorded.
    ASSERT_TRUE(out.good()) << path;
}

TMeshImage ImageOfBytes(const std::uint8_t* data, std::size_t size) {
    TMeshImage image;
    // The zeroed spare bytes lie behind the mesh and are not counted in MeshLength.
    image.MeshBytes.assign(size + MeshSpareBytes, 0);
    // The data pointer of an empty vector may be null, which memcpy does not allow even for zero
    // bytes.
    if (size > 0) std::memcpy(image.MeshBytes.data(), data, size);
    image.MeshLength = static_cast<std::int32_t>(size);
    return image;
}

// The mesh with a copy of its first texture block, and the type name of the
// block behind that, put in front of its first node's name: bytes inside
// another block that look like a texture record in every field and in what
// follows it. Empty where the mesh has no such node or texture.
Bytes WithRecordCopyInANodeName(const Bytes& mesh) {
    const TMeshImage image = ImageOfBytes(mesh.data(), mesh.size());
    const NifBlockWalk walk = WalkNifBlocks(image);
    // The block count stands for "not found", as no valid index can equal it.
    std::size_t node = walk.blocks.size();
    std::size_t texture = walk.blocks.size();
    // Stops one short of the last block, because the copy also needs the block behind the texture.
    for (std::size_t b = 0; b + 1 < walk.blocks.size(); ++b) {
        if (node == walk.blocks.size() && walk.blocks[b].type == "NiNode") node = b;
        if (texture == walk.blocks.size() && !walk.externalTextures.empty() &&
            walk.blocks[b].offset == walk.externalTextures.front()) {
            texture = b;
        }
    }
    if (node == walk.blocks.size() || texture == walk.blocks.size()) return {};
    const auto from = static_cast<std::size_t>(walk.blocks[texture].offset);
    const auto next = static_cast<std::size_t>(walk.blocks[texture + 1].offset);
    std::uint32_t nextType = 0;
    // A block starts with the 4-byte length of its type name. memcpy reads it because the offset
    // need not be aligned.
    std::memcpy(&nextType, mesh.data() + next, 4);
    // Runs from the texture block's start to the end of the next type name. With from at 500, next
    // at 560 and a type name of 6 letters, that is 60 + 4 + 6 = 70 bytes.
    const Bytes copy(mesh.begin() + static_cast<std::ptrdiff_t>(from),
                     mesh.begin() + static_cast<std::ptrdiff_t>(next + 4 + nextType));

    // Steps over the type name's length field and the six letters of "NiNode" to the length of the
    // node's name. A node at 100 has that field at 110 and the name's text at 114.
    const auto nameLength = static_cast<std::size_t>(walk.blocks[node].offset) + 4 + 6;
    std::uint32_t length = 0;
    std::memcpy(&length, mesh.data() + nameLength, 4);
    // The name must claim the inserted bytes, or a reader would take up the node's next field in
    // the middle of the copy. A name of 8 with a copy of 70 becomes 78.
    length += static_cast<std::uint32_t>(copy.size());
    Bytes crafted = mesh;
    std::memcpy(crafted.data() + nameLength, &length, 4);
    crafted.insert(crafted.begin() + static_cast<std::ptrdiff_t>(nameLength + 4), copy.begin(), copy.end());
    return crafted;
}

TEST(NiftestTest, ARecordCopiedIntoANodesNameIsNeverGivenANameOfAnotherLength) {
    test::TempDir dir;
    std::vector<std::string> crafted;
    std::vector<std::string> rewritten;
    for (const char* name :
         {"rfuzzo-tes3-mods__Flin_meshes_rf_acorns.ace.nif",
          "rfuzzo-tes3-mods__Flin_meshes_rf_bells.king.nif",
          "rfuzzo-tes3-mods__Immersive-Travel_00-Core_Meshes_l_light_paper_lantern_01_NR.nif"}) {
        const fs::path path = fs::path(VELMORA_TEST_DATA_DIR) / name;
        if (!fs::exists(path)) continue;
        const Bytes mesh = WithRecordCopyInANodeName(ReadBytes(path));
        ASSERT_FALSE(mesh.empty()) << name;
        const std::string original = dir.File("crafted-" + std::to_string(crafted.size()) + ".nif");
        WriteBytes(original, mesh.data(), mesh.size());
        crafted.push_back(original);

        const TMeshImage image = ImageOfBytes(mesh.data(), mesh.size());
        const std::vector<TTextureRef> records = FindTextureRecords(image);
        // The copy and the real record it was made from.
        ASSERT_GE(records.size(), 2u) << name;
        // The copy is found first, in the node's name; the walk of the blocks passes over it.
        EXPECT_EQ(CheckTextureRecords(image, records).front(), RecordFault::NotABlock) << name;
        // Each record is renamed alone, by a name six bytes longer, so a refusal of one does not
        // hide what happens to another.
        for (std::size_t i = 0; i < records.size(); ++i) {
            const RewriteResult result = RewriteTextureNames(
                image, {{records[i].RecordOffset, "mymod\\" + std::string(records[i].Name)}});
            if (i == 0) {
                EXPECT_EQ(result.fault, RecordFault::NotABlock) << name;
            }
            if (result.fault != RecordFault::None) continue;
            const std::string target = dir.File("rewritten-" + std::to_string(rewritten.size()) + ".nif");
            WriteRewrittenMesh(image, result, target);
            rewritten.push_back(target);
        }
    }
    ASSERT_FALSE(crafted.empty());
    // If a crafted mesh were unreadable already, a rejected rewrite would say nothing about the
    // rewriting.
    EXPECT_TRUE(FilesNiftestRejects(crafted, dir).empty())
        << "OpenMW must read the crafted meshes themselves";
    // Refusing every record would otherwise pass, with no rewrite left to read.
    EXPECT_FALSE(rewritten.empty());
    for (const std::string& file : FilesNiftestRejects(rewritten, dir))
        ADD_FAILURE() << "niftest cannot read " << file;
}

TEST(NiftestTest, EveryRewriteOfTheRecordFuzzInputsReadsWhereTheOriginalRead) {
    test::TempDir dir;
    std::vector<std::string> originals;
    std::vector<std::string> rewritten;
    std::map<std::string, std::string> originalOf;
    for (const char* folder : {"corpus/nif_record", "regressions/nif_record"}) {
        const fs::path inputs = fs::path(VELMORA_FUZZ_DIR) / folder;
        if (!fs::is_directory(inputs)) continue;
        for (const fs::directory_entry& entry : fs::directory_iterator(inputs)) {
            const Bytes data = ReadBytes(entry.path());
            const auto input = fuzz::ReadNifRecordInput(data.data(), data.size());
            if (!input) continue;
            const TMeshImage image = ImageOfBytes(input->mesh, input->meshSize);
            const std::vector<TTextureRef> records = FindTextureRecords(image);
            // The call needs this list, but the test makes no use of it afterwards.
            std::vector<std::size_t> picked;
            const std::vector<NameChange> changes = fuzz::NifRecordChanges(*input, records, picked);
            const RewriteResult result = RewriteTextureNames(image, changes);
            // Refused rewrites leave nothing to read, and those that keep the mesh's total length
            // are passed over.
            if (result.fault != RecordFault::None || result.length == image.MeshLength) continue;
            const std::string original = dir.File(entry.path().filename().string() + ".nif");
            // niftest needs a plain mesh, so the mesh part of the input is written out by itself.
            WriteBytes(original, input->mesh, input->meshSize);
            const std::string target = dir.File(entry.path().filename().string() + "-rewritten.nif");
            WriteRewrittenMesh(image, result, target);
            originals.push_back(original);
            rewritten.push_back(target);
            originalOf[target] = original;
        }
    }
    // The kept inputs hold real meshes renamed with names of other lengths.
    ASSERT_GE(rewritten.size(), 3u);
    const std::set<std::string> rejectedOriginals = FilesNiftestRejects(originals, dir);
    for (const std::string& file : FilesNiftestRejects(rewritten, dir)) {
        // An input's mesh may be damaged from the start, so a rewrite counts as broken just where
        // niftest accepted the mesh before it.
        EXPECT_TRUE(rejectedOriginals.count(originalOf[file]) > 0)
            << "niftest reads " << originalOf[file] << " but not its rewrite";
    }
}

}  // namespace
}  // namespace velmora
