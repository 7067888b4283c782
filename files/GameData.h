#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "files/BsaArchive.h"
#include "files/GameFolders.h"
#include "platform/FileServices.h"
#include "platform/Folders.h"
#include "platform/OpenMwFolders.h"
#include "platform/PathRules.h"
#include "platform/Registry.h"

namespace velmora {

// Where the game finds a texture.
struct TextureLocation {
    enum class Kind { Nowhere, File, Archive };
    Kind kind = Kind::Nowhere;
    std::string path;   // the file, or the archive that holds the entry
    std::string entry;  // the entry's name as the archive stores it
    bool operator==(const TextureLocation&) const = default;
};

// The game's data folders and archives, each list in the order the game reads it:
// a later folder overrides an earlier one, a later archive an earlier one, and
// every loose file overrides every archive.
struct GameDataSources {
    std::vector<std::string> dataFolders;
    std::vector<std::string> archives;
    // How archive entries are found: by the game's hash rule (Morrowind) or by
    // name (OpenMW).
    BsaLookup lookup = BsaLookup::GameHash;
    // A message for each settings file of the game that was left out (see
    // ReadGameSettingsFile); GameDataView's first Refresh tells them.
    std::vector<std::string> problems = {};
    // Where the game was looked for: the registry key, the install folder it
    // names, each openmw.cfg looked for.
    std::vector<std::string> placesLooked = {};
    // The data folders' listings read while the sources were found (DataFolderFiles):
    // GameDataView's first Refresh takes a folder's listing from here where the
    // folder's stamp is still the same, rather than list it again.
    std::shared_ptr<const std::unordered_map<std::string, FolderListing>> listings = {};
};

// Settings files of the game (Morrowind.ini, openmw.cfg) are far smaller.
inline constexpr std::int64_t kMaxGameSettingsFileSize = std::int64_t{1} << 20;

// The whole text of a settings file of the game; empty text when it is missing or
// cannot be read, and also, with a message naming it added to problems, when it
// is no regular file or is larger than kMaxGameSettingsFileSize. Never raises.
std::string ReadGameSettingsFile(const std::string& path, std::vector<std::string>& problems);

// The names the game tries for a texture a mesh names, in its order, in the form
// the view compares them in (lower case, "\" separators): "textures\" in front
// unless the name begins with it, the name with ".dds" for its extension first,
// then the name itself; then the same for the bare file name directly in textures\.
std::vector<std::string> TextureCandidates(std::string_view name);

// Morrowind: its Data Files folder, with Morrowind.bsa and then the archives that
// Morrowind.ini (in the install folder) lists under [Archives]; entries are found
// by the game's hash rule.
GameDataSources MorrowindSources(const std::string& installPath);
// OpenMW: the data folders of the install's chain of openmw.cfg files
// (OpenMwConfig.h), and each fallback archive from the last of those folders that
// holds it.
GameDataSources OpenMwSources(const OpenMwFolders& install);
// The sources of the installed game: Morrowind's when the game's registry key
// names an install folder, otherwise those of the first OpenMW install whose data
// folders hold Morrowind.esm (else of the first whose configuration names any data
// folder), with every place looked at.
GameDataSources InstalledGameSources(const std::string& installPath);
// The same for the given OpenMW installs.
GameDataSources OpenMwInstallSources(const std::vector<OpenMwFolders>& installs);
// The same, with the install folder read from the game's registry key; a key that
// cannot be read counts as none. Never raises.
GameDataSources ReadInstalledGameSources(Registry& registry);
// The game's data folder: as ReadGameDataDir reads it, except where the game has
// no registry key and may lack one (OpenMW on Linux): then the data folder of
// openmw.cfg that holds Morrowind.esm, if any. Raises as ReadGameDataDir does.
std::string ReadGameDataDirOrOpenMw(Registry& registry);
// The data folder that holds Morrowind.esm, the last one where several do; empty
// when none does.
std::string MasterDataFolder(const GameDataSources& sources);

// The files directly in data folders, each folder listed once however many names
// are looked for in it (finding the archives and the master file among hundreds of
// data folders would otherwise look each name up in each folder).
class DataFolderFiles {
  public:
    // Whether the folder holds a file, or a link to one, of that name as the system
    // finds Join(folder, name): the name as written, else the smallest name equal
    // to it without regard to ASCII case. A name that leads into another folder,
    // or one that this system may match by other rules, is looked up as it stands.
    bool HoldsFile(const std::string& folder, const std::string& name);

    // Every listing read so far, by folder.
    std::shared_ptr<const std::unordered_map<std::string, FolderListing>> Listings() const {
        return listings_;
    }

  private:
    std::shared_ptr<std::unordered_map<std::string, FolderListing>> listings_ =
        std::make_shared<std::unordered_map<std::string, FolderListing>>();
};

// Whether the sources show an installed game: a data folder that holds
// Morrowind.esm or a Textures folder, or an archive that is there.
bool GameFound(const GameDataSources& sources);
// Where no game was found, one line that says so; empty text otherwise.
std::string NoGameFoundText(const GameDataSources& sources);
// "Looked at: ..." with every place the sources were looked for, as this system
// writes paths.
std::string PlacesLookedText(const GameDataSources& sources);

// Answers where the game finds a texture, from an index of the loose files under
// each data folder's Textures folder and of each archive. Both are read by Refresh
// and read again only where a folder or archive has changed since.
class GameDataView {
  public:
    explicit GameDataView(GameDataSources sources);
    ~GameDataView();
    GameDataView(const GameDataView&) = delete;
    GameDataView& operator=(const GameDataView&) = delete;

    // Brings the indexes up to date. Returns one message for each archive that is
    // damaged (and left out) since it last changed, and at the first call those of
    // the sources' problems.
    std::vector<std::string> Refresh();

    // Where the game finds the texture of that name, as of the last Refresh.
    TextureLocation Find(std::string_view name) const;

    // The bytes of an archive entry that Find returned. Raises IoError or Error when
    // the archive cannot be read, and Error, before reading it, for an entry larger
    // than any texture the image library can read.
    std::vector<unsigned char> ReadEntry(const TextureLocation& location) const;

    const GameDataSources& Sources() const { return sources_; }

  private:
    class LooseFolder;
    class LooseIndex;

    GameDataSources sources_;
    bool problemsTold_ = false;
    std::vector<std::unique_ptr<LooseFolder>> folders_;
    std::unique_ptr<LooseIndex> loose_;
    std::vector<std::unique_ptr<BsaArchive>> archives_;
};

// Where the original of a texture that a mesh names is, for the preview and the
// save alike: what the game would load (its data folders and archives, the
// ".dds" stand-in before the name itself), then, while the CD is switched on,
// the CD's "Data Files" read by the same rules; where none of these has the
// name, what the texture search path finds (the name as it stands from the
// current folder, the game's textures folder, the CD).
TextureLocation LocateTexture(const std::string& name, const SearchPathInputs& search, FileServices& files,
                              const GameDataView* view, const PathStyle& style = NativePathStyle());

// "the file's path", "the archive's path\entry", or empty text.
std::string LocationText(const TextureLocation& location);

}  // namespace velmora
