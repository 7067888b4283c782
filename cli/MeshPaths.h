#pragma once

#include <functional>
#include <string>
#include <vector>

namespace velmora::cli {

// A mesh to work on.
struct MeshPath {
    std::string path;      // as given on the command line, or the folder given joined with the relative path
    std::string relative;  // below the folder it was found in; for a file given directly, its file name
    bool givenDirectly = false;
};

// The meshes named by the command line's paths: a file is taken whatever its
// name; a folder is searched with its subfolders for files ending in ".nif" in any
// letter case, in name order. A path that does not exist, or a folder that cannot
// be read, goes to `report` (path, message) and the rest is still collected.
std::vector<MeshPath> CollectMeshes(
    const std::vector<std::string>& paths,
    const std::function<void(const std::string&, const std::string&)>& report);

// Appends a relative path ("/"-separated) to a folder given by the user, with the
// separator the user wrote there, so that the result reads as the user's own path.
std::string JoinPath(const std::string& folder, const std::string& relative);

}  // namespace velmora::cli
