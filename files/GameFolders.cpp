/*
 * Finds the game's folders from the install path in the registry and looks a file up along a list
 * of folders. BuildTextureSearchPath writes the ";"-separated list that FindFileOnPath can split
 * again, so both should be given the same PathStyle.
 */
#include "files/GameFolders.h"

#include <algorithm>

#include "platform/Error.h"

namespace velmora {

namespace {

// A candidate that cannot be reached is simply not a file.
bool IsFile(FileServices& files, const std::string& path) {
    try {
        return files.FileExists(path);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

std::string ReadGameInstallPath(Registry& registry) {
    KeyCloser closer(registry);
    // Whether the key opens is not asked: without it no value is found.
    (void)registry.OpenKeyReadOnly(RegistryRoot::LocalMachine, kGameKey);
    const StringValue installed = ReadStringValue(registry, kGameInstalledPathValue);
    // Only a value of the wrong type raises; a missing one passes through as empty text.
    if (installed.status == StringValueStatus::WrongType) {
        throw Error("Invalid data type for '" + std::string(kGameInstalledPathValue) + "'");
    }
    return installed.text;
}

std::string ReadGameDataDir(Registry& registry) {
    // With no install path this gives "\Data Files", not empty text, so an empty result cannot be
    // used as the sign of a missing game.
    return ReadGameInstallPath(registry) + "\\Data Files";
}

std::string GameMeshesDir(const std::string& gameDataDir) {
    return gameDataDir + "\\Meshes";
}

std::string GameTexturesDir(const std::string& gameDataDir) {
    return gameDataDir + "\\Textures\\";
}

std::string BuildTextureSearchPath(const std::string& gameDataDir, bool cdSwitch, const std::string& cdPath,
                                   const PathStyle& style) {
    std::string path = GameTexturesDir(gameDataDir);
    // With data folder "C:\G\Data Files" and CD path "D:\" the list is "C:\G\Data
    // Files\Textures\;D:\;D:\Data Files\Textures\".
    if (cdSwitch)
        path += ";" + cdPath + ";" + WithTrailingSeparator(cdPath, style) + "Data Files\\Textures\\";
    return path;
}

std::string FindFileOnPath(const std::string& name, const std::string& folders, FileServices& files,
                           const PathStyle& style) {
    // The name as given comes first, so a full path is found without any folder.
    if (IsFile(files, name)) return name;
    for (const std::string& entry : SplitPathList(folders, style)) {
        const std::string candidate =
            EndsWithSeparatorOrColon(entry, style) ? entry + name : entry + "\\" + name;
        if (IsFile(files, candidate)) return candidate;
    }
    return {};
}

}  // namespace velmora
