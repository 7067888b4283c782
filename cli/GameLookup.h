#pragma once

#include <string>
#include <unordered_map>

#include "cli/Console.h"
#include "files/GameData.h"

namespace velmora::cli {

// Where the game finds the textures that many meshes name, by the game's own
// rules alone (not the windows' search path, whose current folder and CD folders
// the game never reads). Each name is looked up once per run.
class TextureResolver {
  public:
    // Reads the archives' indexes; each damaged archive is reported on the console,
    // and so is a game found nowhere.
    TextureResolver(GameDataSources sources, Console& console);

    const TextureLocation& Find(const std::string& name);

  private:
    GameDataView gameData_;
    std::unordered_map<std::string, TextureLocation> found_;
};

// Where the sources show no installed game: a message that says so and names
// every place looked at. Nothing otherwise.
void ReportMissingGame(const GameDataSources& sources, Console& console);

// The "found" column of the tab-separated form: the file's path, "ARCHIVE|ENTRY",
// or empty text; and the value of the JSON key "found".
std::string FoundField(const TextureLocation& location);
std::string FoundJson(const TextureLocation& location);

}  // namespace velmora::cli
