// A whole save as a modder on Linux makes it: the game installed in a Wine prefix
// whose registry names "D:\Games\Morrowind", the editor's CD on E:, and every
// path going through the real registry, drive mapping and file services.
#include <gtest/gtest.h>

#include <filesystem>

#include "SaveTestSupport.h"
#include "files/GameFolders.h"
#include "platform/FileServices.h"
#include "platform/Registry.h"
#include "save/SaveWorkflow.h"
#include "support/FakeWinePrefix.h"
#include "support/TempDir.h"

namespace velmora::test {
namespace {

namespace fs = std::filesystem;

// Each line gets CR LF, the last one too, so the blocks below can be joined with + and still match
// the script byte for byte. An empty list gives an empty string.
std::string Joined(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) text += std::string(line) + "\r\n";
    return text;
}

TEST(EndToEndSaveTest, SavesThroughTheGameRegistryAndWineDrives) {
    const FakeWinePrefix wine("de");
    wine.WriteGameKey("D:\\Games\\Morrowind");
    const fs::path dataFiles = wine.Drive('d') / "Games" / "Morrowind" / "Data Files";
    const fs::path cd = wine.Drive('e');
    fs::create_directories(dataFiles / "Meshes");
    fs::create_directories(dataFiles / "Textures");
    fs::create_directories(cd / "Data Files" / "Textures");

    // The oak original lies in the game's own Textures folder and the iron one only on the CD, so
    // the save must search both. tx_brass.dds has no file anywhere: it is not renamed, so the save
    // must not ask for it.
    WriteText(dataFiles / "Textures" / "tx_oak_lid.tga", "oak lid pixels");
    WriteText(cd / "Data Files" / "Textures" / "tx_iron_band.dds", "iron band pixels");
    const MeshFixture mesh = MeshWithTextures({"tx_oak_lid.tga", "tx_brass.dds", "tx_iron_band.dds"});
    WriteBytes(dataFiles / "Meshes" / "chest01.nif", mesh.Bytes);

    // The registry key holds only the install folder; the data folder comes back with "\Data
    // Files" added to it.
    const std::string gameDataDir = ReadGameDataDir(*OpenSystemRegistry());
    ASSERT_EQ(gameDataDir, "D:\\Games\\Morrowind\\Data Files");

    const std::string opened = "D:\\Games\\Morrowind\\Data Files\\Meshes\\chest01.nif";
    TMeshImage image;
    TextureList list;
    LoadMeshImage(image, opened);
    BuildTextureEntries(list, FindTextureRecords(image));
    ASSERT_EQ(list.Count(), 3u);
    // Renaming acts on the selected entry. Entry 0 goes from .tga to .dds and so needs a
    // conversion, while entry 2 stays .dds and is copied. Both new names are as long as the old
    // ones, 14 and 16 characters.
    list.SetSelected(0);
    RenameTexture(list, "tx_oak_top.dds");
    list.SetSelected(2);
    RenameTexture(list, "tx_iron_bnd2.dds");

    FakeCodec codec;
    ScriptedSaveUi ui;
    // One answer for each SaveAs call below. Both name the same target, so the second save meets
    // the results of the first.
    ui.answers = {"D:\\Games\\Morrowind\\Data Files\\Meshes\\chest02.nif",
                  "D:\\Games\\Morrowind\\Data Files\\Meshes\\chest02.nif"};
    SaveWorkflow workflow(
        image, list,
        [&] {
            // The CD is given as a bare drive root; the script lines below show the original found
            // under its "Data Files\Textures".
            return SearchPathInputs{gameDataDir, true, "E:\\"};
        },
        codec, SystemFileServices());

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

    // In the first save neither new name exists yet, so one texture is converted and the other
    // copied. The unrenamed brass texture gets no line.
    workflow.SaveAs(ui, opened);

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

    // Now both textures are in place, so neither original is read into a new file. The script is
    // written afresh: had it been appended to, the first save's lines would precede these.
    workflow.SaveAs(ui, opened);

    EXPECT_EQ(ReadText(dataFiles / "Meshes" / "chest02.LOG"),
              header +
                  Joined({
                      R"(REM texture already exist, original not copied)",
                      R"(COPY /B "D:\Games\Morrowind\Data Files\Textures\tx_oak_top.dds" Textures)",
                      R"(REM texture already exist, original not copied)",
                      R"(COPY /B "D:\Games\Morrowind\Data Files\Textures\tx_iron_bnd2.dds" Textures)",
                  }) +
                  modelLines);

    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(ui.dialogs, 2);
    // The "converted:" prefix comes from the fake codec and proves the oak texture went through
    // it; the iron texture lacks it because its bytes were copied.
    EXPECT_EQ(ReadText(dataFiles / "Textures" / "tx_oak_top.dds"), "converted:oak lid pixels");
    EXPECT_EQ(ReadText(dataFiles / "Textures" / "tx_iron_bnd2.dds"), "iron band pixels");
    std::vector<unsigned char> patched = mesh.Bytes;
    const std::string oak = "tx_oak_top.dds";
    const std::string iron = "tx_iron_bnd2.dds";
    // The expected mesh is the original with two names overwritten, each starting 36 bytes past
    // its record's offset. Equal name lengths mean no padding or shifting is needed, and comparing
    // the whole file shows that the brass record and all other bytes stay as they were.
    std::copy(oak.begin(), oak.end(), patched.begin() + mesh.Offsets[0] + 36);
    std::copy(iron.begin(), iron.end(), patched.begin() + mesh.Offsets[2] + 36);
    EXPECT_EQ(ReadBytes(dataFiles / "Meshes" / "chest02.nif"), patched);
    EXPECT_EQ(ReadBytes(dataFiles / "Meshes" / "chest01.nif"), mesh.Bytes);
    // The full listing also rules out leftovers: no temporary file, and no copy of the iron
    // texture under its old name.
    EXPECT_EQ(ListFiles(wine.Drive('d')),
              (std::vector<std::string>{"Games/Morrowind/Data Files/Meshes/chest01.nif",
                                        "Games/Morrowind/Data Files/Meshes/chest02.LOG",
                                        "Games/Morrowind/Data Files/Meshes/chest02.nif",
                                        "Games/Morrowind/Data Files/Textures/tx_iron_bnd2.dds",
                                        "Games/Morrowind/Data Files/Textures/tx_oak_lid.tga",
                                        "Games/Morrowind/Data Files/Textures/tx_oak_top.dds"}));
    EXPECT_EQ(ListFiles(cd), (std::vector<std::string>{"Data Files/Textures/tx_iron_band.dds"}));
}

}  // namespace
}  // namespace velmora::test
