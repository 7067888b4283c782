// Every file operation of a whole save made to fail in turn (opening, reading,
// writing, flushing, closing, renaming, copying, making folders), the first, the
// second, ... until a save runs clean. After every run:
// - every file that was there before holds its old bytes or, where the save
//   replaces it, the bytes of a clean save, never a mix;
// - every new file is exactly what a clean save makes, or absent: no half
//   texture, no temporary file;
// - where the outcome differs from a clean save, the user was told (the error
//   report or a message box).
// The export script is written line by line as the save goes, by design, and is
// checked only by the clean run.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>

#include "core/TextureList.h"
#include "fault/FaultInjection.h"
#include "platform/Error.h"
#include "save/ExportScript.h"
#include "save/SaveTestSupport.h"
#include "save/SaveWorkflow.h"
#include "support/SmallFileSystem.h"
#include "support/TempDir.h"

namespace velmora::test {
namespace {

namespace fs = std::filesystem;
using Tree = std::map<std::string, std::vector<unsigned char>>;

Tree ReadTree(const fs::path& folder) {
    Tree tree;
    for (const std::string& name : ListFiles(folder)) tree[name] = ReadBytes(folder / name);
    return tree;
}

// One save, set up from scratch in a folder of its own.
struct Scenario {
    const char* what;
    bool texturesFolderThere;  // otherwise the save makes it
    bool overTheLoadedMesh;    // otherwise over an older chest02.nif
    std::size_t padding = 0;   // bytes added to the mesh and to each texture, to fill a small disk
};

struct Outcome {
    Tree before;
    Tree after;
    std::string error;  // what the application error report would show
    std::vector<ScriptedSaveUi::Box> boxes;
    bool Told() const { return !error.empty() || !boxes.empty(); }
};

// The texture the save converts, its extension changed: where the conversion
// fails, the save falls back to a copy of its original.
const char* const kConverted = "tx_x.tga";
const char* const kConvertedFrom = "CD/tx_a.dds";

// Sets the scenario up in root, runs the save between arm() and disarm() and
// reads what root then holds.
Outcome RunSave(const Scenario& scenario, const fs::path& root, const std::function<void()>& arm,
                const std::function<void()>& disarm) {
    const auto file = [&](const std::string& name) { return (root / name).string(); };
    const std::string gameData = file("Game") + "\\Data Files";
    const std::string pad(scenario.padding, '.');
    fs::create_directories(root / "CD");
    fs::create_directories(root / "Game" / "Data Files");
    if (scenario.texturesFolderThere) {
        fs::create_directories(root / "Game" / "Data Files" / "Textures");
        WriteText(root / "Game" / "Data Files" / "Textures" / "tx_p.dds", "the game's own");
    }
    for (const char* name : {"tx_a.dds", "tx_b.dds", "tx_c.dds"}) {
        WriteText(root / "CD" / name, std::string("pixels of ") + name + pad);
    }
    MeshFixture mesh = MeshWithTextures({"tx_a.dds", "tx_b.dds", "tx_c.dds"});
    mesh.Bytes.insert(mesh.Bytes.end(), scenario.padding, 0x5A);
    WriteBytes(root / "loaded.nif", mesh.Bytes);
    if (!scenario.overTheLoadedMesh) WriteText(root / "chest02.nif", "an older mesh");

    TMeshImage image;
    TextureList list;
    LoadMeshImage(image, file("loaded.nif"));
    BuildTextureEntries(list, FindTextureRecords(image));
    // Converted, copied, and one that is already there when the folder is.
    for (const auto& [index, name] : {std::pair{0, kConverted}, std::pair{1, "tx_y.dds"},
                                      std::pair{2, scenario.texturesFolderThere ? "tx_p.dds" : "tx_z.dds"}}) {
        list.SetSelected(index);
        RenameTexture(list, name);
    }
    FakeCodec codec;
    ScriptedSaveUi ui;
    ui.answers.push_back(file(scenario.overTheLoadedMesh ? "loaded.nif" : "chest02.nif"));
    const SearchPathInputs inputs{gameData, true, file("CD") + "\\"};
    SaveWorkflow workflow(
        image, list, [&] { return inputs; }, codec, SystemFileServices());

    Outcome outcome;
    outcome.before = ReadTree(root);
    arm();
    try {
        workflow.SaveAs(ui, file("loaded.nif"));
    } catch (const Error& failure) {
        outcome.error = failure.what();
    }
    disarm();
    outcome.after = ReadTree(root);
    outcome.boxes = ui.boxes;
    return outcome;
}

Outcome CleanSave(const Scenario& scenario) {
    TempDir dir;
    const Outcome clean = RunSave(
        scenario, dir.Path(), [] {}, [] {});
    EXPECT_TRUE(clean.error.empty()) << scenario.what << ": " << clean.error;
    EXPECT_TRUE(clean.boxes.empty()) << scenario.what;
    return clean;
}

// Whether the file is the converted texture holding a copy of its own original.
bool IsFallbackCopy(const Tree& before, const std::string& name, const std::vector<unsigned char>& bytes) {
    const auto original = before.find(kConvertedFrom);
    return fs::path(name).filename() == kConverted && original != before.end() && original->second == bytes;
}

bool IsScript(const std::string& name) {
    return name.size() > 4 && name.substr(name.size() - 4) == ".LOG";
}

// Checks a save that went wrong against a clean one; true when it ended as the
// clean one did.
bool CheckNothingLost(const Outcome& clean, const Outcome& run) {
    bool sameAsClean = true;
    for (const auto& [name, bytes] : run.after) {
        if (IsScript(name)) continue;
        const auto old = run.before.find(name);
        const auto made = clean.after.find(name);
        const bool asBefore = old != run.before.end() && old->second == bytes;
        const bool asClean = made != clean.after.end() && made->second == bytes;
        // A conversion that failed falls back to a copy of the original, with a warning.
        const bool copyOfAnOriginal =
            run.Told() && old == run.before.end() && IsFallbackCopy(run.before, name, bytes);
        EXPECT_TRUE(asBefore || asClean || copyOfAnOriginal)
            << name << " is neither as it was nor as a clean save makes it (" << bytes.size() << " bytes)";
        sameAsClean = sameAsClean && asClean;
    }
    for (const auto& [name, bytes] : run.before) {
        EXPECT_TRUE(run.after.count(name)) << name << " was there before and is gone";
    }
    for (const auto& [name, bytes] : clean.after) {
        if (!IsScript(name)) sameAsClean = sameAsClean && run.after.count(name) > 0;
    }
    if (!sameAsClean) {
        EXPECT_TRUE(run.Told()) << "the user was not told";
    }
    return sameAsClean;
}

const Scenario kScenarios[] = {
    {"textures folder made by the save, over an older mesh", false, false},
    {"textures folder there with one texture, over the loaded mesh", true, true},
};

// What the two scenarios go through today, together; fewer means the calls are
// no longer wrapped, or the save skips a step it takes today.
constexpr long SaveFaultPoints = 132;

TEST(SaveFaultTest, SaveFailingAtAnyStepLosesNothingAndTellsTheUser) {
    long points = 0;
    std::set<std::string> failedCalls;
    for (const Scenario& scenario : kScenarios) {
        const Outcome clean = CleanSave(scenario);
        for (const int error : {EIO, ENOSPC}) {
            for (long n = 1;; ++n) {
                ASSERT_LT(n, 500) << scenario.what << ": the save never ran clean";
                TempDir dir;
                bool fired = false;
                bool afterWrite = false;
                std::string operation;
                const Outcome run = RunSave(
                    scenario, dir.Path(), [&] { FailNth(n, error); },
                    [&] {
                        fired = Fired();
                        operation = FiredOperation();
                        afterWrite = FiredAfterWrite();
                        Disarm();
                    });
                if (fired) failedCalls.insert(operation);
                SCOPED_TRACE(std::string(scenario.what) + ", failing call " + std::to_string(n) + " (" +
                             operation + "), errno " + std::to_string(error));
                const bool sameAsClean = CheckNothingLost(clean, run);
                // Bytes written but not made to last are a failed save, even where
                // the files look like those of a clean one.
                if (afterWrite) {
                    EXPECT_TRUE(run.Told()) << "a failed " << operation << " after writing went unreported";
                }
                if (!fired) {
                    EXPECT_TRUE(sameAsClean);
                    EXPECT_FALSE(run.Told()) << run.error;
                    points += n - 1;
                    break;
                }
            }
        }
    }
    EXPECT_GE(points, SaveFaultPoints);
    EXPECT_EQ(failedCalls, (std::set<std::string>{"close", "fsync", "ftruncate", "mkdir", "open", "read",
                                                  "rename", "write"}));
    std::cout << "save: " << points << " fault points exercised\n";
}

// The same on a real file system that fills up: a small tmpfs, made larger
// page by page, so the disk runs full at every step of the save in turn.
TEST(SaveFaultTest, SaveOntoAFullFileSystemLosesNothingAndTellsTheUser) {
    long sizes = 0;
    long full = 0;
    for (Scenario scenario : kScenarios) {
        scenario.padding = 6000;
        const Outcome clean = CleanSave(scenario);
        for (std::size_t size = 48 * 1024;; size += 4096) {
            ASSERT_LT(size, std::size_t{512} * 1024) << scenario.what << ": the save never fitted";
            std::string whyNot;
            const auto disk = SmallFileSystem::Mount(size, 0, whyNot);
            if (disk == nullptr) {
                GTEST_SKIP() << whyNot;
            }
            Outcome run;
            try {
                run = RunSave(
                    scenario, disk->Path(), [] {}, [] {});
            } catch (const std::exception&) {
                continue;  // the scenario itself does not fit yet
            }
            SCOPED_TRACE(std::string(scenario.what) + ", " + std::to_string(size / 1024) + " KiB");
            ++sizes;
            if (CheckNothingLost(clean, run) && !run.Told()) break;
            ++full;
        }
    }
    std::cout << "save onto a full disk: " << sizes << " sizes tried, " << full
              << " of them full during the save\n";
    EXPECT_GT(full, 0) << "no size made the disk run full during the save";
}

}  // namespace
}  // namespace velmora::test
