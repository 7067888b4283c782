// Where the game finds a texture: indexing an archive of 10,000 entries against
// reading its name table alone, one look-up in the game-data view, and (with the
// windows) the preview of an archived texture against the same texture as a
// loose file.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/Bench.h"
#include "files/BsaArchive.h"
#include "files/GameData.h"
#include "platform/File.h"
#include "support/BsaFixture.h"
#include "support/TempDir.h"

#ifdef VELMORA_BENCH_PREVIEW
#include <QImage>

#include "bench/PaneView.h"
#include "bench/textures/MakeTexture.h"
#include "files/TexturePreview.h"
#include "files/devil/DevilCodec.h"
#include "platform/FileServices.h"
#endif

namespace velmora::bench {
namespace {

constexpr int kEntries = 10000;

// Names shaped like the base game's: a folder or none, a word, a number.
std::string EntryName(int i) {
    char name[64];
    std::snprintf(name, sizeof name, "textures\\%stx_bench_wall_%05d.dds", i % 3 == 0 ? "" : "sub\\", i);
    return name;
}

// As the game's archives are: names in compared form, the hash table sorted.
const std::string& LargeArchive() {
    static const std::string path = [] {
        test::BsaFiles files;
        for (int i = 0; i < kEntries; ++i) files.push_back({EntryName(i), "0123456789abcdef"});
        const std::string file = (Scratch().Path() / "Large.bsa").string();
        test::WriteBytes(file, test::MakeBsa(files));
        return file;
    }();
    return path;
}

// The same names in mixed case, as a tool that keeps the names it is given writes
// them: the archive's hashes cannot serve, so opening it indexes every name.
const std::string& LargeMixedCaseArchive() {
    static const std::string path = [] {
        test::BsaFiles files;
        for (int i = 0; i < kEntries; ++i) {
            std::string name = EntryName(i);
            name[0] = 'T';
            files.push_back({name, "0123456789abcdef"});
        }
        const std::string file = (Scratch().Path() / "LargeMixedCase.bsa").string();
        test::WriteBytes(file, test::MakeBsa(files));
        return file;
    }();
    return path;
}

// Opening an archive: reading and checking its tables, and whatever its look-ups need.
Step ArchiveOpen(const std::string& name, const std::string& archive, bool byHash) {
    return {name, [archive, byHash] {
                BsaArchive bsa(archive);
                std::string problem;
                return bsa.Refresh(problem) && bsa.FindsByArchiveHash() == byHash;
            }};
}

#ifdef VELMORA_BENCH_PREVIEW
void RegisterArchivedPreview(Suite& suite) {
    // The same DDS as a loose file along the search path and inside an archive.
    const auto folder = Scratch().Path() / "preview";
    const auto loose = folder / "loose" / "Textures";
    std::filesystem::create_directories(loose);
    std::filesystem::create_directories(folder / "game" / "Data Files");
    if (!MakeTexture((loose / "tx_bench.dds").string(), 1024, TextureKind::Dxt1)) std::abort();
    const auto bytes = test::ReadBytes(loose / "tx_bench.dds");
    test::WriteBytes(folder / "game" / "Data Files" / "Morrowind.bsa",
                     test::MakeBsa({{"textures\\tx_bench.dds", std::string(bytes.begin(), bytes.end())}}));
    const std::string temp = (folder / "").string();
    static DevilCodec codec;
    codec.Init();
    struct Refresher {
        PaneView view;
        TexturePreview preview{codec, SystemFileServices(), view};
        GameDataView gameData;
        explicit Refresher(const std::string& game) : gameData(MorrowindSources(game)) {
            gameData.Refresh();
            preview.SetGameData(&gameData);
        }
    };
    const auto refresh = [temp](const std::string& dataDir, const std::string& gameFolder) {
        const auto refresher = std::make_shared<Refresher>(gameFolder);
        return [=] {
            refresher->preview.Refresh("tx_bench.dds", {dataDir, false, ""}, temp);
            return refresher->view.Shown();
        };
    };
    const std::string looseData = (folder / "loose").string();
    const std::string game = (folder / "game").string();
    suite.AddGroup({{"PreviewLoose/DXT1 1024x1024", refresh(looseData, game)},
                    {"PreviewArchived/DXT1 1024x1024", refresh(temp + "none", game)}});
    suite.AddRatio(
        {"preview of an archived texture, DXT1 1024x1024: refresh time against the same texture loose",
         "PreviewArchived/DXT1 1024x1024", "PreviewLoose/DXT1 1024x1024", Ratio::Kind::Time, 1.1});
}
#endif

}  // namespace

void RegisterGameDataBenchmarks(Suite& suite) {
    const std::string archive = LargeArchive();
    // What no reader of the archive can avoid: its header and name table, read
    // from the (cached) file into memory.
    suite.AddGroup({ArchiveOpen("ArchiveIndex/10000 entries", archive, true),
                    ArchiveOpen("ArchiveIndex/10000 entries in mixed case", LargeMixedCaseArchive(), false),
                    {"ArchiveNameTable/10000 entries", [archive] {
                         File file = File::OpenForReading(archive);
                         unsigned char header[12];
                         if (file.Read(header, sizeof header) != sizeof header) return false;
                         const std::size_t table =
                             header[4] | header[5] << 8 | header[6] << 16 | std::size_t{header[7]} << 24;
                         std::vector<unsigned char> names(table);
                         if (file.Read(names.data(), names.size()) != names.size()) return false;
                         KeepAlive(names.data());
                         return true;
                     }}});
    suite.AddRatio({"archive of 10,000 entries: indexing time against reading its name table",
                    "ArchiveIndex/10000 entries", "ArchiveNameTable/10000 entries", Ratio::Kind::Time, 2});
    suite.AddRatio(
        {"archive of 10,000 entries in mixed case (indexed by name): indexing time against reading "
         "its name table",
         "ArchiveIndex/10000 entries in mixed case", "ArchiveNameTable/10000 entries", Ratio::Kind::Time, 0});

    // One look-up as a mesh names the texture: ".tga" for an archived ".dds",
    // through the rules and past a data folder's loose files.
    const auto data = Scratch().Path() / "Data Files";
    std::filesystem::create_directories(data / "Textures");
    for (int i = 0; i < 100; ++i)
        test::WriteText(data / "Textures" / ("tx_loose_" + std::to_string(i) + ".dds"), "");
    std::filesystem::copy_file(archive, data / "Morrowind.bsa",
                               std::filesystem::copy_options::overwrite_existing);
    const std::string install = Scratch().Path().string();
    const auto view = std::make_shared<GameDataView>(MorrowindSources(install));
    view->Refresh();
    auto names = std::make_shared<std::vector<std::string>>();
    for (int n = 0; n < 64; ++n) {
        std::string name = EntryName(n * 97).substr(9);
        name.replace(name.size() - 3, 3, "tga");
        names->push_back(name);
    }
    const auto bsa = std::make_shared<BsaArchive>(archive);
    std::string problem;
    bsa->Refresh(problem);
    auto next = std::make_shared<int>(0);
    suite.AddGroup({{"GameDataLookup/archived .tga",
                     [view, names, next] {
                         const TextureLocation found = view->Find((*names)[(*next)++ & 63]);
                         return found.kind == TextureLocation::Kind::Archive;
                     }},
                    {"ArchiveFind/exact name", [bsa, next] {
                         const auto entry = bsa->Find(EntryName(((*next)++ & 63) * 97));
                         KeepAlive(entry);
                         return entry.has_value();
                     }}});
    suite.AddRatio(
        {"game-data look-up of a mesh's name (rules, loose files, archive) against one exact archive "
         "look-up",
         "GameDataLookup/archived .tga", "ArchiveFind/exact name", Ratio::Kind::Time, 0});
#ifdef VELMORA_BENCH_PREVIEW
    RegisterArchivedPreview(suite);
#endif
}

}  // namespace velmora::bench
