#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "SaveTestSupport.h"
#include "platform/Error.h"
#include "platform/NativePath.h"
#include "save/ExportScript.h"
#include "save/SaveWorkflow.h"
#include "support/TempDir.h"

namespace velmora::test {

namespace fs = std::filesystem;
using Box = ScriptedSaveUi::Box;
using Lines = std::vector<std::string>;

// Replaces every {Source} and {Dest} of the template lines, with the paths as the
// script writes them (on POSIX as Wine's programs name them).
inline Lines Expand(Lines lines, const std::string& source, const std::string& dest) {
    for (std::string& line : lines) {
        for (const auto& [key, value] :
             {std::pair{"{Source}", ToWindowsPath(source)}, std::pair{"{Dest}", ToWindowsPath(dest)}}) {
            for (auto at = line.find(key); at != std::string::npos; at = line.find(key, at + value.size())) {
                line.replace(at, std::string(key).size(), value);
            }
        }
    }
    return lines;
}

inline const Lines kPresent = {"REM texture already exist, original not copied",
                               "COPY /B \"{Dest}\" Textures"};
inline const Lines kConverted = {"REM texture converted \"{Source}\" -) \"{Dest}\"",
                                 "COPY /B \"{Dest}\" Textures"};
inline const Lines kCopied = {"REM texture copied \"{Source}\" -) \"{Dest}\"", "COPY /B \"{Dest}\" Textures"};
inline const Lines kCopyFailed = {"REM texture copy failed \"{Source}\" -) \"{Dest}\" !"};

class SaveWorkflowTest : public ::testing::Test {
  protected:
    // The game's folders and the CD (holding the original textures) live in the
    // test's folder; paths are composed with "\" as the program composes them.
    std::string GameDataDir() const { return dir_.File("Game") + "\\Data Files"; }
    std::string TexturesDir() const { return GameDataDir() + "\\Textures\\"; }
    fs::path TexturesFolder() const { return dir_.Path() / "Game" / "Data Files" / "Textures"; }
    std::string CdPath() const { return dir_.File("CD") + "\\"; }

    void SetUp() override {
        fs::create_directories(dir_.Path() / "CD");
        fs::create_directories(dir_.Path() / "Game" / "Data Files");
        inputs_ = {GameDataDir(), true, CdPath()};
    }

    void PutOriginal(const std::string& name, const std::string& content) {
        WriteText(dir_.Path() / "CD" / name, content);
    }

    void Load(const std::vector<std::string>& names) {
        mesh_ = MeshWithTextures(names);
        WriteBytes(dir_.Path() / "loaded.nif", mesh_.Bytes);
        opened_ = dir_.File("loaded.nif");
        LoadMeshImage(image_, opened_);
        BuildTextureEntries(list_, FindTextureRecords(image_));
    }

    void Rename(int index, const std::string& name) {
        list_.SetSelected(index);
        RenameTexture(list_, name);
    }

    // The loaded bytes with the given names patched in, record by record.
    std::vector<unsigned char> Patched(const std::vector<std::pair<int, std::string>>& names) const {
        std::vector<unsigned char> bytes = mesh_.Bytes;
        for (const auto& [index, name] : names) {
            std::copy(name.begin(), name.end(),
                      bytes.begin() + mesh_.Offsets[static_cast<std::size_t>(index)] + 36);
        }
        return bytes;
    }

    std::vector<unsigned char> ImageContent() const {
        return {image_.MeshBytes.begin(), image_.MeshBytes.begin() + image_.MeshLength};
    }

    // Saves to target (in the test's folder) and returns the script's lines.
    Lines Save(const std::string& target = "chest02.nif") {
        ui_.answers.push_back(dir_.File(target));
        report_ = workflow_.SaveAs(ui_, opened_);
        return ScriptLines(ReadText(ExportScriptPath(dir_.File(target))));
    }

    // Saves to target and returns the input/output error that ended the save.
    IoError SaveFailing(const std::string& target) {
        ui_.answers.push_back(dir_.File(target));
        try {
            workflow_.SaveAs(ui_, opened_);
        } catch (const IoError& error) {
            return error;
        }
        ADD_FAILURE() << "the save ended without an input/output error";
        return IoError(0);
    }

    // Saves one renamed entry, whose original is on the CD, to chest02.nif while
    // a read-only file stands in the way.
    IoError SaveBlockedBy(const std::string& readOnlyFile, const std::string& content) {
        Load({"tx_a.dds"});
        PutOriginal("tx_a.dds", "pixels");
        Rename(0, "tx_b.dds");
        WriteText(dir_.Path() / readOnlyFile, content);
        fs::permissions(dir_.Path() / readOnlyFile, fs::perms::all, fs::perm_options::remove);
        return SaveFailing("chest02.nif");
    }

    Lines Header() const {
        return {"REM ----- New model from \"" + ToWindowsPath(opened_) + "\"",
                "REM This file can be used for extract modified model and textures to separate Data Files "
                "structure",
                "MKDIR \"Data Files\"",
                "CD \"Data Files\"",
                "MKDIR \"Textures\"",
                "MKDIR \"Meshes\""};
    }

    // Header, the groups, the model line and the mesh placement line.
    Lines Complete(const std::vector<Lines>& groups, const std::string& target = "chest02.nif") const {
        Lines lines = Header();
        for (const Lines& group : groups) lines.insert(lines.end(), group.begin(), group.end());
        const std::string saved = ToWindowsPath(dir_.File(target));
        lines.push_back("REM modifyed model \"" + ToWindowsPath(opened_) + "\" -) \"" + saved + "\"");
        lines.push_back("COPY /B \"" + saved + "\" Meshes");
        return lines;
    }

    TempDir dir_;
    MeshFixture mesh_;
    std::string opened_;
    SearchPathInputs inputs_;
    TMeshImage image_;
    TextureList list_;
    FakeCodec codec_;
    ScriptedSaveUi ui_;
    std::optional<SaveReport> report_;  // of the last Save
    SaveWorkflow workflow_{image_, list_, [this] { return inputs_; }, codec_, SystemFileServices()};
};

}  // namespace velmora::test
