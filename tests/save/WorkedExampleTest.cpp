// A whole save as a modder on Linux makes it: the game installed in a Wine prefix
// whose registry names "D:\Games\Morrowind", the editor's CD on E:, and every
// path going through the real registry, drive mapping and file services.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "SaveTestSupport.h"
#include "files/GameFolders.h"
#include "platform/FileServices.h"
#include "platform/Registry.h"
#include "save/SaveWorkflow.h"
#include "support/TempDir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::ReadText;
using test::TempDir;
using test::WriteText;

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
  public:
    // Keeps only the pointer to the name, so the name must outlive the object, as the string
    // literals below do. setenv copies the value, so a temporary string may be passed for it.
    ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
        // The old text is copied before setenv runs, because the pointer from getenv may no longer
        // hold it afterwards. A variable that was not set leaves old_ empty, which is not the same
        // as one set to empty text.
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    // Puts the old text back, or removes the variable again if it was not set before, so later
    // tests in the same process see the environment they would have seen without this one.
    ~ScopedEnvironment() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// Ends each line with CR LF, the last one too, so the results can be joined with + to form a whole
// script.
std::string Joined(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) text += std::string(line) + "\r\n";
    return text;
}

// Saves the same mesh twice under one new name. The first save has to create both renamed
// textures, the second finds them in place, and the two scripts differ only in their texture
// lines.
TEST(WorkedExampleTest, SavesThroughGameRegistryAndDriveMapping) {
    TempDir dir;
    const fs::path prefix = dir.Path() / "prefix";
    // This folder lies below "d", which the link named "d:" turns into drive D:, so it is the same
    // place as D:\Games\Morrowind\Data Files.
    const fs::path dataFiles = dir.Path() / "d" / "Games" / "Morrowind" / "Data Files";
    fs::create_directories(prefix / "dosdevices");
    fs::create_directories(dataFiles / "Meshes");
    fs::create_directories(dataFiles / "Textures");
    fs::create_directories(dir.Path() / "e" / "Data Files" / "Textures");
    fs::create_directory_symlink(dir.Path() / "d", prefix / "dosdevices" / "d:");
    fs::create_directory_symlink(dir.Path() / "e", prefix / "dosdevices" / "e:");
    // A 64-bit prefix, where a 32-bit installer writes under Wow6432Node.
    WriteText(prefix / "system.reg",
              "WINE REGISTRY Version 2\n"
              ";; All keys relative to \\\\Machine\n"
              "\n"
              "#arch=win64\n"
              "\n"
              "[Software\\\\Wow6432Node\\\\Bethesda Softworks\\\\Morrowind] 1700000000\n"
              "#time=1da2b3c4d5e6f70\n"
              "\"Installed Path\"=\"D:\\\\Games\\\\Morrowind\"\n");
    // Both variables are set before the registry is first opened. They are declared after dir and
    // so restored before the folder they point into is removed.
    ScopedEnvironment wine("WINEPREFIX", prefix.string());
    ScopedEnvironment config("XDG_CONFIG_HOME", (dir.Path() / "config").string());

    // The oak texture lies only in the game's folder and the iron one only on the CD, so each has
    // to come from a different place. The brass texture exists nowhere, which does no harm because
    // it is not renamed.
    WriteText(dataFiles / "Textures" / "tx_oak_lid.tga", "oak lid pixels");
    WriteText(dir.Path() / "e" / "Data Files" / "Textures" / "tx_iron_band.dds", "iron band pixels");
    const test::MeshFixture mesh =
        test::MeshWithTextures({"tx_oak_lid.tga", "tx_brass.dds", "tx_iron_band.dds"});
    test::WriteBytes(dataFiles / "Meshes" / "chest01.nif", mesh.Bytes);

    // The registry holds only D:\Games\Morrowind; the Data Files part is added by the reading.
    const std::string gameDataDir = ReadGameDataDir(*OpenSystemRegistry());
    ASSERT_EQ(gameDataDir, "D:\\Games\\Morrowind\\Data Files");

    const std::string opened = "D:\\Games\\Morrowind\\Data Files\\Meshes\\chest01.nif";
    TMeshImage image;
    TTextureList list;
    LoadMeshImage(image, opened);
    BuildTextureEntries(list, FindTextureRecords(image));
    ASSERT_EQ(list.Count(), 3u);
    // Entries 0 and 2 get new names and entry 1 keeps its own. Each new name is as long as the old
    // one, 14 characters for oak and 16 for iron, so nothing in the mesh has to move.
    list.SetSelected(0);
    RenameTexture(list, "tx_oak_top.dds");
    list.SetSelected(2);
    RenameTexture(list, "tx_iron_bnd2.dds");

    test::FakeCodec codec;
    test::ScriptedSaveUi ui;
    // One answer for each of the two saves. Both name chest02.nif, so the second save meets the
    // files that the first one left.
    ui.answers = {"D:\\Games\\Morrowind\\Data Files\\Meshes\\chest02.nif",
                  "D:\\Games\\Morrowind\\Data Files\\Meshes\\chest02.nif"};
    TSaveWorkflow workflow(
        image, list,
        [&] {
            // The game's folder comes first, then the CD switched on with its path, as the options
            // window would supply them.
            return TSearchPathInputs{gameDataDir, true, "E:\\"};
        },
        codec, SystemFileServices(), ui);

    // The lines every script of this save starts and ends with.
    const std::string header = Joined({
        R"(REM ----- New model from "D:\Games\Morrowind\Data Files\Meshes\chest01.nif")",
        R"(REM This file can be used for extract modified model and textures to separate Data Files structure)",
        R"(MKDIR "Data Files")",
        R"(CD "Data Files")",
        R"(MKDIR "Textures")",
        R"(MKDIR "Meshes")",
    });
    const std::string modelLines = Joined({
        R"(REM modifyed model "D:\Games\Morrowind\Data Files\Meshes\chest01.nif" -) "D:\Games\Morrowind\Data Files\Meshes\chest02.nif")",
        R"(COPY /B "D:\Games\Morrowind\Data Files\Meshes\chest02.nif" Meshes)",
    });

    // Oak goes from .tga to .dds and is converted, while iron stays .dds and is copied from E:.
    // Both results land in the game's Textures folder under the new names, and brass gets no line.
    workflow.Button2Click(opened);

    EXPECT_EQ(
        ReadText(dataFiles / "Meshes" / "chest02.LOG"),
        header +
            Joined({
                R"(REM texture converted "D:\Games\Morrowind\Data Files\Textures\tx_oak_lid.tga" -) "D:\Games\Morrowind\Data Files\Textures\tx_oak_top.dds")",
                R"(COPY /B "D:\Games\Morrowind\Data Files\Textures\tx_oak_top.dds" Textures)",
                R"(REM texture copied "E:\Data Files\Textures\tx_iron_band.dds" -) "D:\Games\Morrowind\Data Files\Textures\tx_iron_bnd2.dds")",
                R"(COPY /B "D:\Games\Morrowind\Data Files\Textures\tx_iron_bnd2.dds" Textures)",
            }) +
            modelLines);

    // Both targets exist by now, so neither texture is made again, but the COPY lines still appear
    // and the script stays complete.
    workflow.Button2Click(opened);

    EXPECT_EQ(ReadText(dataFiles / "Meshes" / "chest02.LOG"),
              header +
                  Joined({
                      R"(REM texture already exist, original not copied)",
                      R"(COPY /B "D:\Games\Morrowind\Data Files\Textures\tx_oak_top.dds" Textures)",
                      R"(REM texture already exist, original not copied)",
                      R"(COPY /B "D:\Games\Morrowind\Data Files\Textures\tx_iron_bnd2.dds" Textures)",
                  }) +
                  modelLines);

    // Neither save showed a message, and each asked for a file name once.
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(ui.dialogs, 2);
    // The codec marks its output with "converted:", so this prefix shows that oak passed through
    // it and its absence shows that iron did not.
    EXPECT_EQ(ReadText(dataFiles / "Textures" / "tx_oak_top.dds"), "converted:oak lid pixels");
    EXPECT_EQ(ReadText(dataFiles / "Textures" / "tx_iron_bnd2.dds"), "iron band pixels");
    // Builds the expected mesh by hand. A name starts 36 bytes after its record's offset, and
    // since the lengths are equal, writing over the characters is the whole change; record 1 is
    // left as it was.
    std::vector<unsigned char> patched = mesh.Bytes;
    const std::string oak = "tx_oak_top.dds";
    const std::string iron = "tx_iron_bnd2.dds";
    std::copy(oak.begin(), oak.end(), patched.begin() + mesh.Offsets[0] + 36);
    std::copy(iron.begin(), iron.end(), patched.begin() + mesh.Offsets[2] + 36);
    EXPECT_EQ(ReadBytes(dataFiles / "Meshes" / "chest02.nif"), patched);
    // The mesh that was opened must not change when it is saved under another name.
    EXPECT_EQ(ReadBytes(dataFiles / "Meshes" / "chest01.nif"), mesh.Bytes);
    // Compares the full listing, so a leftover temporary file or a texture in the wrong folder
    // would fail here. The order counts too.
    EXPECT_EQ(test::ListFiles(dir.Path() / "d"),
              (std::vector<std::string>{"Games/Morrowind/Data Files/Meshes/chest01.nif",
                                        "Games/Morrowind/Data Files/Meshes/chest02.LOG",
                                        "Games/Morrowind/Data Files/Meshes/chest02.nif",
                                        "Games/Morrowind/Data Files/Textures/tx_iron_bnd2.dds",
                                        "Games/Morrowind/Data Files/Textures/tx_oak_lid.tga",
                                        "Games/Morrowind/Data Files/Textures/tx_oak_top.dds"}));
    // The CD folder is only read from, so it still holds its single file.
    EXPECT_EQ(test::ListFiles(dir.Path() / "e"),
              (std::vector<std::string>{"Data Files/Textures/tx_iron_band.dds"}));
}

}  // namespace
}  // namespace velmora
