#include "files/GameData.h"

#include <optional>
#include <unordered_map>

#include "files/GameSettingsFiles.h"
#include "files/ImageWorkerProtocol.h"
#include "files/OpenMwConfig.h"
#include "platform/Error.h"
#include "platform/File.h"
#include "platform/Folders.h"
#include "platform/NativePath.h"

namespace velmora {

namespace {

constexpr std::string_view kTexturesPrefix = "textures\\";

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

// Settings files' problems name them as the user sees paths.
std::string SettingsFileProblem(const std::string& path, const std::string& why) {
    return "The settings file " + DisplayPath(path) + " " + why + "; its settings are left out.";
}

}  // namespace

std::string ReadGameSettingsFile(const std::string& path, std::vector<std::string>& problems) {
    try {
        const PathStamp stamp = StampOf(path);
        if (!stamp.exists) return {};
        File file;
        if (!stamp.isFolder) file = File::OpenForReading(path);
        if (!file.IsOpen() || !file.IsRegular()) {
            problems.push_back(SettingsFileProblem(path, "is no regular file"));
            return {};
        }
        // Read up to one byte past the limit: a file that grows meanwhile is
        // refused too, and nothing larger is ever held.
        std::string text;
        char buffer[16 * 1024];
        while (const std::size_t got = file.Read(buffer, sizeof buffer)) {
            if (static_cast<std::int64_t>(text.size() + got) > kMaxGameSettingsFileSize) {
                problems.push_back(SettingsFileProblem(path, "is larger than 1 MiB"));
                return {};
            }
            text.append(buffer, got);
        }
        return text;
    } catch (const std::exception&) {
        // Missing or unreadable: no settings from it, as before the file existed.
        return {};
    }
}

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
    for (const std::string& name :
         ParseIniArchives(ReadGameSettingsFile(Join(installPath, "Morrowind.ini"), sources.problems)))
        sources.archives.push_back(Join(dataFolder, name));
    return sources;
}

namespace {

// Bytes that every system takes as they stand in a file name: ASCII letters,
// digits and the usual punctuation. Windows also folds other letters' case and
// drops a name's trailing dots and spaces, which a listing does not tell.
bool PlainName(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.back() == '.' || name.back() == ' ') return false;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7f || c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' ||
            c == '"' || c == '<' || c == '>' || c == '|')
            return false;
    }
    return true;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string MasterDataFolderIn(const GameDataSources& sources, DataFolderFiles& files) {
    for (auto folder = sources.dataFolders.rbegin(); folder != sources.dataFolders.rend(); ++folder)
        if (files.HoldsFile(*folder, "Morrowind.esm")) return *folder;
    return {};
}

GameDataSources OpenMwSourcesIn(const OpenMwFolders& install, DataFolderFiles& files) {
    GameDataSources sources;
    // OpenMW finds archive entries by their names, whatever hashes they are stored with.
    sources.lookup = BsaLookup::ByName;
    const OpenMwChain chain = ReadOpenMwChain(install, [&sources](const std::string& path) {
        return ReadGameSettingsFile(path, sources.problems);
    });
    sources.dataFolders = chain.dataFolders;
    sources.placesLooked = chain.placesLooked;
    for (const std::string& name : chain.archives) {
        for (auto folder = chain.dataFolders.rbegin(); folder != chain.dataFolders.rend(); ++folder) {
            if (files.HoldsFile(*folder, name)) {
                sources.archives.push_back(Join(*folder, name));
                break;
            }
        }
    }
    return sources;
}

}  // namespace

bool DataFolderFiles::HoldsFile(const std::string& folder, const std::string& name) {
    if (!PlainName(name)) return IsFile(Join(folder, name));
    auto [at, added] = listings_->try_emplace(folder);
    if (added) at->second = ListFolderWithStamp(folder);
    const FolderListing& listing = at->second;
    // Nothing there, or a file: nothing below it.
    if (!listing.stamp.exists || !listing.stamp.isFolder) return false;
    // Empty, or a folder that may be entered but not read: asked by name.
    if (listing.entries.empty()) return IsFile(Join(folder, name));
    const FolderEntry* match = nullptr;
    for (const FolderEntry& entry : listing.entries) {
        if (entry.name == name) {
            match = &entry;
            break;
        }
        if (EqualIgnoringAsciiCase(entry.name, name) && (match == nullptr || entry.name < match->name))
            match = &entry;
    }
    if (match == nullptr) return false;
    // A link is what it leads to, and a link that leads nowhere is no file.
    if (match->isLink) return IsFile(Join(folder, match->name));
    return !match->isFolder;
}

GameDataSources OpenMwSources(const OpenMwFolders& install) {
    DataFolderFiles files;
    return OpenMwSourcesIn(install, files);
}

GameDataSources OpenMwInstallSources(const std::vector<OpenMwFolders>& installs) {
    std::vector<std::string> looked;
    std::vector<std::string> problems;
    std::optional<GameDataSources> withMaster;
    std::optional<GameDataSources> withData;
    // Installs often share data folders: each is listed once.
    DataFolderFiles files;
    for (const OpenMwFolders& install : installs) {
        GameDataSources sources = OpenMwSourcesIn(install, files);
        looked.insert(looked.end(), sources.placesLooked.begin(), sources.placesLooked.end());
        problems.insert(problems.end(), sources.problems.begin(), sources.problems.end());
        if (!withMaster && !MasterDataFolderIn(sources, files).empty())
            withMaster = std::move(sources);
        else if (!withData && !sources.dataFolders.empty())
            withData = std::move(sources);
    }
    GameDataSources chosen = withMaster ? std::move(*withMaster)
                             : withData ? std::move(*withData)
                                        : GameDataSources{};
    chosen.placesLooked = std::move(looked);
    chosen.listings = files.Listings();
    // A settings file left out is told whichever install is taken.
    chosen.problems = std::move(problems);
    return chosen;
}

GameDataSources InstalledGameSources(const std::string& installPath) {
    std::string registry = std::string("the registry key HKEY_LOCAL_MACHINE") + kGameKey;
    if (const std::string file = MachineRegistryFile(); !file.empty()) registry += " in " + DisplayPath(file);
    GameDataSources sources;
    if (!installPath.empty()) {
        sources = MorrowindSources(installPath);
        sources.placesLooked = {std::move(registry), sources.dataFolders.front()};
        return sources;
    }
    sources = OpenMwInstallSources(OpenMwInstallFolders());
    sources.placesLooked.insert(sources.placesLooked.begin(), std::move(registry));
    return sources;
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
        std::string master = MasterDataFolder(OpenMwInstallSources(OpenMwInstallFolders()));
        if (!master.empty()) return master;
    }
    return installPath + "\\Data Files";
}

bool GameFound(const GameDataSources& sources) {
    for (const std::string& folder : sources.dataFolders) {
        if (IsFile(Join(folder, "Morrowind.esm")) || StampOf(Join(folder, "Textures")).isFolder) return true;
    }
    for (const std::string& archive : sources.archives)
        if (IsFile(archive)) return true;
    return false;
}

std::string NoGameFoundText(const GameDataSources& sources) {
    if (GameFound(sources)) return {};
    return "No game found: no data folder with Morrowind.esm or textures";
}

std::string PlacesLookedText(const GameDataSources& sources) {
    std::string text = "Looked at: ";
    for (std::size_t i = 0; i < sources.placesLooked.size(); ++i) {
        if (i > 0) text += "; ";
        text += DisplayPath(sources.placesLooked[i]);
    }
    return text + ".";
}

std::string MasterDataFolder(const GameDataSources& sources) {
    DataFolderFiles files;
    return MasterDataFolderIn(sources, files);
}

// The files under one data folder's Textures folder: each one's path below the
// data folder as the disk spells it, found by its name in compared form (its key).
// A key is the path folded as BsaKey folds a name; only where it is not (a name
// that starts with a separator, which BsaKey drops) is the key kept as well.
class GameDataView::LooseFolder {
  public:
    explicit LooseFolder(std::string folder) : folder_(std::move(folder)) {}

    // earlier: the folder's listing as read while the sources were found, if it was.
    // Reads the files again where any folder of them has changed since the last
    // time; true when it did.
    bool Refresh(const FolderListing* earlier) {
        if (built_) {
            bool changed = false;
            for (const auto& [path, stamp] : folders_) changed = changed || StampOf(path) != stamp;
            if (!changed) return false;
        }
        built_ = true;
        folders_.clear();
        files_.clear();
        names_.clear();
        FolderListing top = earlier != nullptr && StampOf(folder_) == earlier->stamp
                                ? *earlier
                                : ListFolderWithStamp(folder_);
        folders_.emplace_back(folder_, top.stamp);
        for (const FolderEntry& entry : top.entries) {
            // The Textures folder may itself be a link; below it no folder link is
            // followed, so that a link leading back up cannot make the walk endless.
            if (entry.isFolder && BsaKey(entry.name) + "\\" == kTexturesPrefix)
                Walk(Join(folder_, entry.name), std::string(kTexturesPrefix), entry.name + "\\");
        }
        return true;
    }

    const std::string& Path() const { return folder_; }
    std::size_t Count() const { return files_.size(); }
    std::uint32_t HashAt(std::size_t i) const { return files_[i].hash; }
    std::string_view RealAt(std::size_t i) const {
        return {names_.data() + files_[i].at, files_[i].realLength};
    }
    bool KeyEquals(std::size_t i, std::string_view key) const {
        const File& file = files_[i];
        if (file.keyLength != kFoldedPath)
            return std::string_view(names_.data() + file.at + file.realLength, file.keyLength) == key;
        if (key.size() != file.realLength) return false;
        const char* real = names_.data() + file.at;
        for (std::size_t k = 0; k < key.size(); ++k)
            if (KeyChar(real[k]) != key[k]) return false;
        return true;
    }

    // The file's key, into key.
    void KeyOf(std::size_t i, std::string& key) const {
        const File& file = files_[i];
        if (file.keyLength != kFoldedPath) {
            key.assign(names_.data() + file.at + file.realLength, file.keyLength);
            return;
        }
        key.assign(names_.data() + file.at, file.realLength);
        for (char& c : key) c = KeyChar(c);
    }

    static std::uint32_t HashOf(std::string_view key) {
        return static_cast<std::uint32_t>(std::hash<std::string_view>()(key));
    }

  private:
    struct Pending {
        std::string path;
        std::string keyPrefix;
        std::string realPrefix;
    };
    // keyLength kFoldedPath: the key is the path folded.
    static constexpr std::uint16_t kFoldedPath = 0xffff;
    struct File {
        std::uint32_t at;  // the path's start in names_; a kept key follows it
        std::uint16_t realLength;
        std::uint16_t keyLength;
        std::uint32_t hash;
    };

    // Every file below the folder, each folder listed once: time in proportion to
    // the entries, whatever the tree's depth.
    void Walk(const std::string& top, const std::string& keyPrefix, const std::string& realPrefix) {
        std::vector<Pending> pending{{top, keyPrefix, realPrefix}};
        std::string key;
        while (!pending.empty()) {
            const Pending folder = std::move(pending.back());
            pending.pop_back();
            const PathStamp stamp =
                VisitFolderWithStamp(folder.path, [&](std::string_view name, bool isFolder, bool isLink) {
                    // The key as BsaKey gives it, after the folder's key.
                    key.assign(folder.keyPrefix);
                    std::size_t start = 0;
                    while (start < name.size() && (name[start] == '\\' || name[start] == '/')) ++start;
                    for (std::size_t i = start; i < name.size(); ++i) key += KeyChar(name[i]);
                    if (isFolder) {
                        if (!isLink) {
                            std::string path = Join(folder.path, std::string(name));
                            pending.push_back(
                                {std::move(path), key + "\\", folder.realPrefix + std::string(name) + "\\"});
                        }
                        return;
                    }
                    const std::size_t realLength = folder.realPrefix.size() + name.size();
                    // Paths longer than any system allows are left out rather than cut.
                    if (realLength >= kFoldedPath || key.size() >= kFoldedPath) return;
                    File file{static_cast<std::uint32_t>(names_.size()),
                              static_cast<std::uint16_t>(realLength), kFoldedPath, HashOf(key)};
                    names_ += folder.realPrefix;
                    names_ += name;
                    files_.push_back(file);
                    if (!KeyEquals(files_.size() - 1, key)) {
                        files_.back().keyLength = static_cast<std::uint16_t>(key.size());
                        names_ += key;
                    }
                });
            folders_.emplace_back(folder.path, stamp);
        }
    }

    static char KeyChar(char c) {
        if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
        return c == '/' ? '\\' : c;
    }

    std::string folder_;
    bool built_ = false;
    std::vector<std::pair<std::string, PathStamp>> folders_;
    std::string names_;
    std::vector<File> files_;
};

// Every loose file of every data folder by its key, in one table built once per
// change: the file that the game loads for a key, from the last data folder that
// holds it (and of names there that differ only in case, the smallest, as the file
// services choose). A slot holds a file's number among all folders' files, + 1.
class GameDataView::LooseIndex {
  public:
    void Build(const std::vector<std::unique_ptr<LooseFolder>>& folders) {
        starts_.clear();
        std::size_t count = 0;
        for (const auto& folder : folders) {
            starts_.push_back(static_cast<std::uint32_t>(count));
            count += folder->Count();
        }
        std::size_t size = 16;
        while (size < count * 2) size *= 2;
        slots_.assign(size, 0);
        mask_ = size - 1;
        std::string key;
        for (std::uint32_t f = 0; f < static_cast<std::uint32_t>(folders.size()); ++f) {
            const LooseFolder& folder = *folders[f];
            for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(folder.Count()); ++i) {
                folder.KeyOf(i, key);
                std::uint32_t& slot = slots_[Probe(folders, key, folder.HashAt(i))];
                // A later folder overrides an earlier one.
                if (slot == 0 || slot - 1 < starts_[f] ||
                    folder.RealAt(i) < folder.RealAt(slot - 1 - starts_[f]))
                    slot = starts_[f] + i + 1;
            }
        }
    }

    // The folder and the file of that key, if any.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> Find(
        const std::vector<std::unique_ptr<LooseFolder>>& folders, std::string_view key) const {
        if (slots_.empty()) return std::nullopt;
        const std::uint32_t slot = slots_[Probe(folders, key, LooseFolder::HashOf(key))];
        if (slot == 0) return std::nullopt;
        return Place(slot - 1);
    }

  private:
    // The folder and the file of a number among all folders' files.
    std::pair<std::uint32_t, std::uint32_t> Place(std::uint32_t number) const {
        const auto folder = static_cast<std::uint32_t>(
            std::upper_bound(starts_.begin(), starts_.end(), number) - starts_.begin() - 1);
        return {folder, number - starts_[folder]};
    }

    // The slot that holds the file of that key, or the empty one where it would go.
    std::size_t Probe(const std::vector<std::unique_ptr<LooseFolder>>& folders, std::string_view key,
                      std::uint32_t hash) const {
        for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
            const std::uint32_t slot = slots_[at];
            if (slot == 0) return at;
            const auto [folder, file] = Place(slot - 1);
            if (folders[folder]->HashAt(file) == hash && folders[folder]->KeyEquals(file, key)) return at;
        }
    }

    std::vector<std::uint32_t> slots_;
    std::vector<std::uint32_t> starts_;  // each folder's first file's number
    std::size_t mask_ = 0;
};

GameDataView::GameDataView(GameDataSources sources)
    : sources_(std::move(sources)), loose_(std::make_unique<LooseIndex>()) {
    for (const std::string& folder : sources_.dataFolders)
        folders_.push_back(std::make_unique<LooseFolder>(folder));
    for (const std::string& archive : sources_.archives)
        archives_.push_back(std::make_unique<BsaArchive>(archive, sources_.lookup));
}

GameDataView::~GameDataView() = default;

std::vector<std::string> GameDataView::Refresh() {
    std::vector<std::string> messages;
    if (!problemsTold_) messages = sources_.problems;
    problemsTold_ = true;
    bool changed = false;
    for (auto& folder : folders_) {
        const FolderListing* earlier = nullptr;
        if (sources_.listings) {
            const auto found = sources_.listings->find(folder->Path());
            if (found != sources_.listings->end()) earlier = &found->second;
        }
        changed = folder->Refresh(earlier) || changed;
    }
    // Of use at the first Refresh alone.
    sources_.listings.reset();
    if (changed) loose_->Build(folders_);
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
        if (const auto file = loose_->Find(folders_, candidate)) {
            const LooseFolder& folder = *folders_[file->first];
            return {TextureLocation::Kind::File,
                    Join(folder.Path(), std::string(folder.RealAt(file->second))),
                    {}};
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
        const auto entry = archive->Find(location.entry);
        if (!entry) continue;
        // Refused before a byte of it is held: no texture the image library can
        // read is larger.
        if (entry->size > imageworker::kMaxEncodedSize)
            throw Error("The archive " + DisplayPath(location.path) + " holds " + location.entry +
                        " larger than any texture");
        return archive->Read(*entry);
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
