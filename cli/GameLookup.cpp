/*
 * Answers where the game finds a texture and words that answer for the two output forms.
 * TextureResolver reports a missing game and damaged archives once, when it is built, and then
 * serves lookups from a cache. FoundField and FoundJson turn a location into text.
 */
#include "cli/GameLookup.h"

#include "cli/Text.h"
#include "platform/NativePath.h"

namespace velmora::cli {

TextureResolver::TextureResolver(GameDataSources sources, Console& console) : gameData_(std::move(sources)) {
    // Reads the sources back from gameData_, because the parameter was moved from.
    ReportMissingGame(gameData_.Sources(), console);
    for (const std::string& message : gameData_.Refresh()) console.Message("", message);
}

const TextureLocation& TextureResolver::Find(const std::string& name) {
    const auto known = found_.find(name);
    if (known != found_.end()) return known->second;
    // A name found nowhere is cached too. The reference stays valid while later names are added,
    // as an unordered_map doesn't move its elements.
    return found_.emplace(name, gameData_.Find(name)).first->second;
}

void ReportMissingGame(const GameDataSources& sources, Console& console) {
    const std::string missing = NoGameFoundText(sources);
    if (missing.empty()) return;
    console.Message("", missing);
    console.Message("", PlacesLookedText(sources));
}

std::string FoundField(const TextureLocation& location) {
    switch (location.kind) {
        case TextureLocation::Kind::File:
            return TsvField(DisplayPath(location.path));
        case TextureLocation::Kind::Archive:
            // Each part is escaped by itself, then joined with "|".
            return TsvField(DisplayPath(location.path)) + "|" + TsvField(GameTextToUtf8(location.entry));
        case TextureLocation::Kind::Nowhere:
            break;
    }
    return {};
}

std::string FoundJson(const TextureLocation& location) {
    switch (location.kind) {
        case TextureLocation::Kind::File:
            return "{\"file\": " + JsonString(DisplayPath(location.path)) + "}";
        case TextureLocation::Kind::Archive:
            return "{\"archive\": " + JsonString(DisplayPath(location.path)) +
                   ", \"entry\": " + JsonString(GameTextToUtf8(location.entry)) + "}";
        case TextureLocation::Kind::Nowhere:
            break;
    }
    // Unquoted, so that it is JSON's null and not a string.
    return "null";
}

}  // namespace velmora::cli
