#include "files/GameFolders.h"

#include <algorithm>

#include "platform/Error.h"

namespace velmora {

namespace {

// Releases the registry key however the read ends.
class KeyCloser {
  public:
    explicit KeyCloser(Registry& registry) : registry_(registry) {}
    KeyCloser(const KeyCloser&) = delete;
    KeyCloser& operator=(const KeyCloser&) = delete;
    ~KeyCloser() { registry_.CloseKey(); }

  private:
    Registry& registry_;
};

// A string value of the current key up to its first NUL; empty text when there is
// no key, no value or no data. Environment references stay unexpanded.
std::string ReadString(Registry& registry, const std::string& name) {
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    if (!registry.QueryValue(name, type, size) || size == 0) return {};
    std::vector<std::uint8_t> data;
    if (!registry.ReadValue(name, data)) return {};
    if (type != kRegSz && type != kRegExpandSz) throw Error("Invalid data type for '" + name + "'");
    const auto end = std::find(data.begin(), data.end(), std::uint8_t{0});
    return std::string(data.begin(), end);
}

// A candidate that cannot be reached is simply not a file.
bool IsFile(FileServices& files, const std::string& path) {
    try {
        return files.FileExists(path);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

std::string ReadGameDataDir(Registry& registry) {
    KeyCloser closer(registry);
    // Whether the key opens is not asked: without it no value is found.
    (void)registry.OpenKeyReadOnly(RegistryRoot::LocalMachine, GameKey);
    return ReadString(registry, GameInstalledPathValue) + "\\Data Files";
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
    if (cdSwitch)
        path += ";" + cdPath + ";" + WithTrailingSeparator(cdPath, style) + "Data Files\\Textures\\";
    return path;
}

std::string FindFileOnPath(const std::string& name, const std::string& folders, FileServices& files,
                           const PathStyle& style) {
    if (IsFile(files, name)) return name;
    std::size_t position = 0;
    while (position < folders.size()) {
        if (folders[position] == ';') {
            ++position;
            continue;
        }
        // The entry ends at the next ";" that is a whole character.
        std::size_t end = position;
        while (end < folders.size() && folders[end] != ';') {
            const bool lead = style.isLeadByte != nullptr &&
                              style.isLeadByte(static_cast<unsigned char>(folders[end])) &&
                              end + 1 < folders.size();
            end += lead ? 2 : 1;
        }
        const std::string entry = folders.substr(position, end - position);
        const std::string candidate =
            EndsWithSeparatorOrColon(entry, style) ? entry + name : entry + "\\" + name;
        if (IsFile(files, candidate)) return candidate;
        position = end;
    }
    return {};
}

}  // namespace velmora
