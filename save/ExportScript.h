#pragma once

#include <string>

#include "platform/File.h"
#include "platform/PathRules.h"

namespace velmora {

// The script's path for a saved mesh: the mesh's path with its extension, if it
// has one, replaced by ".LOG".
std::string ExportScriptPath(const std::string& savedMesh, const PathStyle& style = NativePathStyle());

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
    void WriteTexturePresent(const std::string& dest);
    void WriteTextureConverted(const std::string& source, const std::string& dest);
    void WriteTextureCopied(const std::string& source, const std::string& dest);
    void WriteTextureCopyFailed(const std::string& source, const std::string& dest);
    // A texture that was not placed because the game's folder was not found: where
    // it would have come from, and its new name.
    void WriteTextureNotPlaced(const std::string& source, const std::string& name);
    void WriteModel(const std::string& openedMesh, const std::string& savedMesh);
    void WriteMeshPlacement(const std::string& savedMesh);
    void Close();

  private:
    void WriteLines(std::initializer_list<std::string> lines);

    File file_;
};

}  // namespace velmora
