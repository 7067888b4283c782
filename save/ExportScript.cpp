#include "save/ExportScript.h"

#include "platform/Error.h"

namespace velmora {

namespace {

// A path is text up to its first NUL, as every system call would read it; a
// name cut off by the end of a mesh can carry zero bytes.
std::string Quoted(const std::string& path) {
    return "\"" + path.substr(0, path.find('\0')) + "\"";
}

std::string Arrow(const std::string& source, const std::string& dest) {
    return Quoted(source) + " -) " + Quoted(dest);
}

std::string TexturePlacement(const std::string& dest) {
    return "COPY /B " + Quoted(dest) + " Textures";
}

}  // namespace

std::string ExportScriptPath(const std::string& savedMesh, const PathStyle& style) {
    return RemoveFileExt(savedMesh, style) + ".LOG";
}

void TExportScript::Open(const std::string& savedMesh, const PathStyle& style) {
    file_ = File::CreateForWriting(ExportScriptPath(savedMesh, style));
}

void TExportScript::WriteHeader(const std::string& openedMesh) {
    WriteLines({"REM ----- New model from " + Quoted(openedMesh),
                "REM This file can be used for extract modified model and textures to separate Data Files "
                "structure",
                "MKDIR \"Data Files\"", "CD \"Data Files\"", "MKDIR \"Textures\"", "MKDIR \"Meshes\""});
}

void TExportScript::WriteTexturePresent(const std::string& dest) {
    WriteLines({"REM texture already exist, original not copied", TexturePlacement(dest)});
}

void TExportScript::WriteTextureConverted(const std::string& source, const std::string& dest) {
    WriteLines({"REM texture converted " + Arrow(source, dest), TexturePlacement(dest)});
}

void TExportScript::WriteTextureCopied(const std::string& source, const std::string& dest) {
    WriteLines({"REM texture copied " + Arrow(source, dest), TexturePlacement(dest)});
}

void TExportScript::WriteTextureCopyFailed(const std::string& source, const std::string& dest) {
    WriteLines({"REM texture copy failed " + Arrow(source, dest) + " !"});
}

void TExportScript::WriteModel(const std::string& openedMesh, const std::string& savedMesh) {
    WriteLines({"REM modifyed model " + Arrow(openedMesh, savedMesh)});
}

void TExportScript::WriteMeshPlacement(const std::string& savedMesh) {
    WriteLines({"COPY /B " + Quoted(savedMesh) + " Meshes"});
}

void TExportScript::Close() {
    file_.Close();
}

void TExportScript::WriteLines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    if (file_.Write(text.data(), text.size()) != text.size()) throw IoError(kErrorDiskFull);
}

}  // namespace velmora
