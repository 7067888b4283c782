/*
 * Wraps the collecting and loading of meshes so that a failure becomes a console message and the
 * run can go on.
 */
#include "cli/MeshInput.h"

#include <new>

#include "platform/Error.h"

namespace velmora::cli {

std::vector<MeshPath> CollectMeshesReporting(const std::vector<std::string>& paths, Console& console,
                                             bool& allOk) {
    bool searched = true;
    std::vector<MeshPath> meshes =
        CollectMeshes(paths, [&](const std::string& path, const std::string& message) {
            console.Message(path, ErrorReportText(message));
            searched = false;
        });
    // Said only when no path failed, as a failure has its own message. It leaves `allOk`
    // unchanged.
    if (meshes.empty() && searched) console.Message("", "no .nif meshes found");
    // Only ever clears the flag, so an earlier failure is kept.
    allOk = allOk && searched;
    return meshes;
}

bool LoadMeshReporting(TMeshImage& image, const std::string& path, Console& console) {
    try {
        LoadMeshImage(image, path);
        return true;
    } catch (const Error& error) {
        console.Message(path, ErrorReportText(error.what()));
    } catch (const std::bad_alloc&) {
        console.Message(path, "Out of memory.");
    }
    return false;
}

}  // namespace velmora::cli
