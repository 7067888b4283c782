#pragma once

#include <functional>
#include <string>

#include "platform/PathRules.h"
#include "platform/Registry.h"

namespace velmora {

// The per-user key of the program's settings, below HKEY_CURRENT_USER.
inline constexpr const char* SettingsKey = "\\Software\\Brisvel Software\\Velmora\\1.0";
inline constexpr const char* kUseCdromValue = "Use CDROM";
inline constexpr const char* kCdromPathValue = "CDROM Path";
inline constexpr const char* kUseWindowsTempValue = "Use Windows Temp";
inline constexpr const char* kTempPathValue = "Temp Path";
// Whether a texture name may change length where the mesh proves it safe.
inline constexpr const char* kAnyLengthValue = "Any Length";
// Whether renaming a texture renames every record of the mesh that names it.
inline constexpr const char* kRenameTogetherValue = "Rename Together";

// The four settings as stored, each at the options window's design value until
// it is read.
struct StoredSettings {
    bool useCdrom = false;
    std::string cdromPath;
    bool useWindowsTemp = true;
    std::string tempPath;
    // How many of the four were read, in the order above: the first read that
    // fails ends the load, and it and the values after it keep their design values.
    int valuesRead = 0;
    // Read on its own, whatever became of the four: off unless stored as a
    // non-zero number.
    bool anyLength = false;
    // Read on its own too: on unless stored as 0. A texture is one file, and a
    // mesh that names it from several records shows it on several shapes; a
    // rename that reaches only one of them is the usual slip, giving one shape
    // a texture of its own the rarer wish.
    bool renameTogether = true;
};

// Reads the settings from the current user's settings key. Failures are silent:
// a missing key reads nothing, a missing or empty path reads as empty text, and a
// missing switch or a value of the wrong type ends the load. The key is released
// in every case.
StoredSettings ReadStoredSettings(Registry& registry);

// Writes the four values in order, then "Any Length" and "Rename Together", creating the key where it
// is missing; the first failing write ends the save silently (valuesRead is not
// looked at).
void WriteStoredSettings(Registry& registry, const StoredSettings& settings);

// The options window's controls as the settings logic sees them. The controls are
// the live settings: the preview and the save read them as they stand.
class OptionsControls {
  public:
    virtual ~OptionsControls() = default;

    virtual bool CdSwitch() const = 0;
    // Sets the switch only; the logic runs the click handler itself.
    virtual void SetCdSwitch(bool on) = 0;
    virtual std::string CdPath() const = 0;
    virtual void SetCdPath(const std::string& text) = 0;

    virtual bool TempSwitch() const = 0;
    virtual void SetTempSwitch(bool on) = 0;
    virtual std::string TempPath() const = 0;
    virtual void SetTempPath(const std::string& text) = 0;

    virtual bool AnyLength() const = 0;
    virtual void SetAnyLength(bool on) = 0;
    virtual bool RenameTogether() const = 0;
    virtual void SetRenameTogether(bool on) = 0;

    // Enables or disables a group's frame (and with it everything inside), its
    // browse button, and colours its path box to match.
    virtual void SetCdGroupEnabled(bool enabled) = 0;
    virtual void SetTempGroupEnabled(bool enabled) = 0;
};

// The preview folder: the typed path while the system's folder is not used,
// otherwise the system's temporary folder; either way ending in a separator, and
// "\" when the text it comes from is empty.
std::string DeriveTempDir(bool useSystemTemp, const std::string& typedPath, const std::string& systemTempPath,
                          const PathStyle& style = NativePathStyle());

// The logic of the options window: loading and saving the four settings, and the
// two switches' click handlers, which also keep TempDir.
class OptionsLogic {
  public:
    OptionsLogic(OptionsControls& controls, Registry& registry, std::function<std::string()> systemTempPath,
                 PathStyle style = NativePathStyle());

    // Runs once when the window is created: settings load, then both click handlers.
    void FormCreate();
    // Puts the stored settings into the controls, as far as they could be read.
    void LoadSettings();
    // Stores the four values as the controls show them.
    void SaveSettings();

    void CheckBox1Click();
    void CheckBox2Click();
    // "OK": stores the settings, and the temporary folder shown becomes TempDir.
    void OkClick();
    // The temporary folder's box was filled through its browse button.
    void TempFolderChosen();

    // Empty until FormCreate; afterwards always ends in a separator.
    const std::string& TempDir() const { return tempDir_; }

  private:
    // TempDir from the controls as they stand.
    void TakeTempDir();

    OptionsControls& controls_;
    Registry& registry_;
    std::function<std::string()> systemTempPath_;
    PathStyle style_;
    std::string tempDir_;
};

}  // namespace velmora
