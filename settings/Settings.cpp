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

// A text: a missing or empty value reads as empty text; only unreadable data or
// data of another type than a string fails.
std::optional<std::string> ReadText(Registry& registry, const char* name) {
    StringValue value = ReadStringValue(registry, name);
    if (value.status != StringValueStatus::Read && value.status != StringValueStatus::Missing)
        return std::nullopt;
    return std::move(value.text);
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

StoredSettings ReadStoredSettings(Registry& registry) {
    StoredSettings settings;
    KeyCloser closer(registry);
    // The open is not tested: without a current key the first read fails.
    (void)registry.OpenKeyReadOnly(RegistryRoot::CurrentUser, SettingsKey);
    [&] {
        const auto useCdrom = ReadNumber(registry, kUseCdromValue);
        if (!useCdrom) return;
        settings.useCdrom = *useCdrom != 0;
        ++settings.valuesRead;
        const auto cdromPath = ReadText(registry, kCdromPathValue);
        if (!cdromPath) return;
        settings.cdromPath = *cdromPath;
        ++settings.valuesRead;
        const auto useTemp = ReadNumber(registry, kUseWindowsTempValue);
        if (!useTemp) return;
        settings.useWindowsTemp = *useTemp != 0;
        ++settings.valuesRead;
        const auto tempPath = ReadText(registry, kTempPathValue);
        if (!tempPath) return;
        settings.tempPath = *tempPath;
        ++settings.valuesRead;
    }();
    // Newer than the four: a key written before it existed reads as off.
    const auto anyLength = ReadNumber(registry, kAnyLengthValue);
    settings.anyLength = anyLength.value_or(0) != 0;
    const auto renameTogether = ReadNumber(registry, kRenameTogetherValue);
    settings.renameTogether = renameTogether.value_or(1) != 0;
    return settings;
}

void WriteStoredSettings(Registry& registry, const StoredSettings& settings) {
    KeyCloser closer(registry);
    // The create is not tested: without a current key the first write fails.
    (void)registry.CreateKey(RegistryRoot::CurrentUser, SettingsKey);
    (void)(WriteNumber(registry, kUseCdromValue, settings.useCdrom) &&
           WriteText(registry, kCdromPathValue, settings.cdromPath) &&
           WriteNumber(registry, kUseWindowsTempValue, settings.useWindowsTemp) &&
           WriteText(registry, kTempPathValue, settings.tempPath) &&
           WriteNumber(registry, kAnyLengthValue, settings.anyLength) &&
           WriteNumber(registry, kRenameTogetherValue, settings.renameTogether));
}

std::string DeriveTempDir(bool useSystemTemp, const std::string& typedPath, const std::string& systemTempPath,
                          const PathStyle& style) {
    return WithTrailingSeparator(useSystemTemp ? systemTempPath : typedPath, style);
}

OptionsLogic::OptionsLogic(OptionsControls& controls, Registry& registry,
                           std::function<std::string()> systemTempPath, PathStyle style)
    : controls_(controls), registry_(registry), systemTempPath_(std::move(systemTempPath)), style_(style) {}

void OptionsLogic::FormCreate() {
    LoadSettings();
    CheckBox1Click();
    CheckBox2Click();
}

void OptionsLogic::LoadSettings() {
    const StoredSettings stored = ReadStoredSettings(registry_);
    if (controls_.AnyLength() != stored.anyLength) controls_.SetAnyLength(stored.anyLength);
    if (controls_.RenameTogether() != stored.renameTogether)
        controls_.SetRenameTogether(stored.renameTogether);
    // Controls take the values read, in order. A switch that changes runs its
    // click handler at once, as a user's click would.
    if (stored.valuesRead < 1) return;
    if (controls_.CdSwitch() != stored.useCdrom) {
        controls_.SetCdSwitch(stored.useCdrom);
        CheckBox1Click();
    }
    if (stored.valuesRead < 2) return;
    controls_.SetCdPath(stored.cdromPath);
    if (stored.valuesRead < 3) return;
    if (controls_.TempSwitch() != stored.useWindowsTemp) {
        controls_.SetTempSwitch(stored.useWindowsTemp);
        CheckBox2Click();
    }
    if (stored.valuesRead < 4) return;
    controls_.SetTempPath(stored.tempPath);
}

void OptionsLogic::SaveSettings() {
    WriteStoredSettings(
        registry_, {controls_.CdSwitch(), controls_.CdPath(), controls_.TempSwitch(), controls_.TempPath(), 4,
                    controls_.AnyLength(), controls_.RenameTogether()});
}

void OptionsLogic::CheckBox1Click() {
    controls_.SetCdGroupEnabled(controls_.CdSwitch());
}

void OptionsLogic::CheckBox2Click() {
    controls_.SetTempGroupEnabled(!controls_.TempSwitch());
    TakeTempDir();
}

void OptionsLogic::OkClick() {
    SaveSettings();
    TakeTempDir();
}

void OptionsLogic::TempFolderChosen() {
    TakeTempDir();
}

void OptionsLogic::TakeTempDir() {
    // The typed folder counts only while the system's folder is not used.
    tempDir_ = !controls_.TempSwitch() ? DeriveTempDir(false, controls_.TempPath(), std::string(), style_)
                                       : DeriveTempDir(true, std::string(), systemTempPath_(), style_);
}

}  // namespace velmora
