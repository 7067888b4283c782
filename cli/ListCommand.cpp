#include "cli/ListCommand.h"

#include "cli/MeshInput.h"
#include "cli/Text.h"
#include "core/MeshImage.h"

namespace velmora::cli {

namespace {

constexpr std::size_t kRowsPart = std::size_t{64} << 10;

void AppendRow(std::string& rows, bool json, bool& first, const std::string& mesh, const TTextureRef& ref) {
    const std::string name = GameTextToUtf8(std::string(ref.Name));
    if (json) {
        rows += first ? "\n  " : ",\n  ";
        rows += "{\"mesh\": " + JsonString(mesh) + ", \"offset\": " + std::to_string(ref.RecordOffset) +
                ", \"name\": " + JsonString(name) + "}";
    } else {
        rows += TsvField(mesh) + '\t' + std::to_string(ref.RecordOffset) + '\t' + TsvField(name) + '\n';
    }
    first = false;
}

}  // namespace

int RunList(const ListCommand& command, Console& console) {
    bool allRead = true;
    const std::vector<MeshPath> meshes = CollectMeshesReporting(command.paths, console, allRead);

    console.Write(command.json ? "[" : "mesh\toffset\tname\n");
    Progress progress(console.Err(), console.ShowProgress(), "list", meshes.size());
    console.SetProgress(&progress);
    TMeshImage image;
    std::string rows;
    bool first = true;
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        progress.Update(i);
        if (!LoadMeshReporting(image, meshes[i].path, console)) {
            allRead = false;
            continue;
        }
        rows.clear();
        // Written in parts: the names of one mesh together can be far larger than the mesh.
        for (const TTextureRef& ref : FindTextureRecords(image)) {
            AppendRow(rows, command.json, first, meshes[i].path, ref);
            if (rows.size() >= kRowsPart) {
                console.Write(rows);
                rows.clear();
            }
        }
        console.Write(rows);
    }
    progress.Clear();
    console.SetProgress(nullptr);
    if (command.json) console.Write(first ? "]\n" : "\n]\n");
    if (!console.FinishOutput()) return kExitSomeFailed;
    return allRead ? kExitOk : kExitSomeFailed;
}

}  // namespace velmora::cli
