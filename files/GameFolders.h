#pragma once

#include <string>

#include "platform/FileServices.h"
#include "platform/PathRules.h"
#include "platform/Registry.h"

namespace velmora {

inline constexpr const char* kGameKey = "\\SOFTWARE\\Bethesda Softworks\\Morrowind";
inline constexpr const char* kGameInstalledPathValue = "Installed Path";

// The game's data folder: "Installed Path" of the game's machine-wide key followed
// by "\Data Files". Raises Error("Invalid data type for 'Installed Path'") for a
// value that is no string.
std::string ReadGameDataDir(Registry& registry);
// The "Installed Path" alone, empty when there is no game key or value; raises as
// ReadGameDataDir does.
std::string ReadGameInstallPath(Registry& registry);

// gameDataDir + "\Meshes"
std::string GameMeshesDir(const std::string& gameDataDir);
// gameDataDir + "\Textures\"
std::string GameTexturesDir(const std::string& gameDataDir);

// What the texture search path is composed of, as it stands when a preview or a
// save asks: the game's data folder and the options window's live CD switch and
// CD path (not the saved settings).
struct SearchPathInputs {
    std::string gameDataDir;
    bool cdSwitch = false;
    std::string cdPath;
};

// The ";"-separated folders in which textures are looked for.
std::string BuildTextureSearchPath(const std::string& gameDataDir, bool cdSwitch, const std::string& cdPath,
                                   const PathStyle& style = NativePathStyle());

// The first existing file among the name itself and the name in each folder of
// the list; empty text when there is none. Never raises.
std::string FindFileOnPath(const std::string& name, const std::string& folders, FileServices& files,
                           const PathStyle& style = NativePathStyle());

}  // namespace velmora
