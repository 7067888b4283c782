#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/MeshImage.h"
#include "core/TextureList.h"
#include "files/GameData.h"
#include "files/GameFolders.h"
#include "files/ImageCodec.h"
#include "platform/FileServices.h"
#include "platform/PathRules.h"

namespace velmora {

class TExportScript;

// The icons of the save's message boxes, with the values of MB_ICONERROR and
// MB_ICONWARNING.
enum class MessageIcon : std::uint32_t { Error = 0x10, Warning = 0x30 };

inline constexpr const char* kBadNameLengthText = "Bad name length in textures list!";
inline constexpr const char* kBadNameLengthCaption = "Error";
inline constexpr const char* kConvertedCopiedText = "Conversion failed, file copied in original format!";
inline constexpr const char* kConversionNotCopiedText = "Conversion failed, file not copied!";
inline constexpr const char* kCopyFailedText = "Copy failed, file not copied!";
inline constexpr const char* kNoMeshText = "No mesh loaded, nothing to save!";
inline constexpr const char* kNoMeshCaption = "Error";
// Shown once per save, with the game's data folder as the caption.
inline constexpr const char* kNoGameFolderText = "Game folder not found, textures not placed!";
// Shown for a new name that the game already has elsewhere than at the
// destination (in an archive, in another data folder, as its ".dds" stand-in),
// with where it has it as the caption: the saved mesh shows the game's texture.
inline constexpr const char* kPresentInGameText = "Texture already present in the game, original not copied!";

// One message of a save, shown as a modal box with a single OK button.
struct SaveMessage {
    std::string text;
    std::string caption;
    MessageIcon icon = MessageIcon::Error;

    friend bool operator==(const SaveMessage&, const SaveMessage&) = default;
};

// What the user sees of "Save as...": the save dialog and modal message boxes.
// The main window implements it; tests script it.
class SaveUi {
  public:
    virtual ~SaveUi() = default;
    // Runs the save dialog: the chosen full path, or nothing when the user cancelled.
    virtual std::optional<std::string> ExecuteSaveDialog() = 0;
    // A modal box with a single OK button; returns once the user has closed it.
    virtual void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) = 0;
};

// Whether two names have different extensions, letter case of a to z aside.
bool ExtensionChanged(const std::string& name, const std::string& origName,
                      const PathStyle& style = NativePathStyle());

// The box that refuses to save the list (a name of the wrong length), if any.
[[nodiscard]] std::optional<SaveMessage> SaveRefusal(const TextureList& list);

// The box that refuses "Save as...": with no mesh loaded there is nothing to
// save; otherwise the list's refusal. Where names of another length are allowed,
// a name of another length is refused only where its record does not prove it
// safe; the box names each such texture and says why.
[[nodiscard]] std::optional<SaveMessage> SaveRefusal(const TextureList& list, const TMeshImage& image,
                                                     bool anyLength);

// Where the original of a renamed texture is read from: the file that the look-up
// found, or, when it found none, the original name as the mesh gives it.
struct TextureSource {
    std::string path;
    bool found = false;

    friend bool operator==(const TextureSource&, const TextureSource&) = default;
};

// What the save does with a renamed texture.
enum class PlacementAction {
    AlreadyPresent,  // a file stands at the destination, or the game has the new name: nothing is written
    Convert,         // the extension changed: converted, copied as it is when that fails
    Copy,            // the same extension: copied byte for byte
    SourceNotFound,  // no original was found; the attempt with the bare name fails
    NoGameFolder,    // the game's data folder does not exist: nothing is placed, no folder made
    FolderMissing,   // the new name's folder below the textures folder does not exist (never made)
    DestIsFolder,    // a folder stands where the texture would go
    BadName,         // the new name holds a character no file name may hold
};

// Whether the save is known beforehand to fail to place the texture.
bool PlacementFails(PlacementAction action);

// The decision for one renamed entry: where its texture comes from, where it goes
// and what is done. The source is looked for only when the new name is not
// present yet.
struct TexturePlacement {
    TTextureEntry entry;
    TextureSource source;
    std::string dest;
    bool extensionChanged = false;
    PlacementAction action = PlacementAction::Copy;
    // Where the original was found (LocateTexture): a file, whose path
    // source.path names, or an archive entry, named in source.path by the
    // archive's path followed by "\" and the entry. Nowhere when it was not found.
    TextureLocation found;
    // For AlreadyPresent: where the game already has the new name (a loose file
    // or an archive entry) when that is not the file at dest; Nowhere when it is.
    TextureLocation present;
};

// Where the textures of one save go and where their originals are looked for.
struct SaveLocations {
    std::string dataDir;  // the data folder the textures go to, which must exist for them to be placed
    std::string texturesDir;
    SearchPathInputs search;
};
// The game's data folder and its Textures folder; but where the saved mesh lies
// below the Meshes folder of another of the game's data folders (an add-on's own,
// as OpenMW lists them), that folder and its Textures: the add-on then holds its
// textures beside its meshes.
SaveLocations LocationsFor(const SearchPathInputs& inputs, const std::string& savedMesh = {},
                           const std::vector<std::string>& dataFolders = {},
                           const PathStyle& style = NativePathStyle());

// What the save would do with one renamed entry with the files as they are now.
// Reads the disk, writes nothing. The new name goes into the textures folder
// without a leading "textures\" of its own. A new name that stands at the
// destination, or that the game (gameData, when given) already has anywhere it
// looks, is present: nothing is written, as a texture placed here would replace
// the game's own for every mesh that names it. The original is what
// LocateTexture finds, as the preview shows it (see PlanTexturePlacement for the
// ".dds" stand-in).
TexturePlacement PlanPlacement(const TTextureEntry& entry, const SaveLocations& where, FileServices& files,
                               const PathStyle& style = NativePathStyle(),
                               const GameDataView* gameData = nullptr);

// What saves would do without doing any of them: the renamed entries of each list
// in list order. A destination that an earlier entry (of this list or of a list
// planned before by the same planner) would fill counts as already present.
class SavePlanner {
  public:
    explicit SavePlanner(FileServices& files, PathStyle style = NativePathStyle());

    // With anyLength, names of another length are planned too. savedMesh, when
    // given, is where the mesh would be saved (see LocationsFor).
    std::vector<TexturePlacement> Plan(const TextureList& list, const SearchPathInputs& inputs,
                                       bool anyLength = false, const std::string& savedMesh = {});
    // The game's data: where originals are found first, and which new names the
    // game already has.
    void SetGameData(const GameDataView* gameData) { gameData_ = gameData; }

  private:
    FileServices& files_;
    PathStyle style_;
    const GameDataView* gameData_ = nullptr;
    std::set<std::string> filled_;
};

// How the placement of a renamed texture ended.
enum class PlacementOutcome {
    AlreadyPresent,
    Converted,
    CopiedUnconverted,  // the conversion failed; copied in the original format
    Copied,
    NotCopied,
    NoGameFolder,  // not placed: the game's data folder does not exist
};

struct PlacementResult {
    TexturePlacement placement;
    PlacementOutcome outcome = PlacementOutcome::NotCopied;
    std::optional<SaveMessage> message;  // the box the user is to see
    // Why the texture was not converted or not copied, in words for the user; also
    // the message's second line. Empty where nothing went wrong.
    std::string cause;
};

// Why a placement that the plan already knows to fail will fail ("the folder
// Textures\mw does not exist"), for the message and the dry run; empty for the
// other actions. Paths as this system's users write them.
std::string PlannedFailureCause(const TexturePlacement& placement, const SaveLocations& where,
                                const PathStyle& style = NativePathStyle());

// The box's text: the fixed first line and, where known, the cause on a second.
std::string MessageWithCause(const std::string& text, const std::string& cause);

// The refusal's cause for names of a wrong length: each such texture with both
// lengths, and the way out.
std::string BadLengthCause(const TextureList& list);

// A renamed name whose original another record of the mesh still names, which
// leaves the mesh showing the old texture there.
struct StillNamed {
    std::string origName;
    std::size_t renamed = 0;    // records given a new name
    std::size_t unchanged = 0;  // records still naming origName
};
std::vector<StillNamed> StillNamedByOtherRecords(const TextureList& list);
// One line per name: "tx_a.dds is still named by 2 other records of the mesh".
std::string StillNamedText(const std::vector<StillNamed>& names);
// The warning after a save that left records with the old name.
inline constexpr const char* kStillNamedText = "Some records still name the original texture!";

// What a save did with the renamed textures, in list order.
struct SaveReport {
    std::vector<PlacementResult> textures;
    // The one box about the save as a whole (the game's folder was not found),
    // shown once the save is done.
    std::optional<SaveMessage> message;
    // Renamed names that other records of the mesh still name by the original.
    std::vector<StillNamed> stillNamed;

    // Whether a texture could not be placed at all.
    bool AnyNotPlaced() const;
};

// Saving a mesh: writes the export script, places each renamed texture in the
// game's textures folder (converted where the extension changed, copied
// otherwise, never over an existing file), writes the loaded mesh with the
// list's names patched in and completes the script. The loaded image is left as
// it was loaded, so every save writes the mesh as loaded with the names the list
// shows at that moment. Input/output errors of the script and the mesh raise
// IoError and end the save at that step; what was done on disk stays done.
class SaveWorkflow {
  public:
    // Called once a texture's placement is done and its script lines are written.
    using TextureDone = std::function<void(const PlacementResult&)>;

    SaveWorkflow(TMeshImage& image, const TextureList& list,
                 std::function<SearchPathInputs()> searchPathInputs, ImageCodec& codec, FileServices& files,
                 PathStyle style = NativePathStyle());

    // Whether names of another length may be saved, asked at the moment of each
    // save; without it they may not.
    void AllowAnyLength(std::function<bool()> anyLength) { anyLength_ = std::move(anyLength); }

    // Saves the mesh to savedMesh. openedMesh: the path last chosen with
    // "Load from...", empty when none was. A list that may not be saved is the
    // caller's to refuse (SaveRefusal). Where names of another length are
    // allowed and given, the mesh is rewritten before anything is written, and
    // the loaded image stays as it is; a rewrite that cannot be proven raises
    // Error with nothing written.
    SaveReport Save(const std::string& openedMesh, const std::string& savedMesh,
                    const TextureDone& textureDone = {});

    // "Save as..." with the user: refuses a list with a bad name length, asks for
    // the target and saves, showing each texture's message as soon as the
    // texture is done. Nothing when the save was refused or cancelled.
    std::optional<SaveReport> SaveAs(SaveUi& ui, const std::string& openedMesh);

    // The game's data: the original is the texture the game would load (a loose
    // file, or an archive entry written through the no-replace writer), and a new
    // name the game already has is left to the game.
    void SetGameData(const GameDataView* gameData) { gameData_ = gameData; }

  private:
    PlacementResult PlaceRenamedTexture(const TTextureEntry& entry, TExportScript& script,
                                        const SaveLocations& where);
    bool AnyLengthAllowed() const { return anyLength_ && anyLength_(); }
    // The original into the codec's image, from its file or its archive entry.
    bool LoadSource(const TexturePlacement& placement);
    // The original's bytes as they are at the destination, never over an existing file.
    bool CopySource(const TexturePlacement& placement);

    TMeshImage& image_;
    const TextureList& list_;
    std::function<SearchPathInputs()> searchPathInputs_;
    ImageCodec& codec_;
    FileServices& files_;
    PathStyle style_;
    const GameDataView* gameData_ = nullptr;
    std::function<bool()> anyLength_;
};

}  // namespace velmora
