// ExportScriptPath over any saved mesh path, under the Windows, POSIX and code
// page 932 styles.
//
// Invariants:
// - the script's path ends in ".LOG", which is its extension;
// - it keeps the mesh's path up to the mesh's extension byte for byte, so it is
//   in the mesh's folder; a mesh without extension gets ".LOG" added;
// - the script's own script path is itself (both unless the name ends in the
//   first byte of a double-byte character).

#include <cstdint>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "platform/PathRules.h"
#include "save/ExportScript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 1024) return 0;
    const velmora::PathStyle styles[] = {
        velmora::WindowsPathStyle(), velmora::PosixPathStyle(), {false, &velmora::IsLeadByteCodePage932}};
    const velmora::PathStyle& style = styles[data[0] % 3];
    const std::string mesh(reinterpret_cast<const char*>(data + 1), size - 1);

    const std::string script = velmora::ExportScriptPath(mesh, style);
    FUZZ_CHECK(script.size() >= 4 && script.compare(script.size() - 4, 4, ".LOG") == 0);
    // Unless the name ends in the first byte of a double-byte character, which
    // then takes the "." as its second byte (as it would on Windows).
    const std::string stemOfMesh = velmora::RemoveFileExt(mesh, style);
    const bool openLeadByte =
        style.isLeadByte != nullptr && !stemOfMesh.empty() &&
        velmora::CharacterStart(stemOfMesh, stemOfMesh.size() - 1, style) == stemOfMesh.size() - 1 &&
        style.isLeadByte(static_cast<unsigned char>(stemOfMesh.back()));
    if (!openLeadByte) {
        FUZZ_CHECK(velmora::ExtractFileExt(script, style) == ".LOG");
        FUZZ_CHECK(velmora::ExportScriptPath(script, style) == script);
    }
    const std::string stem = script.substr(0, script.size() - 4);
    FUZZ_CHECK(mesh.compare(0, stem.size(), stem) == 0);
    const std::string meshExtension = mesh.substr(stem.size());
    FUZZ_CHECK(meshExtension == velmora::ExtractFileExt(mesh, style));
    return 0;
}
