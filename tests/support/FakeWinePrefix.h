#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace velmora::test {

// Sets an environment variable (or removes it, for nullopt) while the object
// lives, then puts back what was there.
class ScopedEnvironment {
  public:
    ScopedEnvironment(std::string name, const std::optional<std::string>& value);
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment();

  private:
    std::string name_;
    std::optional<std::string> saved_;
};

// A throw-away Wine prefix and per-user registry file, so that tests never touch
// the real user's: WINEPREFIX, XDG_CONFIG_HOME and XDG_DATA_HOME point into a temporary folder
// while the object lives. Each drive letter gets a dosdevices link to a folder of
// its own (the prefix's "drive_c", beside it "drive_d", ...).
class FakeWinePrefix {
  public:
    explicit FakeWinePrefix(const std::string& driveLetters = "c");

    const std::filesystem::path& Root() const { return dir_.Path(); }
    std::filesystem::path Prefix() const { return Root() / "prefix"; }
    // The folder that drive letter's link points to.
    std::filesystem::path Drive(char letter) const;
    std::filesystem::path ConfigHome() const { return Root() / "config"; }
    std::filesystem::path DataHome() const { return Root() / "data"; }
    // The per-user registry file ($XDG_CONFIG_HOME/velmora/registry.reg).
    std::filesystem::path RegistryFile() const { return ConfigHome() / "velmora" / "registry.reg"; }

    // Writes the prefix's system.reg as Wine does (64-bit prefix): Wine's header,
    // then the given key sections.
    void WriteSystemReg(const std::string& sections) const;
    // A system.reg with the game's key in the 32-bit view naming installPath (a
    // Windows path such as "C:\Games\Morrowind"), among a few of Wine's own keys.
    void WriteGameKey(const std::string& installPath) const;
    // Writes the per-user registry file as it stands.
    void WriteRegistryFile(const std::string& text) const;

  private:
    TempDir dir_;
    ScopedEnvironment prefix_;
    ScopedEnvironment config_;
    ScopedEnvironment data_;
};

// A text as registry files write it inside quotes: "\" and '"' escaped.
std::string RegEscape(const std::string& text);

}  // namespace velmora::test
