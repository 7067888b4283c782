#include "save/ExportScript.h"

#include <optional>
#include <vector>

#include "files/TexturePlacement.h"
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
std::string QuotedText(const std::string& path) {
    std::string text = "\"";
    for (const char c : path) {
        if (c == '"' || static_cast<unsigned char>(c) < 0x20) {
            text += '?';
        } else {
            text += c;
            if (c == '%') text += '%';
        }
    }
    return text + "\"";
}

std::string Quoted(const std::string& path) {
    return QuotedText(ScriptPath(path));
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

// The folder part of a relative name ("a\b" for "a/b\x.dds"), with "\"
// between its parts; empty where there is none or where it is no plain
// relative path (a drive, a root, "." or ".."). "/" separates as "\" does: the
// game reads names so, and Windows paths too.
std::string PlainFolderPart(const std::string& name, const PathStyle& style) {
    std::vector<std::string> parts = SplitNameParts(name, style);
    parts.pop_back();  // the file's own name
    std::string folder;
    for (const std::string& part : parts) {
        if (part.empty() || part == "." || part == ".." || part.find(':') != std::string::npos) return {};
        folder += (folder.empty() ? "" : "\\") + part;
    }
    return folder;
}

}  // namespace

std::string TexturesSubfolder(const std::string& newName, const PathStyle& style) {
    return PlainFolderPart(NameInTexturesFolder(newName), style);
}

namespace {

// The saved mesh's path below the data folder's Meshes folder; nothing where it
// does not lie below it.
std::optional<std::string> PathBelowMeshes(const std::string& savedMesh, const std::string& dataDir,
                                           const PathStyle& style) {
    if (dataDir.empty()) return std::nullopt;
    // Both as the script names them, so that a POSIX path and the registry's
    // Windows path of the same folder compare equal, and as the file system reads
    // them: an install path registered with a trailing "\" doubles the one before
    // "Data Files".
    const std::string mesh = CollapseSeparators(ToWindowsPath(savedMesh), style);
    const std::string meshes =
        CollapseSeparators(WithTrailingSeparator(ToWindowsPath(dataDir), style) + "Meshes\\", style);
    if (mesh.size() <= meshes.size() ||
        PathKey(mesh.substr(0, meshes.size()), style) != PathKey(meshes, style))
        return std::nullopt;
    return mesh.substr(meshes.size());
}

}  // namespace

bool LiesBelowMeshes(const std::string& savedMesh, const std::string& dataDir, const PathStyle& style) {
    return PathBelowMeshes(savedMesh, dataDir, style).has_value();
}

std::string MeshesSubfolder(const std::string& savedMesh, const std::string& dataDir,
                            const PathStyle& style) {
    const std::optional<std::string> below = PathBelowMeshes(savedMesh, dataDir, style);
    return below ? PlainFolderPart(*below, style) : std::string();
}

std::string ExportScriptPath(const std::string& savedMesh, const PathStyle& style) {
    return RemoveFileExt(savedMesh, style) + ".LOG";
}

void TExportScript::Open(const std::string& savedMesh, const PathStyle& style) {
    file_ = File::CreateForWriting(ExportScriptPath(savedMesh, style));
    madeFolders_.clear();
}

void TExportScript::WriteHeader(const std::string& openedMesh) {
    WriteLines({"REM ----- New model from " + Quoted(openedMesh),
                "REM This file can be used for extract modified model and textures to separate Data Files "
                "structure",
                "MKDIR \"Data Files\"", "CD \"Data Files\"", "MKDIR \"Textures\"", "MKDIR \"Meshes\""});
}

void TExportScript::WriteTexturePresent(const std::string& dest, const std::string& folder) {
    WriteLinesThenPlacement({"REM texture already exist, original not copied"}, dest, "Textures", folder);
}

void TExportScript::WriteTextureConverted(const std::string& source, const std::string& dest,
                                          const std::string& folder) {
    WriteLinesThenPlacement({"REM texture converted " + Arrow(source, dest)}, dest, "Textures", folder);
}

void TExportScript::WriteTextureCopied(const std::string& source, const std::string& dest,
                                       const std::string& folder) {
    WriteLinesThenPlacement({"REM texture copied " + Arrow(source, dest)}, dest, "Textures", folder);
}

void TExportScript::WriteLinesThenPlacement(std::initializer_list<std::string> lines, const std::string& path,
                                            const std::string& top, const std::string& folder) {
    std::vector<std::string> all(lines);
    if (folder.empty() || HasForbiddenNameCharacter(ScriptPath(path), NativePathStyle())) {
        all.push_back(Placement(path, top.c_str()));
    } else {
        // The file goes where the game will look for it in the gathered tree; its
        // folder is made the first time it is needed.
        const std::string target = QuotedText(top + "\\" + folder);
        if (madeFolders_.insert(PathKey(top + "\\" + folder, WindowsPathStyle())).second)
            all.push_back("MKDIR " + target);
        all.push_back(Placement(path, target.c_str()));
    }
    WriteLines(all);
}

void TExportScript::WriteTexturePresentInArchive(const std::string& archive, const std::string& entry) {
    WriteLines({"REM texture already exist, original not copied",
                "REM texture in the game's archive " + Quoted(archive) + " as " + QuotedText(entry) +
                    ", the game provides it"});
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

void TExportScript::WriteMeshPlacement(const std::string& savedMesh, const std::string& folder) {
    WriteLinesThenPlacement({}, savedMesh, "Meshes", folder);
}

void TExportScript::Close() {
    file_.Close();
}

void TExportScript::WriteLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    if (file_.Write(text.data(), text.size()) != text.size()) throw IoError(kErrorDiskFull);
}

}  // namespace velmora
