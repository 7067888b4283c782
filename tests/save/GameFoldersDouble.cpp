// The three game-folder operations that the save uses, for as long as the files
// layer is not built in this tree. Linked only when velmora_files is missing.
#include "files/GameFolders.h"

namespace velmora {

// The result ends in a backslash, so a file name can be appended to it as it is.
std::string GameTexturesDir(const std::string& gameDataDir) {
    return gameDataDir + "\\Textures\\";
}

std::string BuildTextureSearchPath(const std::string& gameDataDir, bool cdSwitch, const std::string& cdPath,
                                   const PathStyle& style) {
    // The game's own folder comes first and so wins over the CD. With the switch on and cdPath
    // "D:\", "G" gives "G\Textures\;D:\;D:\Data Files\Textures\".
    std::string path = GameTexturesDir(gameDataDir);
    if (cdSwitch)
        path += ";" + cdPath + ";" + WithTrailingSeparator(cdPath, style) + "Data Files\\Textures\\";
    return path;
}

std::string FindFileOnPath(const std::string& name, const std::string& folders, FileServices& files,
                           const PathStyle& style) {
    // The bare name is tried before the folders, so a full path or a file in the current folder is
    // returned unchanged.
    if (files.FileExists(name)) return name;
    std::size_t position = 0;
    while (position < folders.size()) {
        if (folders[position] == ';') {
            ++position;
            continue;
        }
        std::size_t end = position;
        while (end < folders.size() && folders[end] != ';') {
            const bool lead =
                style.isLeadByte != nullptr && style.isLeadByte(static_cast<unsigned char>(folders[end]));
            // A lead byte takes its trail byte along, so that byte is not tested as ";". At the
            // last byte the step stays one, which keeps end within the string.
            end += lead && end + 1 < folders.size() ? 2u : 1u;
        }
        const std::string folder = folders.substr(position, end - position);
        const std::string candidate =
            (EndsWithSeparatorOrColon(folder, style) ? folder : folder + "\\") + name;
        if (files.FileExists(candidate)) return candidate;
        position = end;
    }
    return {};
}

}  // namespace velmora
