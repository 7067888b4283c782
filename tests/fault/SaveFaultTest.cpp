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
#include <iostream>
#include <map>

#include "core/TextureList.h"
#include "fault/FaultInjection.h"
#include "platform/Error.h"
#include "save/ExportScript.h"
#include "save/SaveTestSupport.h"
#include "save/SaveWorkflow.h"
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

// One save, set up from scratch in its own folder.
struct Scenario {
    const char* what;
    bool texturesFolderThere;  // otherwise the save makes it
    bool overTheLoadedMesh;    // otherwise over an older chest02.nif
};

struct Outcome {
    Tree before;
    Tree after;
    std::string error;  // what the application error report would show
    std::vector<ScriptedSaveUi::Box> boxes;
};

Outcome RunSave(const Scenario& scenario, long failAt, int error, bool& fired, std::string& operation) {
    TempDir dir;
    const std::string gameData = dir.File("Game") + "\\Data Files";
    fs::create_directories(dir.Path() / "CD");
    if (scenario.texturesFolderThere) {
        fs::create_directories(dir.Path() / "Game" / "Data Files" / "Textures");
        WriteText(dir.Path() / "Game" / "Data Files" / "Textures" / "tx_p.dds", "the game's own");
    }
    WriteText(dir.Path() / "CD" / "tx_a.dds", "pixels of a");
    WriteText(dir.Path() / "CD" / "tx_b.dds", "pixels of b");
    WriteText(dir.Path() / "CD" / "tx_c.dds", "pixels of c");
    const MeshFixture mesh = MeshWithTextures({"tx_a.dds", "tx_b.dds", "tx_c.dds"});
    WriteBytes(dir.Path() / "loaded.nif", mesh.Bytes);
    if (!scenario.overTheLoadedMesh) WriteText(dir.Path() / "chest02.nif", "an older mesh");

    TMeshImage image;
    TTextureList list;
    LoadMeshImage(image, dir.File("loaded.nif"));
    BuildTextureEntries(list, FindTextureRecords(image));
    // Converted, copied, and one that is already there when the folder is.
    for (const auto& [index, name] : {std::pair{0, "tx_x.tga"}, std::pair{1, "tx_y.dds"},
                                      std::pair{2, scenario.texturesFolderThere ? "tx_p.dds" : "tx_z.dds"}}) {
        list.SetSelected(index);
        RenameTexture(list, name);
    }
    FakeCodec codec;
    ScriptedSaveUi ui;
    ui.answers.push_back(dir.File(scenario.overTheLoadedMesh ? "loaded.nif" : "chest02.nif"));
    TSaveWorkflow workflow(
        image, list,
        [&] {
            return TSearchPathInputs{gameData, true, dir.File("CD") + "\\"};
        },
        codec, SystemFileServices(), ui);

    Outcome outcome;
    outcome.before = ReadTree(dir.Path());
    FailNth(failAt, error);
    try {
        workflow.Button2Click(dir.File("loaded.nif"));
    } catch (const Error& failure) {
        outcome.error = failure.what();
    }
    fired = Fired();
    operation = FiredOperation();
    Disarm();
    outcome.after = ReadTree(dir.Path());
    outcome.boxes = ui.boxes;
    return outcome;
}

// Whether bytes are those of one of the original textures on the CD.
bool IsOriginal(const Tree& before, const std::vector<unsigned char>& bytes) {
    for (const auto& [name, content] : before) {
        if (name.rfind("CD/", 0) == 0 && content == bytes) return true;
    }
    return false;
}

bool IsScript(const std::string& name) {
    return name.size() > 4 && name.substr(name.size() - 4) == ".LOG";
}

TEST(SaveFaultTest, SaveFailingAtAnyStepLosesNothingAndTellsTheUser) {
    const Scenario scenarios[] = {
        {"textures folder made by the save, over an older mesh", false, false},
        {"textures folder there with one texture, over the loaded mesh", true, true},
    };
    long points = 0;
    for (const Scenario& scenario : scenarios) {
        bool fired = false;
        std::string operation;
        const Outcome clean = RunSave(scenario, 0, 0, fired, operation);
        ASSERT_TRUE(clean.error.empty()) << scenario.what << ": " << clean.error;
        ASSERT_TRUE(clean.boxes.empty()) << scenario.what;
        for (const int error : {EIO, ENOSPC}) {
            for (long n = 1;; ++n) {
                ASSERT_LT(n, 500) << scenario.what << ": the save never ran clean";
                const Outcome run = RunSave(scenario, n, error, fired, operation);
                SCOPED_TRACE(std::string(scenario.what) + ", failing call " + std::to_string(n) + " (" +
                             operation + "), errno " + std::to_string(error));
                const bool told = !run.error.empty() || !run.boxes.empty();
                bool sameAsClean = true;
                for (const auto& [name, bytes] : run.after) {
                    if (IsScript(name)) continue;
                    const auto old = run.before.find(name);
                    const auto made = clean.after.find(name);
                    const bool asBefore = old != run.before.end() && old->second == bytes;
                    const bool asClean = made != clean.after.end() && made->second == bytes;
                    // A conversion that failed falls back to a copy of the original, with a warning.
                    const bool copyOfAnOriginal =
                        told && old == run.before.end() && IsOriginal(run.before, bytes);
                    EXPECT_TRUE(asBefore || asClean || copyOfAnOriginal)
                        << name << " is neither as it was nor as a clean save makes it: "
                        << std::string(bytes.begin(), bytes.end()) << " / boxes " << run.boxes.size() << " / "
                        << run.error;
                    sameAsClean = sameAsClean && asClean;
                }
                for (const auto& [name, bytes] : run.before) {
                    EXPECT_TRUE(run.after.count(name)) << name << " was there before and is gone";
                }
                for (const auto& [name, bytes] : clean.after) {
                    if (!IsScript(name)) sameAsClean = sameAsClean && run.after.count(name) > 0;
                }
                if (!sameAsClean) {
                    EXPECT_TRUE(told) << "the user was not told";
                }
                if (!fired) {
                    EXPECT_TRUE(sameAsClean);
                    EXPECT_TRUE(run.error.empty()) << run.error;
                    points += n - 1;
                    break;
                }
            }
        }
    }
    std::cout << "save: " << points << " fault points exercised\n";
}

}  // namespace
}  // namespace velmora::test
