#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/File.h"
#include "platform/PathRules.h"

namespace velmora {

// The script's path for a saved mesh: the mesh's path with its extension, if it
// has one, replaced by ".LOG".
std::string ExportScriptPath(const std::string& savedMesh, const PathStyle& style = NativePathStyle());

// The folder below Textures that a renamed texture belongs in, in the game's
// eyes: the new name's folder part without a leading "textures\", with "\"
// between its parts ("rf" for "textures\rf\x.dds", "a\b" for "a/b/x.dds").
// Empty for a name without a folder, and for one whose folder is no plain
// relative path (a drive, a root, "." or ".."), which stays at the top.
std::string TexturesSubfolder(const std::string& newName, const PathStyle& style = NativePathStyle());

// The folder below the game's Meshes folder that a saved mesh lies in, for the
// gathered tree to repeat ("rf" for ...\Data Files\Meshes\rf\x.nif); empty for a
// mesh saved straight into Meshes or anywhere else.
std::string MeshesSubfolder(const std::string& savedMesh, const std::string& dataDir,
                            const PathStyle& style = NativePathStyle());

// Whether the saved mesh lies in the data folder's Meshes folder or below it.
bool LiesBelowMeshes(const std::string& savedMesh, const std::string& dataDir,
                     const PathStyle& style = NativePathStyle());

// Writes the export script of one save: REM lines that record what the save did
// and MKDIR/CD/COPY lines that gather the saved files into a separate
// "Data Files" tree. Lines end in CR LF; paths are written byte for byte. Each
// operation writes its lines at once, so a failure raises IoError at the step
// that caused it and the file holds every line written before.
class TExportScript {
  public:
    // Creates or empties the script beside the saved mesh. While it is open no
    // other writer may open it.
    void Open(const std::string& savedMesh, const PathStyle& style = NativePathStyle());
    void WriteHeader(const std::string& openedMesh);
    // A placed texture is copied into Textures, or into its folder there (see
    // TexturesSubfolder), which the script makes before the first copy into it.
    void WriteTexturePresent(const std::string& dest, const std::string& folder = {});
    void WriteTextureConverted(const std::string& source, const std::string& dest,
                               const std::string& folder = {});
    void WriteTextureCopied(const std::string& source, const std::string& dest,
                            const std::string& folder = {});
    // A new name the game already has inside an archive: there is no file to
    // copy, and the game provides the texture itself.
    void WriteTexturePresentInArchive(const std::string& archive, const std::string& entry);
    void WriteTextureCopyFailed(const std::string& source, const std::string& dest);
    // A texture that was not placed because the game's folder was not found: where
    // it would have come from, and its new name.
    void WriteTextureNotPlaced(const std::string& source, const std::string& name);
    void WriteModel(const std::string& openedMesh, const std::string& savedMesh);
    // The saved mesh is copied into Meshes, or into its folder there (see
    // MeshesSubfolder).
    void WriteMeshPlacement(const std::string& savedMesh, const std::string& folder = {});
    void Close();

  private:
    void WriteLines(const std::vector<std::string>& lines);
    void WriteLinesThenPlacement(std::initializer_list<std::string> lines, const std::string& path,
                                 const std::string& top, const std::string& folder);

    File file_;
    std::set<std::string> madeFolders_;  // folders below Textures and Meshes made so far, by PathKey
};

}  // namespace velmora
