#pragma once

#include <string>
#include <vector>

#include "cli/Console.h"
#include "cli/MeshPaths.h"
#include "core/MeshImage.h"

namespace velmora::cli {

// The meshes of the command line's paths; a path that cannot be searched is
// reported and clears `allOk`, and finding no mesh at all is said too.
std::vector<MeshPath> CollectMeshesReporting(const std::vector<std::string>& paths, Console& console,
                                             bool& allOk);

// Loads a mesh as the windows do; a failure is reported as the windows' error
// report would word it, and the answer is false.
bool LoadMeshReporting(TMeshImage& image, const std::string& path, Console& console);

}  // namespace velmora::cli
