#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// What a path names at one moment: enough to tell whether a file or folder has
// changed since it was last read. Paths are Windows paths (see NativePath.h).
struct PathStamp {
    bool exists = false;
    bool isFolder = false;
    std::int64_t size = 0;
    std::int64_t writeTime = 0;  // the platform's own units; only compared
    bool operator==(const PathStamp&) const = default;
};

// The stamp of a path; exists is false when nothing can be reached there.
PathStamp StampOf(const std::string& path);

struct FolderEntry {
    std::string name;
    bool isFolder = false;  // a folder, or a link that leads to one
    bool isLink = false;    // a symbolic link or junction, whatever it leads to
};

// The files and folders directly in a folder ("." and ".." left out), in no
// particular order; empty when the folder cannot be read.
std::vector<FolderEntry> ListFolder(const std::string& path);

// A folder's stamp (as StampOf gives it) and its entries (as ListFolder gives
// them), read together: where the folder opens, the stamp is taken from the opened
// folder, so that its path is looked up once for both.
struct FolderListing {
    PathStamp stamp;
    std::vector<FolderEntry> entries;
};
FolderListing ListFolderWithStamp(const std::string& path);
// The same, each entry handed to visit as it is read rather than kept (its name
// lasts for that call only); answers the folder's stamp.
PathStamp VisitFolderWithStamp(
    const std::string& path,
    const std::function<void(std::string_view name, bool isFolder, bool isLink)>& visit);

// Whether a game without its registry key may still be installed, as OpenMW is on
// Linux: its data folder then comes from openmw.cfg. False on Windows, where the
// game's key alone names its folder.
bool GameMayLackRegistryKey();

// Where OpenMW keeps the user's openmw.cfg: on Windows in Documents\My Games\OpenMW,
// elsewhere in the user's configuration folder. Empty when there is no such place.
std::string OpenMwConfigFile();

}  // namespace velmora

namespace velmora {

// Makes the folder holding the file at this native path the process's current
// folder; a bare name leaves it as it is, and so does a folder that cannot be
// entered.
void SetCurrentFolderOf(const std::string& path);

}  // namespace velmora
