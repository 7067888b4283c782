/*
 * Runs "list" and "check": collects the meshes, loads them one after another into a single image,
 * and writes a row for each texture record that qualifies. Rows go out in parts while the run goes
 * on, so JSON brackets and commas are placed by hand. Failures are reported and remembered, and
 * decide the exit status at the end.
 */
#include "cli/ListCommand.h"

#include <memory>

#include "cli/GameLookup.h"
#include "cli/MeshInput.h"
#include "cli/Text.h"
#include "core/MeshImage.h"
#include "core/TextureList.h"
#include "platform/Registry.h"

namespace velmora::cli {

namespace {

constexpr std::size_t kRowsPart = std::size_t{64} << 10;

// found: where the game finds the texture, when the command asks.
void AppendRow(std::string& rows, bool json, bool& first, const std::string& mesh, const TTextureRef& ref,
               const TextureLocation* found) {
    const std::string name = GameTextToUtf8(std::string(ref.Name));
    if (json) {
        // The comma goes before each object but the first, so no row needs to know whether another
        // follows. `first` lasts across all meshes.
        rows += first ? "\n  " : ",\n  ";
        rows += "{\"mesh\": " + JsonString(mesh) + ", \"offset\": " + std::to_string(ref.RecordOffset) +
                ", \"name\": " + JsonString(name);
        if (found != nullptr) rows += ", \"found\": " + FoundJson(*found);
        rows += "}";
    } else {
        rows += TsvField(mesh) + '\t' + std::to_string(ref.RecordOffset) + '\t' + TsvField(name);
        if (found != nullptr) rows += '\t' + FoundField(*found);
        rows += '\n';
    }
    first = false;
}

// The game's data as its registry key and its own settings files name it.
std::unique_ptr<TextureResolver> MakeResolver(Console& console) {
    return std::make_unique<TextureResolver>(ReadInstalledGameSources(*OpenSystemRegistry()), console);
}

}  // namespace

int RunList(const ListCommand& command, Console& console) {
    bool allRead = true;
    const std::vector<MeshPath> meshes = CollectMeshesReporting(command.paths, console, allRead);
    // Null without --resolve, so a plain list never looks for the game.
    const std::unique_ptr<TextureResolver> resolver = command.resolve ? MakeResolver(console) : nullptr;
    bool anyMissing = false;

    // "check" gets the three-column header although it resolves, as its rows leave out the found
    // column.
    console.Write(command.json                        ? "["
                  : command.resolve && !command.check ? "mesh\toffset\tname\tfound\n"
                                                      : "mesh\toffset\tname\n");
    Progress progress(console.Err(), console.ShowProgress(), command.check ? "check" : "list", meshes.size());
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
        const std::vector<TTextureRef> refs = FindTextureRecords(image);
        // Not a mesh, a cut-off one or another game's: nothing there can be checked.
        if (command.check && refs.empty()) {
            console.Message("", NoTexturesFoundText(meshes[i].path));
            // Makes "check" end with status 1 even though no row is written for this mesh.
            anyMissing = true;
        }
        // Written in parts: the names of one mesh together can be far larger than the mesh.
        for (const TTextureRef& ref : refs) {
            const TextureLocation* found = resolver ? &resolver->Find(std::string(ref.Name)) : nullptr;
            const bool missing = found != nullptr && found->kind == TextureLocation::Kind::Nowhere;
            anyMissing = anyMissing || missing;
            // Skipped before AppendRow, so that `first` still tells whether any row was written.
            if (command.check && !missing) continue;
            AppendRow(rows, command.json, first, meshes[i].path, ref, command.check ? nullptr : found);
            if (rows.size() >= kRowsPart) {
                console.Write(rows);
                rows.clear();
            }
        }
        console.Write(rows);
    }
    progress.Clear();
    // The console must let go of the progress line before this function's local object is gone.
    console.SetProgress(nullptr);
    // With no rows the output is "[]"; otherwise the bracket gets its own line.
    if (command.json) console.Write(first ? "]\n" : "\n]\n");
    if (!console.FinishOutput()) return kExitSomeFailed;
    // A missing texture fails only "check"; "list --resolve" still answers 0 for it.
    return allRead && !(command.check && anyMissing) ? kExitOk : kExitSomeFailed;
}

}  // namespace velmora::cli
