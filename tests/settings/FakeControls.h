/*
 * Stands in for the options window when the settings logic is tested. Each setter stores its value
 * in a public field and adds a short text to one shared list, so a test can check both the final
 * state and the order of the calls. The getters return the same fields. A test plays the user by
 * assigning a field directly, which records nothing and runs no handler.
 */
#pragma once

#include <string>
#include <vector>

#include "settings/Settings.h"

namespace velmora::test {

// The options window's controls at their design values, recording what the logic does.
struct FakeControls : OptionsControls {
    bool cdSwitch = false;
    std::string cdPath;
    bool tempSwitch = true;
    std::string tempPath;
    bool anyLength = false;
    bool renameTogether = true;
    // Grows with each setter call, even when the value stays the same, and is not cleared here.
    std::vector<std::string> events;
    bool cdGroupEnabled = true;
    bool tempGroupEnabled = true;

    bool CdSwitch() const override { return cdSwitch; }
    void SetCdSwitch(bool on) override {
        // No click is raised from here, so a "cd group enabled" that follows "cd on" was caused by
        // the logic under test.
        cdSwitch = on;
        events.push_back(on ? "cd on" : "cd off");
    }
    std::string CdPath() const override { return cdPath; }
    void SetCdPath(const std::string& text) override {
        cdPath = text;
        // An empty path is recorded as "cd path " with the space at the end.
        events.push_back("cd path " + text);
    }
    bool TempSwitch() const override { return tempSwitch; }
    void SetTempSwitch(bool on) override {
        tempSwitch = on;
        events.push_back(on ? "temp on" : "temp off");
    }
    std::string TempPath() const override { return tempPath; }
    void SetTempPath(const std::string& text) override {
        tempPath = text;
        events.push_back("temp path " + text);
    }
    bool RenameTogether() const override { return renameTogether; }
    void SetRenameTogether(bool on) override {
        renameTogether = on;
        events.push_back(on ? "together on" : "together off");
    }
    bool AnyLength() const override { return anyLength; }
    void SetAnyLength(bool on) override {
        anyLength = on;
        events.push_back(on ? "any length on" : "any length off");
    }
    void SetCdGroupEnabled(bool enabled) override {
        cdGroupEnabled = enabled;
        events.push_back(enabled ? "cd group enabled" : "cd group disabled");
    }
    void SetTempGroupEnabled(bool enabled) override {
        tempGroupEnabled = enabled;
        events.push_back(enabled ? "temp group enabled" : "temp group disabled");
    }
};

}  // namespace velmora::test
