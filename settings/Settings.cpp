#include "settings/Settings.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace velmora {

namespace {

// A 32-bit number: fails unless the value exists, is REG_DWORD and fits in 4 bytes.
std::optional<std::uint32_t> ReadNumber(Registry& registry, const char* name) {
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    if (!registry.QueryValue(name, type, size) || type != kRegDword || size > 4) return std::nullopt;
    std::vector<std::uint8_t> data;
    if (!registry.ReadValue(name, data)) return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < data.size() && i < 4; ++i) value |= std::uint32_t{data[i]} << (8 * i);
    return value;
}

// A text: a missing or empty value reads as empty text; only data of another type
// than a string fails. Environment references stay as they are.
std::optional<std::string> ReadText(Registry& registry, const char* name) {
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    if (!registry.QueryValue(name, type, size) || size == 0) return std::string();
    std::vector<std::uint8_t> data;
    if (!registry.ReadValue(name, data)) return std::nullopt;
    if (type != kRegSz && type != kRegExpandSz) return std::nullopt;
    std::string text(data.begin(), data.end());
    return text.substr(0, text.find('\0'));
}

bool WriteNumber(Registry& registry, const char* name, bool on) {
    return registry.SetValue(name, kRegDword, {on ? std::uint8_t{1} : std::uint8_t{0}, 0, 0, 0});
}

bool WriteText(Registry& registry, const char* name, const std::string& text) {
    std::vector<std::uint8_t> data(text.begin(), text.end());
    data.push_back(0);
    return registry.SetValue(name, kRegSz, data);
}

}  // namespace

std::string DeriveTempDir(bool useSystemTemp, const std::string& typedPath, const std::string& systemTempPath,
                          const PathStyle& style) {
    return WithTrailingSeparator(useSystemTemp ? systemTempPath : typedPath, style);
}

TOptionsLogic::TOptionsLogic(TOptionsControls& controls, Registry& registry,
                             std::function<std::string()> systemTempPath, PathStyle style)
    : controls_(controls), registry_(registry), systemTempPath_(std::move(systemTempPath)), style_(style) {}

void TOptionsLogic::FormCreate() {
    LoadSettings();
    CheckBox1Click();
    CheckBox2Click();
}

void TOptionsLogic::LoadSettings() {
    // The open is not tested: without a current key the first read fails.
    registry_.OpenKeyReadOnly(RegistryRoot::CurrentUser, SettingsKey);
    // A switch that changes runs its click handler at once, as a user's click would.
    [&] {
        const auto useCdrom = ReadNumber(registry_, UseCdromValue);
        if (!useCdrom) return;
        if (controls_.CdSwitch() != (*useCdrom != 0)) {
            controls_.SetCdSwitch(*useCdrom != 0);
            CheckBox1Click();
        }
        const auto cdromPath = ReadText(registry_, CdromPathValue);
        if (!cdromPath) return;
        controls_.SetCdPath(*cdromPath);
        const auto useTemp = ReadNumber(registry_, UseWindowsTempValue);
        if (!useTemp) return;
        if (controls_.TempSwitch() != (*useTemp != 0)) {
            controls_.SetTempSwitch(*useTemp != 0);
            CheckBox2Click();
        }
        const auto tempPath = ReadText(registry_, TempPathValue);
        if (!tempPath) return;
        controls_.SetTempPath(*tempPath);
    }();
    registry_.CloseKey();
}

void TOptionsLogic::SaveSettings() {
    // The create is not tested: without a current key the first write fails.
    registry_.CreateKey(RegistryRoot::CurrentUser, SettingsKey);
    (void)(WriteNumber(registry_, UseCdromValue, controls_.CdSwitch()) &&
           WriteText(registry_, CdromPathValue, controls_.CdPath()) &&
           WriteNumber(registry_, UseWindowsTempValue, controls_.TempSwitch()) &&
           WriteText(registry_, TempPathValue, controls_.TempPath()));
    registry_.CloseKey();
}

void TOptionsLogic::CheckBox1Click() {
    controls_.SetCdGroupEnabled(controls_.CdSwitch());
}

void TOptionsLogic::CheckBox2Click() {
    // The typed folder counts only while the system's folder is not used.
    const bool typedPathInUse = !controls_.TempSwitch();
    controls_.SetTempGroupEnabled(typedPathInUse);
    tempDir_ = typedPathInUse ? DeriveTempDir(false, controls_.TempPath(), std::string(), style_)
                              : DeriveTempDir(true, std::string(), systemTempPath_(), style_);
}

}  // namespace velmora
