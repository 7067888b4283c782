/*
 * Makes the one-line summary of a save by sorting each texture's outcome into one of three tallies
 * and joining these with the file names of the mesh and its script.
 */
#include "ui/SavedStatus.h"

#include "platform/PathRules.h"
#include "save/ExportScript.h"

namespace velmora {

namespace {

// A path that splits into no parts is given back as it is.
std::string FileNameOf(const std::string& path) {
    const std::vector<std::string> parts = SplitNameParts(path, NativePathStyle());
    return parts.empty() ? path : parts.back();
}

std::string Count(int count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

// Converted, CopiedUnconverted and Copied all count as placed. That tally is shown even at zero
// ("0 textures placed"), while the other two appear only above zero. One Copied, one Converted and
// one NoGameFolder give "2 textures placed, 1 not placed".
std::string SavedStatusText(const std::string& savedMesh, const SaveReport& report) {
    int placed = 0;
    int present = 0;
    int notPlaced = 0;
    for (const PlacementResult& result : report.textures) {
        switch (result.outcome) {
            case PlacementOutcome::Converted:
            case PlacementOutcome::CopiedUnconverted:
            case PlacementOutcome::Copied:
                ++placed;
                break;
            case PlacementOutcome::AlreadyPresent:
                ++present;
                break;
            case PlacementOutcome::NotCopied:
            case PlacementOutcome::NoGameFolder:
                ++notPlaced;
                break;
        }
    }
    std::string text =
        "Saved " + FileNameOf(savedMesh) + ": " + Count(placed, "texture placed", "textures placed");
    if (present > 0) text += ", " + std::to_string(present) + " already present";
    if (notPlaced > 0) text += ", " + std::to_string(notPlaced) + " not placed";
    return text + ", script " + FileNameOf(ExportScriptPath(savedMesh));
}

}  // namespace velmora
