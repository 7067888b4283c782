/*
 * Works out where a renamed texture is written and whether its bytes need the codec, from names
 * and the found location alone; no file is touched. PlanTexturePlacement strips a leading textures
 * folder, compares extensions without regard to case, and lets a DDS found for another format pass
 * unconverted.
 */
#include "files/TexturePlacement.h"

namespace velmora {

namespace {

bool SameExtension(const std::string& a, const std::string& b, const PathStyle& style) {
    return AsciiUpper(ExtractFileExt(a, style)) == AsciiUpper(ExtractFileExt(b, style));
}

}  // namespace

std::string NameInTexturesFolder(const std::string& newName) {
    // "textures" and the separator after it; "/" counts on every system, as it
    // does for the game.
    constexpr std::size_t kPrefix = 9;
    // With nothing after the separator the name stays whole, so the result is never an empty name.
    const char separator = newName.size() > kPrefix ? newName[kPrefix - 1] : '\0';
    if ((separator == '\\' || separator == '/') && AsciiUpper(newName.substr(0, kPrefix - 1)) == "TEXTURES")
        return newName.substr(kPrefix);
    return newName;
}

TextureTarget PlanTexturePlacement(const std::string& newName, const std::string& origName,
                                   const TextureLocation& source, const std::string& texturesDir,
                                   const PathStyle& style) {
    const std::string name = NameInTexturesFolder(newName);
    const bool keepsExtension = SameExtension(newName, origName, style);
    const std::string found = source.kind == TextureLocation::Kind::Archive ? source.entry : source.path;
    const bool standIn = source.kind != TextureLocation::Kind::Nowhere &&
                         SameExtension(found, "x.dds", style) && !SameExtension(origName, "x.dds", style);
    // With "a.tga" found as "a.dds", the new name "textures\b.tga" gives "b.dds", copied; "b.bmp"
    // falls through and is converted.
    if (standIn && keepsExtension) return {texturesDir + RemoveFileExt(name, style) + ".dds", false};
    return {texturesDir + name, !keepsExtension};
}

}  // namespace velmora
