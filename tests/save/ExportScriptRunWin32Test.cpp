// The export script run as the batch file it is meant to become, by the system's
// command interpreter: names from a mesh copy what they name and touch nothing
// outside the folder the script runs in.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "save/ExportScript.h"
#include "support/TempDir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

// Every file under the folder, by its path relative to the folder, with its content.
Files Snapshot(const fs::path& folder) {
    Files files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            files[entry.path().lexically_relative(folder).string()] = test::ReadText(entry);
    }
    return files;
}

// Runs the batch file in its folder; false when it could not start or did not end.
bool RunBatch(const fs::path& folder, const std::string& batch) {
    std::string command = "cmd.exe /c " + batch;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const std::string current = folder.string();
    if (!::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                          current.c_str(), &startup, &process)) {
        return false;
    }
    const DWORD waited = ::WaitForSingleObject(process.hProcess, 60000);
    if (waited != WAIT_OBJECT_0) ::TerminateProcess(process.hProcess, 1);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return waited == WAIT_OBJECT_0;
}

TEST(ExportScriptRunTest, NamesFromAMeshCopyWhatTheyNameAndNothingElse) {
    test::TempDir dir;
    const fs::path textures = dir.Path() / "Data Files" / "Textures";
    fs::create_directories(textures);
    fs::create_directories(dir.Path() / "run");
    test::WriteText(dir.Path() / "saved.nif", "mesh");
    const std::vector<std::string> ordinary = {"tx_a&b (1)^!.dds", "100%TEMP%x%1.dds", "tx oak;lid=2.dds"};
    for (const std::string& name : ordinary) test::WriteText(textures / name, name);
    // Names with a folder, as the mesh gives them, and that folder below Textures.
    const std::vector<std::pair<std::string, std::string>> nested = {
        {"textures\\rf\\flin.dds", "rf"}, {"rf\\deck.dds", "rf"}, {"my mod\\100%\\a&b.dds", "my mod\\100%"}};
    for (const auto& [name, folder] : nested) {
        const fs::path file = textures / folder / fs::path(name).filename();
        fs::create_directories(file.parent_path());
        test::WriteText(file, name);
    }
    const std::vector<std::string> hostile = {
        "x\" & echo pwned > \"..\\..\\quote.txt",     "x\" | echo pwned > \"..\\..\\pipe.txt",
        "x\r\necho pwned > ..\\..\\crlf.txt\r\nREM ", "x\necho pwned > ..\\..\\lf.txt",
        "x\x1A\r\necho pwned > ..\\..\\eof.txt",      "*.dds",
    };

    TExportScript script;
    script.Open(dir.File("saved.nif"));
    script.WriteHeader(dir.File("opened %PATH%.nif"));
    for (const std::string& name : ordinary) script.WriteTextureCopied(name, (textures / name).string());
    for (const std::string& name : hostile) script.WriteTextureCopied(name, textures.string() + "\\" + name);
    for (const auto& [name, folder] : nested) {
        ASSERT_EQ(TexturesSubfolder(name), folder);
        script.WriteTextureCopied(name, (textures / folder / fs::path(name).filename()).string(), folder);
    }
    script.WriteModel(dir.File("opened %PATH%.nif"), dir.File("saved.nif"));
    script.WriteMeshPlacement(dir.File("saved.nif"));
    script.Close();
    fs::copy_file(dir.Path() / "saved.LOG", dir.Path() / "run" / "export.bat");

    const Files before = Snapshot(dir.Path());
    ASSERT_TRUE(RunBatch(dir.Path() / "run", "export.bat"));
    Files after = Snapshot(dir.Path());
    Files gathered;
    for (auto entry = after.begin(); entry != after.end();) {
        const fs::path path(entry->first);
        if (path.begin() != path.end() && *path.begin() == "run" && std::next(path.begin()) != path.end() &&
            *std::next(path.begin()) == "Data Files") {
            gathered[path.lexically_relative(fs::path("run") / "Data Files").string()] = entry->second;
            entry = after.erase(entry);
        } else {
            ++entry;
        }
    }
    EXPECT_EQ(after, before);
    Files expected = {{(fs::path("Meshes") / "saved.nif").string(), "mesh"}};
    for (const std::string& name : ordinary) expected[(fs::path("Textures") / name).string()] = name;
    for (const auto& [name, folder] : nested)
        expected[(fs::path("Textures") / folder / fs::path(name).filename()).string()] = name;
    EXPECT_EQ(gathered, expected);
}

}  // namespace
}  // namespace velmora
