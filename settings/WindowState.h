#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/PathRules.h"
#include "platform/Registry.h"

namespace velmora {

// The main window's state between runs, in a key of its own below the settings key.
inline constexpr const char* kWindowStateKey = "\\Software\\Brisvel Software\\Velmora\\1.0\\Main Window";
inline constexpr std::size_t kMaxRecentMeshes = 8;

struct StoredBounds {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    friend bool operator==(const StoredBounds&, const StoredBounds&) = default;
};

struct WindowState {
    // The window's place when neither minimised nor maximised; none before the first close.
    std::optional<StoredBounds> bounds;
    bool maximized = false;
    // The width of the texture list's side of the splitter; 0 for the designed width.
    std::int32_t splitter = 0;
    // The folders the open and the save dialog last chose a file in.
    std::string openFolder;
    std::string saveFolder;
    // Meshes opened, the latest first, each once.
    std::vector<std::string> recentMeshes;

    friend bool operator==(const WindowState&, const WindowState&) = default;
};

// Reads what there is; a value that is missing or of the wrong type keeps its
// default, and a window of less than 100 by 100 pixels counts as none. Silent.
WindowState ReadWindowState(Registry& registry);
// Writes every value, creating the key; silent, as the settings are.
void WriteWindowState(Registry& registry, const WindowState& state);

// Puts the mesh first in the list, once (two spellings of one path are one mesh),
// keeping at most kMaxRecentMeshes.
void AddRecentMesh(std::vector<std::string>& recent, const std::string& path,
                   const PathStyle& style = NativePathStyle());

}  // namespace velmora
