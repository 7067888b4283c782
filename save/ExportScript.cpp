#include "save/ExportScript.h"

#include "platform/Error.h"
#include "platform/NativePath.h"

namespace velmora {

namespace {

// A path is text up to its first NUL, as every system call would read it; a
// name cut off by the end of a mesh can carry zero bytes. It is written as a
// Windows program run from here finds the file.
std::string ScriptPath(const std::string& path) {
    return ToWindowsPath(path.substr(0, path.find('\0')));
}

// The script is run as a batch file, and names come from the mesh: between the
// quotes, a byte that would end the line or the quotes shows as "?", and "%" is
// doubled so that the interpreter takes it for itself and expands nothing.
std::string Quoted(const std::string& path) {
    std::string text = "\"";
    for (const char c : ScriptPath(path)) {
        if (c == '"' || static_cast<unsigned char>(c) < 0x20) {
            text += '?';
        } else {
            text += c;
            if (c == '%') text += '%';
        }
    }
    return text + "\"";
}

std::string Arrow(const std::string& source, const std::string& dest) {
    return Quoted(source) + " -) " + Quoted(dest);
}

// A path that cannot name a Windows file gets no command: COPY would read its
// quotes, wildcards or redirections as something else.
std::string Placement(const std::string& path, const char* folder) {
    if (HasForbiddenNameCharacter(ScriptPath(path), NativePathStyle())) {
        return "REM left out, no Windows file name: " + Quoted(path);
    }
    return "COPY /B " + Quoted(path) + " " + folder;
}

std::string TexturePlacement(const std::string& dest) {
    return Placement(dest, "Textures");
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

void TExportScript::WriteTextureNotPlaced(const std::string& source, const std::string& name) {
    WriteLines({"REM texture not placed, game folder not found " + Arrow(source, name)});
}

void TExportScript::WriteModel(const std::string& openedMesh, const std::string& savedMesh) {
    WriteLines({"REM modifyed model " + Arrow(openedMesh, savedMesh)});
}

void TExportScript::WriteMeshPlacement(const std::string& savedMesh) {
    WriteLines({Placement(savedMesh, "Meshes")});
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
