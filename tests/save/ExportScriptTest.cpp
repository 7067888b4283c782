/*
 * Pins the text of the batch script that gathers a saved mesh and its textures into a separate
 * Data Files tree. The path functions that name the script and pick the folders below Textures and
 * Meshes are checked with tables, mostly under an explicit path style so that the host system does
 * not matter. The writer is checked through a fixture: a test opens the script for a mesh path in
 * a temporary folder, calls the line writers, closes it and then compares the .LOG file. Expected
 * text has CR LF line ends and paths in Windows form.
 */
#include <gtest/gtest.h>

#include "platform/Error.h"
#include "platform/NativePath.h"
#include "save/ExportScript.h"
#include "support/IoErrorCode.h"
#include "support/TempDir.h"

namespace velmora {
namespace {

using test::ReadText;
using test::TempDir;
using test::WriteText;

TEST(ExportScriptPathTest, ReplacesOnlyTheLastExtensionOfTheFileName) {
    struct Case {
        std::string saved;
        std::string script;
    };
    // A dot counts only behind the last separator or drive colon, so "D:\Mods.old\chest02" keeps
    // its folder name and gains ".LOG". A trailing dot is an empty extension and is replaced, not
    // doubled. A name that is all extension, such as ".nif", becomes ".LOG".
    const Case cases[] = {
        {"D:\\Mods\\chest02.nif", "D:\\Mods\\chest02.LOG"},
        {"D:\\Mods\\chest02.NIF", "D:\\Mods\\chest02.LOG"},
        {"D:\\Mods\\chest.new.nif", "D:\\Mods\\chest.new.LOG"},
        {"D:\\Mods\\chest02", "D:\\Mods\\chest02.LOG"},
        {"D:\\Mods.old\\chest02", "D:\\Mods.old\\chest02.LOG"},
        {"D:\\Mods\\chest02.", "D:\\Mods\\chest02.LOG"},
        {"D:\\Mods\\.nif", "D:\\Mods\\.LOG"},
        {"D:chest.log", "D:chest.LOG"},
        {"D:.nif", "D:.LOG"},
        {"chest", "chest.LOG"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExportScriptPath(c.saved, WindowsPathStyle()), c.script) << c.saved;
    }
}

TEST(ExportScriptPathTest, FollowsThePathStyle) {
    // "/" separates only in the POSIX style.
    EXPECT_EQ(ExportScriptPath("/home/me/mods.old/chest", PosixPathStyle()), "/home/me/mods.old/chest.LOG");
    // With "/" as an ordinary character the whole text is one file name, and its extension is
    // ".old/chest", which is replaced entirely.
    EXPECT_EQ(ExportScriptPath("mods.old/chest", WindowsPathStyle()), "mods.LOG");

    // Under code page 932 the second byte of 0x95 0x5C is no "\", so the dot
    // before it starts the extension.
    const PathStyle cp932{false, IsLeadByteCodePage932};
    EXPECT_EQ(ExportScriptPath("D:\\Mods\\chest.\x95\\", cp932), "D:\\Mods\\chest.LOG");
    // Without lead bytes the final 0x5C is a separator. The file name behind it is empty, so there
    // is no extension to replace and ".LOG" is added at the end.
    EXPECT_EQ(ExportScriptPath("D:\\Mods\\chest.\x95\\", WindowsPathStyle()), "D:\\Mods\\chest.\x95\\.LOG");
}

class ExportScriptTest : public ::testing::Test {
  protected:
    // No test here creates this mesh; Open needs its path only to derive the script's name.
    std::string Saved() const { return dir_.File("chest02.nif"); }
    std::string Script() const { return ReadText(dir_.Path() / "chest02.LOG"); }

    // Members are destroyed in reverse order, so the script object goes before the folder that
    // holds its file.
    TempDir dir_;
    TExportScript script_;
};

TEST_F(ExportScriptTest, WritesEveryLineFormByteForByte) {
    // The byte 0xE4 must reach the script unchanged; recoding it, for example to UTF-8, would name
    // a different file.
    const std::string opened = "D:\\My Mods\\k\xE4sten\\chest01.nif";
    const std::string source = "E:\\Data Files\\Textures\\tx_oak_lid.tga";
    const std::string dest = "D:\\Games\\Morrowind\\Data Files\\Textures\\tx_oak_top.dds";
    script_.Open(Saved());
    script_.WriteHeader(opened);
    script_.WriteTexturePresent(dest);
    script_.WriteTextureConverted(source, dest);
    script_.WriteTextureCopied(source, dest);
    script_.WriteTextureCopyFailed("tx_iron_band.dds", dest);
    script_.WriteModel(opened, Saved());
    script_.WriteMeshPlacement(Saved());
    script_.Close();

    // The header makes and enters "Data Files" before any COPY line, because the targets
    // "Textures" and "Meshes" are relative to it. A failed copy leaves a REM line and no COPY, as
    // there is no file to gather.
    EXPECT_EQ(Script(),
              "REM ----- New model from \"D:\\My Mods\\k\xE4sten\\chest01.nif\"\r\n"
              "REM This file can be used for extract modified model and textures to separate Data Files "
              "structure\r\n"
              "MKDIR \"Data Files\"\r\n"
              "CD \"Data Files\"\r\n"
              "MKDIR \"Textures\"\r\n"
              "MKDIR \"Meshes\"\r\n"
              "REM texture already exist, original not copied\r\n"
              "COPY /B \"D:\\Games\\Morrowind\\Data Files\\Textures\\tx_oak_top.dds\" Textures\r\n"
              "REM texture converted \"E:\\Data Files\\Textures\\tx_oak_lid.tga\" -) "
              "\"D:\\Games\\Morrowind\\Data Files\\Textures\\tx_oak_top.dds\"\r\n"
              "COPY /B \"D:\\Games\\Morrowind\\Data Files\\Textures\\tx_oak_top.dds\" Textures\r\n"
              "REM texture copied \"E:\\Data Files\\Textures\\tx_oak_lid.tga\" -) "
              "\"D:\\Games\\Morrowind\\Data Files\\Textures\\tx_oak_top.dds\"\r\n"
              "COPY /B \"D:\\Games\\Morrowind\\Data Files\\Textures\\tx_oak_top.dds\" Textures\r\n"
              "REM texture copy failed \"tx_iron_band.dds\" -) "
              "\"D:\\Games\\Morrowind\\Data Files\\Textures\\tx_oak_top.dds\" !\r\n"
              "REM modifyed model \"D:\\My Mods\\k\xE4sten\\chest01.nif\" -) \"" +
                  ToWindowsPath(Saved()) +
                  "\"\r\n"
                  "COPY /B \"" +
                  ToWindowsPath(Saved()) + "\" Meshes\r\n");
}

// The gathered tree must hold each texture where the game looks for it: a name
// with a folder is copied into that folder below Textures, not flat beside the rest.
TEST(TexturesSubfolderTest, IsTheFolderTheGameLooksIn) {
    // A leading "textures" is dropped in any letter case and with either separator. A "..", a
    // drive, a leading separator or a doubled one gives an empty folder, the same result as for a
    // plain file name.
    const struct {
        const char* name;
        const char* folder;
    } cases[] = {
        {"tx_oak.dds", ""},
        {"textures\\rf\\flin_cards.tga", "rf"},  // the prefix names Textures itself
        {"TEXTURES/rf/flin_cards.tga", "rf"},
        {"textures\\tx_oak.dds", ""},
        {"mymod\\wood/tx_oak.dds", "mymod\\wood"},
        {"..\\tx_oak.dds", ""},  // outside Textures: no folder the script can make
        {"mymod\\..\\tx_oak.dds", ""},
        {"\\tx_oak.dds", ""},
        {"C:\\tx_oak.dds", ""},
        {"mymod\\\\tx_oak.dds", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(TexturesSubfolder(c.name, WindowsPathStyle()), c.folder) << c.name;
    // The second byte of a double-byte character is no separator.
    const PathStyle cp932{false, IsLeadByteCodePage932};
    // The bytes are 0x95 0x5C 0x5C: the first 0x5C belongs to the character and only the second
    // separates, so the folder keeps one backslash at its end.
    EXPECT_EQ(TexturesSubfolder("mod\x95\\\\tx.dds", cp932), "mod\x95\\");
    // Here the only 0x5C is the character's second byte, so the name has no folder at all.
    EXPECT_EQ(TexturesSubfolder("\x95\\tx.dds", cp932), "");
}

TEST(MeshesSubfolderTest, IsTheFolderBelowTheGamesMeshes) {
    // The data folder and "Meshes" must match as whole components, ignoring case: "MeshesX" does
    // not count. An empty data folder matches nothing. Unlike in texture names, doubled separators
    // are collapsed, so "Meshes\\rf\\a" gives "rf\a".
    const struct {
        const char* mesh;
        const char* dataDir;
        const char* folder;
    } cases[] = {
        {"D:\\G\\Data Files\\Meshes\\rf\\x.nif", "D:\\G\\Data Files", "rf"},
        {"d:\\g\\data files\\MESHES\\rf\\a b\\x.nif", "D:\\G\\Data Files\\", "rf\\a b"},
        {"D:\\G\\Data Files\\Meshes\\x.nif", "D:\\G\\Data Files", ""},
        {"D:\\G\\Data Files\\MeshesX\\rf\\x.nif", "D:\\G\\Data Files", ""},
        {"D:\\G\\Data Files\\Textures\\rf\\x.nif", "D:\\G\\Data Files", ""},
        {"E:\\Mods\\Meshes\\rf\\x.nif", "D:\\G\\Data Files", ""},
        {"D:\\G\\Data Files\\Meshes\\rf\\x.nif", "", ""},
        // An install path registered with a trailing backslash, and separators
        // doubled in the mesh's path: the same folders to the file system.
        {"D:\\G\\Data Files\\Meshes\\rf\\x.nif", "D:\\G\\\\Data Files", "rf"},
        {"D:\\G\\\\Data Files\\Meshes\\\\rf\\\\a\\x.nif", "D:\\G\\Data Files", "rf\\a"},
        {"D:\\G\\Data Files\\\\Meshes\\x.nif", "D:\\G\\\\Data Files\\\\", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MeshesSubfolder(c.mesh, c.dataDir, WindowsPathStyle()), c.folder) << c.mesh;
    // A path from this system's file dialog and the game's folder as this system names it.
    TempDir dir;
    // The default path style is used here. None of these folders is created, so the answer must
    // come from the path text alone.
    const auto data = dir.Path() / "Data Files";
    EXPECT_EQ(MeshesSubfolder((data / "Meshes" / "rf" / "x.nif").string(), data.string()), "rf");
}

// The folder must be made before the COPY, and the target is now quoted, since a folder name may
// contain spaces.
TEST_F(ExportScriptTest, AMeshInAFolderIsCopiedIntoThatFolder) {
    script_.Open(Saved());
    script_.WriteMeshPlacement("D:\\G\\Data Files\\Meshes\\rf\\x.nif", "rf");
    script_.Close();
    EXPECT_EQ(Script(),
              "MKDIR \"Meshes\\rf\"\r\nCOPY /B \"D:\\G\\Data Files\\Meshes\\rf\\x.nif\" \"Meshes\\rf\"\r\n");
}

// "RF" differs from "rf" only in case, which is the same folder on Windows, so the second texture
// gets no MKDIR but keeps its own spelling in COPY. "rf\100%" is a new folder and gets one, with
// "%" doubled because a batch file reads "%%" as a plain percent sign.
TEST_F(ExportScriptTest, ATextureInAFolderIsCopiedIntoThatFolderMadeOnce) {
    const std::string dest = "D:\\G\\Data Files\\Textures\\rf\\";
    script_.Open(Saved());
    script_.WriteTextureCopied("a.tga", dest + "a.tga", "rf");
    script_.WriteTexturePresent(dest + "b.tga", "RF");
    script_.WriteTextureConverted("c.tga", dest + "100%.dds", "rf\\100%");
    script_.Close();
    EXPECT_EQ(Script(),
              "REM texture copied \"a.tga\" -) \"D:\\G\\Data Files\\Textures\\rf\\a.tga\"\r\n"
              "MKDIR \"Textures\\rf\"\r\n"
              "COPY /B \"D:\\G\\Data Files\\Textures\\rf\\a.tga\" \"Textures\\rf\"\r\n"
              "REM texture already exist, original not copied\r\n"
              "COPY /B \"D:\\G\\Data Files\\Textures\\rf\\b.tga\" \"Textures\\RF\"\r\n"
              "REM texture converted \"c.tga\" -) \"D:\\G\\Data Files\\Textures\\rf\\100%%.dds\"\r\n"
              "MKDIR \"Textures\\rf\\100%%\"\r\n"
              "COPY /B \"D:\\G\\Data Files\\Textures\\rf\\100%%.dds\" \"Textures\\rf\\100%%\"\r\n");
}

// With no game folder there is no copied file, so no COPY line may follow and the new name stands
// without a path.
TEST_F(ExportScriptTest, ATextureNotPlacedForWantOfTheGameFolderIsOneRemLine) {
    script_.Open(Saved());
    script_.WriteTextureNotPlaced("E:\\Data Files\\Textures\\tx_a.tga", "tx_b.dds");
    script_.Close();
    EXPECT_EQ(Script(),
              "REM texture not placed, game folder not found \"E:\\Data Files\\Textures\\tx_a.tga\" -) "
              "\"tx_b.dds\"\r\n");
}

TEST_F(ExportScriptTest, NoOpenedMeshGivesEmptyQuotes) {
    script_.Open(Saved());
    script_.WriteHeader("");
    script_.WriteModel("", "D:\\Mods\\chest02.nif");
    script_.Close();
    const std::string text = Script();
    EXPECT_EQ(text.substr(0, text.find("\r\n")), "REM ----- New model from \"\"");
    EXPECT_NE(text.find("\r\nREM modifyed model \"\" -) \"D:\\Mods\\chest02.nif\"\r\n"), std::string::npos);
}

TEST_F(ExportScriptTest, PathEndsAtItsFirstNulByte) {
    // A name cut off by the end of a mesh carries zero bytes behind its text.
    script_.Open(Saved());
    // The lengths are explicit because a string built from a plain literal would stop at the first
    // zero byte: 8 characters plus two zeros make 10, and 13 plus one make 14.
    script_.WriteTextureCopyFailed(std::string("tx_a.dds\0\0", 10), std::string("D:\\T\\tx_b.dds\0", 14));
    script_.Close();
    EXPECT_EQ(Script(), "REM texture copy failed \"tx_a.dds\" -) \"D:\\T\\tx_b.dds\" !\r\n");
}

TEST_F(ExportScriptTest, OpenEmptiesAnOldScript) {
    // The old text is longer than the new line, so if the file were overwritten without being
    // emptied, its tail would show.
    WriteText(dir_.Path() / "chest02.LOG", "an older and much longer script\r\n");
    script_.Open(Saved());
    script_.WriteMeshPlacement("m.nif");
    script_.Close();
    EXPECT_EQ(Script(), "COPY /B \"m.nif\" Meshes\r\n");
}

TEST_F(ExportScriptTest, DeniesOtherWritersWhileOpenButNotReaders) {
    script_.Open(Saved());
    script_.WriteHeader("a.nif");
    const std::string path = dir_.File("chest02.LOG");
    // A second writer could mix its own text into the script, so it must be refused for as long as
    // the script is open.
    EXPECT_EQ(test::IoErrorCodeOf([&] { File::CreateForWriting(path); }), kErrorSharingViolation);
    EXPECT_NO_THROW(File::OpenForReading(path));
    script_.Close();
    // Success here shows that Close really gives up the file.
    EXPECT_NO_THROW(File::CreateForWriting(path));
}

TEST_F(ExportScriptTest, OpenRaisesWhereTheScriptCannotBeCreated) {
    // The folder "missing" does not exist, and the error must reach the caller from Open itself,
    // before any line is written.
    EXPECT_EQ(test::IoErrorCodeOf([&] { script_.Open(dir_.File("missing\\chest02.nif")); }),
              kErrorPathNotFound);
}

// Names come from the mesh, and the script is run as a batch file: no byte of a
// name may end its line, leave its quotes or be expanded. A path that cannot be
// a Windows file name gets no COPY line; ordinary names keep their exact lines.
TEST_F(ExportScriptTest, NamesCannotChangeWhatTheScriptRuns) {
    const std::string textures = "D:\\G\\Data Files\\Textures\\";
    struct Case {
        const char* what;
        std::string name;
        std::string lines;  // what a texture copied from "src.dds" under that name writes
    };
    const Case cases[] = {
        {"ordinary", "tx_a&b (1)^!.dds",
         "REM texture copied \"src.dds\" -) \"D:\\G\\Data Files\\Textures\\tx_a&b (1)^!.dds\"\r\n"
         "COPY /B \"D:\\G\\Data Files\\Textures\\tx_a&b (1)^!.dds\" Textures\r\n"},
        {"percent", "%TEMP%x%1.dds",
         "REM texture copied \"src.dds\" -) \"D:\\G\\Data Files\\Textures\\%%TEMP%%x%%1.dds\"\r\n"
         "COPY /B \"D:\\G\\Data Files\\Textures\\%%TEMP%%x%%1.dds\" Textures\r\n"},
        {"quote", "a\" & del /q * & \".dds",
         "REM texture copied \"src.dds\" -) \"D:\\G\\Data Files\\Textures\\a? & del /q * & ?.dds\"\r\n"
         "REM left out, no Windows file name: \"D:\\G\\Data Files\\Textures\\a? & del /q * & ?.dds\"\r\n"},
        {"line breaks", "a\r\ndel x\nb.dds",
         "REM texture copied \"src.dds\" -) \"D:\\G\\Data Files\\Textures\\a??del x?b.dds\"\r\n"
         "REM left out, no Windows file name: \"D:\\G\\Data Files\\Textures\\a??del x?b.dds\"\r\n"},
        {"end of file", "a\x1A.dds",
         "REM texture copied \"src.dds\" -) \"D:\\G\\Data Files\\Textures\\a?.dds\"\r\n"
         "REM left out, no Windows file name: \"D:\\G\\Data Files\\Textures\\a?.dds\"\r\n"},
    };
    for (const Case& c : cases) {
        // One script object serves all cases: Open starts the file afresh, so the comparison sees
        // only the current case's lines.
        script_.Open(Saved());
        script_.WriteTextureCopied("src.dds", textures + c.name);
        script_.Close();
        // The label is printed instead of the name, which may hold line breaks.
        EXPECT_EQ(Script(), c.lines) << c.what;
    }
    // These characters cannot stand in a Windows file name. "*" and "?" would also act as
    // wildcards in COPY and could match other files.
    for (const char* name : {"a<b.dds", "a>b.dds", "a|b.dds", "a?b.dds", "a*.dds", "a:b.dds", "a\tb.dds"}) {
        script_.Open(Saved());
        script_.WriteTexturePresent(textures + name);
        script_.Close();
        // The REM lines never contain "COPY" in capitals, so finding it would mean a real command.
        EXPECT_EQ(Script().find("COPY"), std::string::npos) << name;
        EXPECT_NE(Script().find("\r\nREM left out, no Windows file name: \""), std::string::npos) << name;
    }
    // The mesh's own paths follow the same rules.
    script_.Open(Saved());
    // The opened mesh is only mentioned in a REM line, so its name is cleaned up but needs no
    // "left out" line; the placement below would need a COPY and so gets one.
    script_.WriteHeader("D:\\100%\\m\r\n.nif");
    script_.WriteMeshPlacement("D:\\a\"b.nif");
    script_.Close();
    EXPECT_EQ(Script().substr(0, Script().find("\r\n")), "REM ----- New model from \"D:\\100%%\\m??.nif\"");
    EXPECT_NE(Script().find("\r\nREM left out, no Windows file name: \"D:\\a?b.nif\"\r\n"),
              std::string::npos);
}

}  // namespace
}  // namespace velmora
