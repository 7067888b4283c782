#include "cli/GameLookup.h"

#include "cli/Text.h"

namespace velmora::cli {

TextureResolver::TextureResolver(TGameDataSources sources, Console& console) : gameData_(std::move(sources)) {
    for (const std::string& message : gameData_.Refresh()) console.Message("", message);
}

const TTextureLocation& TextureResolver::Find(const std::string& name) {
    const auto known = found_.find(name);
    if (known != found_.end()) return known->second;
    return found_.emplace(name, gameData_.Find(name)).first->second;
}

std::string FoundField(const TTextureLocation& location) {
    switch (location.kind) {
        case TTextureLocation::Kind::File:
            return TsvField(location.path);
        case TTextureLocation::Kind::Archive:
            return TsvField(location.path) + "|" + TsvField(GameTextToUtf8(location.entry));
        case TTextureLocation::Kind::Nowhere:
            break;
    }
    return {};
}

std::string FoundJson(const TTextureLocation& location) {
    switch (location.kind) {
        case TTextureLocation::Kind::File:
            return "{\"file\": " + JsonString(location.path) + "}";
        case TTextureLocation::Kind::Archive:
            return "{\"archive\": " + JsonString(location.path) +
                   ", \"entry\": " + JsonString(GameTextToUtf8(location.entry)) + "}";
        case TTextureLocation::Kind::Nowhere:
            break;
    }
    return "null";
}

}  // namespace velmora::cli
