#include "cli/ListCommand.h"

#include <new>

#include "cli/MeshPaths.h"
#include "cli/Text.h"
#include "core/MeshImage.h"
#include "platform/Error.h"

namespace velmora::cli {

namespace {

void AppendRow(std::string& rows, bool json, bool& first, const std::string& mesh, const TTextureRef& ref) {
    const std::string name = GameTextToUtf8(ref.Name);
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
    const std::vector<MeshPath> meshes =
        CollectMeshes(command.paths, [&](const std::string& path, const std::string& message) {
            console.Message(path, ErrorReportText(message));
            allRead = false;
        });

    if (meshes.empty() && allRead) console.Message("", "no .nif meshes found");

    console.Write(command.json ? "[" : "mesh\toffset\tname\n");
    Progress progress(console.Err(), console.ErrIsTerminal(), "list", meshes.size());
    console.SetProgress(&progress);
    TMeshImage image;
    std::string rows;
    bool first = true;
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        progress.Update(i);
        try {
            LoadMeshImage(image, meshes[i].path);
        } catch (const Error& error) {
            console.Message(meshes[i].path, ErrorReportText(error.what()));
            allRead = false;
            continue;
        } catch (const std::bad_alloc&) {
            console.Message(meshes[i].path, "Out of memory.");
            allRead = false;
            continue;
        }
        rows.clear();
        for (const TTextureRef& ref : FindTextureRecords(image))
            AppendRow(rows, command.json, first, meshes[i].path, ref);
        console.Write(rows);
    }
    progress.Clear();
    console.SetProgress(nullptr);
    if (command.json) console.Write(first ? "]\n" : "\n]\n");
    if (!console.FinishOutput()) return kExitSomeFailed;
    return allRead ? kExitOk : kExitSomeFailed;
}

}  // namespace velmora::cli
