/*
 * Carries the main window's placement, dialog folders and recent meshes to and from a registry key
 * of the current user. Reading starts from a default WindowState and replaces only the parts whose
 * stored data pass their checks, so one damaged value does not cost the others. Writing ignores
 * the result of each single value for the same reason. AddRecentMesh changes only the list in
 * memory; the registry sees it at the next WriteWindowState.
 */
#include "settings/WindowState.h"

#include <algorithm>
#include <utility>

namespace velmora {

namespace {

constexpr const char* kLeftValue = "Left";
constexpr const char* kTopValue = "Top";
constexpr const char* kWidthValue = "Width";
constexpr const char* kHeightValue = "Height";
constexpr const char* kMaximizedValue = "Maximized";
constexpr const char* kSplitterValue = "Splitter";
constexpr const char* kOpenFolderValue = "Open Folder";
constexpr const char* kSaveFolderValue = "Save Folder";

// Value names count from 1: index 0 is "Recent 1", index 7 is "Recent 8".
std::string RecentValue(std::size_t index) {
    return "Recent " + std::to_string(index + 1);
}

// Takes only a REG_DWORD of exactly 4 bytes. The size is tested again after the read because the
// loop indexes data[0] to data[3].
std::optional<std::int32_t> ReadNumber(Registry& registry, const char* name) {
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    if (!registry.QueryValue(name, type, size) || type != kRegDword || size != 4) return std::nullopt;
    std::vector<std::uint8_t> data;
    if (!registry.ReadValue(name, data) || data.size() != 4) return std::nullopt;
    std::uint32_t value = 0;
    // Lowest byte first: 2C 01 00 00 gives 0x12C, which is 300.
    for (std::size_t i = 0; i < 4; ++i) value |= std::uint32_t{data[i]} << (8 * i);
    // The cast brings back the sign: FF FF FF FF reads as -1. Left and Top can be negative on a
    // desktop with several monitors.
    return static_cast<std::int32_t>(value);
}

std::string ReadText(Registry& registry, const std::string& name) {
    StringValue value = ReadStringValue(registry, name);
    return value.status == StringValueStatus::Read ? std::move(value.text) : std::string();
}

void WriteNumber(Registry& registry, const char* name, std::int32_t number) {
    // Shifting an unsigned copy splits a negative number into the same four bytes that ReadNumber
    // joins again.
    const auto value = static_cast<std::uint32_t>(number);
    (void)registry.SetValue(name, kRegDword,
                            {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                             static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)});
}

void WriteText(Registry& registry, const std::string& name, const std::string& text) {
    std::vector<std::uint8_t> data(text.begin(), text.end());
    // A REG_SZ value includes its closing zero, so an empty text is stored as one zero byte.
    data.push_back(0);
    (void)registry.SetValue(name, kRegSz, data);
}

}  // namespace

WindowState ReadWindowState(Registry& registry) {
    WindowState state;
    KeyCloser closer(registry);
    if (!registry.OpenKeyReadOnly(RegistryRoot::CurrentUser, kWindowStateKey)) return state;
    const auto left = ReadNumber(registry, kLeftValue);
    const auto top = ReadNumber(registry, kTopValue);
    const auto width = ReadNumber(registry, kWidthValue);
    const auto height = ReadNumber(registry, kHeightValue);
    // The bounds are taken whole or not at all: one missing number drops the other three. A size
    // of 100 by 100 still passes, 99 by 500 does not; the position is not limited.
    if (left && top && width && height && *width >= 100 && *height >= 100) {
        state.bounds = StoredBounds{*left, *top, *width, *height};
    }
    state.maximized = ReadNumber(registry, kMaximizedValue).value_or(0) != 0;
    // A negative width becomes 0, which stands for the designed width.
    state.splitter = std::max(0, ReadNumber(registry, kSplitterValue).value_or(0));
    state.openFolder = ReadText(registry, kOpenFolderValue);
    state.saveFolder = ReadText(registry, kSaveFolderValue);
    for (std::size_t i = 0; i < kMaxRecentMeshes; ++i) {
        std::string mesh = ReadText(registry, RecentValue(i));
        // The list ends at its first gap.
        if (mesh.empty()) break;
        state.recentMeshes.push_back(std::move(mesh));
    }
    return state;
}

void WriteWindowState(Registry& registry, const WindowState& state) {
    KeyCloser closer(registry);
    if (!registry.CreateKey(RegistryRoot::CurrentUser, kWindowStateKey)) return;
    // Without bounds the four numbers already stored stay untouched, and the next read finds them
    // again.
    if (state.bounds) {
        WriteNumber(registry, kLeftValue, state.bounds->left);
        WriteNumber(registry, kTopValue, state.bounds->top);
        WriteNumber(registry, kWidthValue, state.bounds->width);
        WriteNumber(registry, kHeightValue, state.bounds->height);
    }
    WriteNumber(registry, kMaximizedValue, state.maximized ? 1 : 0);
    WriteNumber(registry, kSplitterValue, state.splitter);
    WriteText(registry, kOpenFolderValue, state.openFolder);
    WriteText(registry, kSaveFolderValue, state.saveFolder);
    // All the slots are written, not just those in use. With three meshes, "Recent 4" to "Recent
    // 8" become empty, which wipes a longer list stored before and gives the reader the gap it
    // stops at.
    for (std::size_t i = 0; i < kMaxRecentMeshes; ++i) {
        WriteText(registry, RecentValue(i),
                  i < state.recentMeshes.size() ? state.recentMeshes[i] : std::string());
    }
}

void AddRecentMesh(std::vector<std::string>& recent, const std::string& path, const PathStyle& style) {
    // The path is read again after the erase, so it must not refer to an element of the list.
    const std::string key = PathKey(path, style);
    std::erase_if(recent, [&](const std::string& known) { return PathKey(known, style) == key; });
    recent.insert(recent.begin(), path);
    // The insert can bring a full list to nine; the resize then drops the oldest, at the end.
    if (recent.size() > kMaxRecentMeshes) recent.resize(kMaxRecentMeshes);
}

}  // namespace velmora
