#include "files/GameData.h"

#include <unordered_map>

#include "files/GameSettingsFiles.h"
#include "platform/Error.h"
#include "platform/File.h"
#include "platform/Folders.h"
#include "platform/NativePath.h"

namespace velmora {

namespace {

constexpr std::string_view kTexturesPrefix = "textures\\";
// Deeper than any texture tree; stops a folder link that leads back up.
constexpr int kMaxFolderDepth = 12;

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

void AddOnce(std::vector<std::string>& list, std::string name) {
    for (const std::string& present : list)
        if (present == name) return;
    list.push_back(std::move(name));
}

// The name with ".dds" for its extension, then the name itself.
void AddWithStandIn(std::vector<std::string>& list, const std::string& key) {
    const std::size_t dot = key.find_last_of('.');
    const std::size_t separator = key.find_last_of('\\');
    if (dot != std::string::npos && (separator == std::string::npos || dot > separator))
        AddOnce(list, key.substr(0, dot) + ".dds");
    AddOnce(list, key);
}

std::string Join(const std::string& folder, const std::string& name) {
    return WithTrailingSeparator(folder, NativePathStyle()) + name;
}

bool IsFile(const std::string& path) {
    const PathStamp stamp = StampOf(path);
    return stamp.exists && !stamp.isFolder;
}

// The whole of a small text file; empty text when it cannot be read.
std::string ReadTextFile(const std::string& path) {
    std::string text;
    try {
        File file = File::OpenForReading(path);
        char buffer[16 * 1024];
        while (const std::size_t got = file.Read(buffer, sizeof buffer)) text.append(buffer, got);
    } catch (const Error&) {
        return {};
    }
    return text;
}

}  // namespace

std::vector<std::string> TextureCandidates(std::string_view name) {
    std::string key = BsaKey(name);
    std::vector<std::string> candidates;
    if (key.empty()) return candidates;
    if (!StartsWith(key, kTexturesPrefix)) key.insert(0, kTexturesPrefix);
    AddWithStandIn(candidates, key);
    const std::size_t separator = key.find_last_of('\\');
    const std::string bare = std::string(kTexturesPrefix) + key.substr(separator + 1);
    if (bare.size() > kTexturesPrefix.size()) AddWithStandIn(candidates, bare);
    return candidates;
}

GameDataSources MorrowindSources(const std::string& installPath) {
    GameDataSources sources;
    const std::string dataFolder = installPath + "\\Data Files";
    sources.dataFolders.push_back(dataFolder);
    sources.archives.push_back(Join(dataFolder, "Morrowind.bsa"));
    for (const std::string& name : ParseIniArchives(ReadTextFile(Join(installPath, "Morrowind.ini"))))
        sources.archives.push_back(Join(dataFolder, name));
    return sources;
}

GameDataSources OpenMwSources(const std::string& configFile) {
    const OpenMwConfig config = ParseOpenMwConfig(ReadTextFile(configFile));
    GameDataSources sources;
    sources.dataFolders = config.dataFolders;
    for (const std::string& name : config.archives) {
        for (auto folder = config.dataFolders.rbegin(); folder != config.dataFolders.rend(); ++folder) {
            if (IsFile(Join(*folder, name))) {
                sources.archives.push_back(Join(*folder, name));
                break;
            }
        }
    }
    return sources;
}

GameDataSources InstalledGameSources(const std::string& installPath) {
    if (!installPath.empty()) return MorrowindSources(installPath);
    const std::string config = OpenMwConfigFile();
    return config.empty() ? GameDataSources{} : OpenMwSources(config);
}

GameDataSources ReadInstalledGameSources(Registry& registry) {
    std::string installPath;
    try {
        installPath = ReadGameInstallPath(registry);
    } catch (const Error&) {
        // Start-up has reported the broken value already.
    }
    return InstalledGameSources(installPath);
}

std::string ReadGameDataDirOrOpenMw(Registry& registry) {
    const std::string installPath = ReadGameInstallPath(registry);
    if (installPath.empty() && GameMayLackRegistryKey()) {
        std::string master = MasterDataFolder(OpenMwSources(OpenMwConfigFile()));
        if (!master.empty()) return master;
    }
    return installPath + "\\Data Files";
}

std::string MasterDataFolder(const GameDataSources& sources) {
    for (auto folder = sources.dataFolders.rbegin(); folder != sources.dataFolders.rend(); ++folder)
        if (IsFile(Join(*folder, "Morrowind.esm"))) return *folder;
    return {};
}

// The files under one data folder's Textures folder, by their names in compared form.
class GameDataView::LooseFolder {
  public:
    explicit LooseFolder(std::string folder) : folder_(std::move(folder)) {}

    void Refresh() {
        if (built_) {
            bool changed = false;
            for (const auto& [path, stamp] : folders_) changed = changed || StampOf(path) != stamp;
            if (!changed) return;
        }
        built_ = true;
        folders_.clear();
        files_.clear();
        folders_.emplace_back(folder_, StampOf(folder_));
        for (const FolderEntry& entry : ListFolder(folder_)) {
            if (entry.isFolder && BsaKey(entry.name) + "\\" == kTexturesPrefix)
                Walk(Join(folder_, entry.name), std::string(kTexturesPrefix), entry.name + "\\", 0);
        }
    }

    // The file's path, or empty text.
    std::string Find(const std::string& key) const {
        const auto found = files_.find(key);
        return found == files_.end() ? std::string() : Join(folder_, found->second);
    }

  private:
    void Walk(const std::string& path, const std::string& keyPrefix, const std::string& realPrefix,
              int depth) {
        folders_.emplace_back(path, StampOf(path));
        for (const FolderEntry& entry : ListFolder(path)) {
            const std::string key = keyPrefix + BsaKey(entry.name);
            const std::string real = realPrefix + entry.name;
            if (entry.isFolder) {
                if (depth < kMaxFolderDepth) Walk(Join(path, entry.name), key + "\\", real + "\\", depth + 1);
                continue;
            }
            // Names that differ only in case (possible outside Windows): the
            // smallest wins, as the file services choose.
            auto [slot, added] = files_.emplace(key, real);
            if (!added && real < slot->second) slot->second = real;
        }
    }

    std::string folder_;
    bool built_ = false;
    std::vector<std::pair<std::string, PathStamp>> folders_;
    std::unordered_map<std::string, std::string> files_;
};

GameDataView::GameDataView(GameDataSources sources) : sources_(std::move(sources)) {
    for (const std::string& folder : sources_.dataFolders)
        folders_.push_back(std::make_unique<LooseFolder>(folder));
    for (const std::string& archive : sources_.archives)
        archives_.push_back(std::make_unique<BsaArchive>(archive));
}

GameDataView::~GameDataView() = default;

std::vector<std::string> GameDataView::Refresh() {
    std::vector<std::string> messages;
    for (auto& folder : folders_) folder->Refresh();
    for (auto& archive : archives_) {
        std::string problem;
        if (!archive->Refresh(problem) && !problem.empty())
            messages.push_back("The archive " + DisplayPath(archive->Path()) + " is damaged (" + problem +
                               "); its textures are left out.");
    }
    return messages;
}

TextureLocation GameDataView::Find(std::string_view name) const {
    for (const std::string& candidate : TextureCandidates(name)) {
        for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder) {
            std::string path = (*folder)->Find(candidate);
            if (!path.empty()) return {TextureLocation::Kind::File, std::move(path), {}};
        }
        for (auto archive = archives_.rbegin(); archive != archives_.rend(); ++archive) {
            if (auto entry = (*archive)->Find(candidate))
                return {TextureLocation::Kind::Archive, (*archive)->Path(), std::move(entry->name)};
        }
    }
    return {};
}

std::vector<unsigned char> GameDataView::ReadEntry(const TextureLocation& location) const {
    for (const auto& archive : archives_) {
        if (archive->Path() != location.path) continue;
        if (const auto entry = archive->Find(location.entry)) return archive->Read(*entry);
    }
    throw Error("The archive " + location.path + " no longer holds " + location.entry);
}

namespace {

void AddOnceIgnoringCase(std::vector<std::string>& list, std::string name) {
    for (const std::string& present : list)
        if (BsaKey(present) == BsaKey(name)) return;
    list.push_back(std::move(name));
}

// The name with ".dds" for its extension, then the name itself.
void AddCaseKeptWithStandIn(std::vector<std::string>& list, const std::string& path) {
    const std::size_t dot = path.find_last_of('.');
    const std::size_t separator = path.find_last_of('\\');
    if (dot != std::string::npos && (separator == std::string::npos || dot > separator))
        AddOnceIgnoringCase(list, path.substr(0, dot) + ".dds");
    AddOnceIgnoringCase(list, path);
}

// The files the game tries for a texture below a data folder, in the order of
// TextureCandidates, with the name's own letter case and "Textures" as the
// folder: a disk names its files so, and a Windows program reads them so.
std::vector<std::string> CaseKeptCandidates(const std::string& name) {
    std::size_t start = 0;
    while (start < name.size() && (name[start] == '\\' || name[start] == '/')) ++start;
    std::string rest = name.substr(start);
    for (char& c : rest)
        if (c == '/') c = '\\';
    std::vector<std::string> candidates;
    if (rest.empty()) return candidates;
    if (BsaKey(std::string_view(rest).substr(0, kTexturesPrefix.size())) == kTexturesPrefix)
        rest.erase(0, kTexturesPrefix.size());
    AddCaseKeptWithStandIn(candidates, "Textures\\" + rest);
    const std::size_t separator = rest.find_last_of('\\');
    const std::string bare = separator == std::string::npos ? rest : rest.substr(separator + 1);
    if (!bare.empty()) AddCaseKeptWithStandIn(candidates, "Textures\\" + bare);
    return candidates;
}

// The CD's Data Files is the game's data as it comes on the CD: read by the game's rules.
std::string FindOnCdByGameRules(const std::string& name, const std::string& cdPath, FileServices& files,
                                const PathStyle& style) {
    const std::string dataFiles = WithTrailingSeparator(cdPath, style) + "Data Files\\";
    for (const std::string& candidate : CaseKeptCandidates(name)) {
        const std::string path = dataFiles + candidate;
        try {
            if (files.FileExists(path)) return path;
        } catch (const std::exception&) {
            // A candidate that cannot be reached is simply not a file.
        }
    }
    return {};
}

}  // namespace

TextureLocation LocateTexture(const std::string& name, const SearchPathInputs& search, FileServices& files,
                              const GameDataView* view, const PathStyle& style) {
    if (view != nullptr) {
        TextureLocation loaded = view->Find(name);
        if (loaded.kind != TextureLocation::Kind::Nowhere) return loaded;
    }
    if (search.cdSwitch) {
        std::string onCd = FindOnCdByGameRules(name, search.cdPath, files, style);
        if (!onCd.empty()) return {TextureLocation::Kind::File, std::move(onCd), {}};
    }
    const std::string folders =
        BuildTextureSearchPath(search.gameDataDir, search.cdSwitch, search.cdPath, style);
    std::string found = FindFileOnPath(name, folders, files, style);
    if (!found.empty()) return {TextureLocation::Kind::File, std::move(found), {}};
    return {};
}

std::string LocationText(const TextureLocation& location) {
    switch (location.kind) {
        case TextureLocation::Kind::File:
            return location.path;
        case TextureLocation::Kind::Archive:
            return location.path + "\\" + location.entry;
        case TextureLocation::Kind::Nowhere:
            break;
    }
    return {};
}

}  // namespace velmora
