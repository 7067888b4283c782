#include "files/GameFolders.h"

namespace velmora {

std::string GameMeshesDir(const std::string& gameDataDir) {
    return gameDataDir + "\\Meshes";
}

std::string GameTexturesDir(const std::string& gameDataDir) {
    return gameDataDir + "\\Textures\\";
}

std::string BuildTextureSearchPath(const std::string& gameDataDir, bool cdSwitch, const std::string& cdPath,
                                   const PathStyle& style) {
    std::string folders = GameTexturesDir(gameDataDir);
    if (cdSwitch)
        folders += ";" + cdPath + ";" + WithTrailingSeparator(cdPath, style) + "Data Files\\Textures\\";
    return folders;
}

namespace {

// End of the list entry that starts at `start`: the next ";" that is a whole
// character (never the second byte of a double-byte character), or the end.
std::size_t EntryEnd(const std::string& folders, std::size_t start, const PathStyle& style) {
    std::size_t i = start;
    while (i < folders.size() && folders[i] != ';') {
        const bool lead = style.isLeadByte != nullptr &&
                          style.isLeadByte(static_cast<unsigned char>(folders[i])) && i + 1 < folders.size();
        i += lead ? 2 : 1;
    }
    return i;
}

}  // namespace

std::string FindFileOnPath(const std::string& name, const std::string& folders, FileServices& files,
                           const PathStyle& style) {
    if (name.empty()) return {};
    if (files.FileExists(name)) return name;
    for (std::size_t pos = 0; pos < folders.size();) {
        if (folders[pos] == ';') {
            ++pos;
            continue;
        }
        const std::size_t end = EntryEnd(folders, pos, style);
        std::string candidate = folders.substr(pos, end - pos);
        if (!EndsWithSeparatorOrColon(candidate, style)) candidate += "\\";
        candidate += name;
        if (files.FileExists(candidate)) return candidate;
        pos = end;
    }
    return {};
}

}  // namespace velmora
