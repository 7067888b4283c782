/*
 * Builds a Wine prefix in a temporary folder and points the environment at it. The constructor
 * sets the three variables, then makes the prefix, the config folder and a dosdevices link for
 * each drive letter; the Write methods fill in registry files afterwards, as a test needs them.
 * The data folder is only named in the environment, not created. When the object goes, the
 * variables get their former values back before the folder is deleted.
 */
#include "support/FakeWinePrefix.h"

#include <cstdlib>

namespace velmora::test {

namespace fs = std::filesystem;

ScopedEnvironment::ScopedEnvironment(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
    // The old value is copied at once, since setenv may invalidate the pointer getenv gave. A
    // variable that was unset leaves saved_ empty, which the destructor tells apart from one set
    // to an empty text.
    if (const char* old = std::getenv(name_.c_str())) saved_ = old;
    if (value) {
        ::setenv(name_.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name_.c_str());
    }
}

ScopedEnvironment::~ScopedEnvironment() {
    if (saved_) {
        ::setenv(name_.c_str(), saved_->c_str(), 1);
    } else {
        ::unsetenv(name_.c_str());
    }
}

// dir_ is declared before the three variables, so its path exists when they are set, and it is
// destroyed after them.
FakeWinePrefix::FakeWinePrefix(const std::string& driveLetters)
    : prefix_("WINEPREFIX", (dir_.Path() / "prefix").string()),
      config_("XDG_CONFIG_HOME", (dir_.Path() / "config").string()),
      data_("XDG_DATA_HOME", (dir_.Path() / "data").string()) {
    fs::create_directories(Prefix() / "dosdevices");
    fs::create_directories(ConfigHome());
    for (const char letter : driveLetters) {
        fs::create_directories(Drive(letter));
        // As Wine makes them: relative for its own drive c, absolute elsewhere.
        const fs::path target = letter == 'c' ? fs::path("../drive_c") : Drive(letter);
        // With "cd", "c:" links to ../drive_c, which resolves from dosdevices into the prefix, and
        // "d:" links to drive_d beside the prefix.
        fs::create_symlink(target, Prefix() / "dosdevices" / (std::string(1, letter) + ":"));
    }
}

fs::path FakeWinePrefix::Drive(char letter) const {
    return letter == 'c' ? Prefix() / "drive_c" : Root() / ("drive_" + std::string(1, letter));
}

void FakeWinePrefix::WriteSystemReg(const std::string& sections) const {
    WriteText(Prefix() / "system.reg",
              "WINE REGISTRY Version 2\n"
              ";; All keys relative to \\\\Machine\n"
              "\n"
              "#arch=win64\n"
              "\n" +
                  sections);
}

void FakeWinePrefix::WriteGameKey(const std::string& installPath) const {
    WriteSystemReg(
        "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion] 1700000000\n"
        "#time=1da17c0f3a1b2c4\n"
        "\"CommonFilesDir\"=\"C:\\\\Program Files\\\\Common Files\"\n"
        "\"ProgramFilesDir\"=\"C:\\\\Program Files\"\n"
        "\"ProgramFilesPath\"=str(2):\"%ProgramFiles%\"\n"
        "\n"
        "[Software\\\\Wow6432Node\\\\Bethesda Softworks\\\\Morrowind] 1700000000\n"
        "#time=1da17c0f3a1b2c4\n"
        "\"Installed Path\"=\"" +
        RegEscape(installPath) +
        "\"\n"
        "\"Language\"=\"English\"\n"
        "\"Patch\"=dword:00000001\n"
        "\n"
        "[Software\\\\Wow6432Node\\\\Microsoft\\\\Windows\\\\CurrentVersion] 1700000000\n"
        "#time=1da17c0f3a1b2c4\n"
        "\"ProgramFilesDir\"=\"C:\\\\Program Files (x86)\"\n");
}

void FakeWinePrefix::WriteRegistryFile(const std::string& text) const {
    // The constructor makes the config folder but not the velmora folder in it, and WriteText
    // creates no folders.
    fs::create_directories(RegistryFile().parent_path());
    WriteText(RegistryFile(), text);
}

std::string RegEscape(const std::string& text) {
    std::string out;
    for (const char c : text) {
        // The backslash goes in before the character itself, so C:\Games becomes C:\\Games.
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace velmora::test
