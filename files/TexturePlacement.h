#pragma once

#include <string>

#include "files/GameData.h"
#include "platform/PathRules.h"

namespace velmora {

// The path of a renamed texture below the game's Textures folder: the new name
// without a leading "textures\" (any case, "\" or "/"), which would otherwise put
// it into Textures\textures\, where the game never looks.
std::string NameInTexturesFolder(const std::string& newName);

// How a renamed texture is placed, given where its original was found.
struct TextureTarget {
    std::string dest;      // the file to write
    bool convert = false;  // through the image codec; otherwise the source's bytes as they are
};

// Placed under its new name in texturesDir, converted where the extension
// changed. Where the original was found only as its ".dds" stand-in and the new
// name keeps the original's extension, the game will look for the new name's
// ".dds" first: the DDS is placed as it is under the new name with ".dds".
TextureTarget PlanTexturePlacement(const std::string& newName, const std::string& origName,
                                   const TextureLocation& source, const std::string& texturesDir,
                                   const PathStyle& style = NativePathStyle());

}  // namespace velmora
