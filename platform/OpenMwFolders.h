#pragma once

#include <string>
#include <vector>

namespace velmora {

// The folders one OpenMW install reads its openmw.cfg files from, and what the
// tokens of the paths in them stand for. Empty where the install has no such place.
struct OpenMwFolders {
    std::string name;          // the install's kind, for messages: "OpenMW", "OpenMW (Flatpak)"
    std::string local;         // ?local?: beside its program; its openmw.cfg, if any, is the first read
    std::string globalConfig;  // its global configuration, read where there is none beside the program
    std::string userConfig;    // ?userconfig?: the user's configuration folder
    std::string userData;      // ?userdata?: the user's data folder (saves, data-local)
    std::string globalData;    // ?global?: the install's shared data folder
    // For an install in a sandbox: the folder that its "/app" is, from outside.
    std::string sandboxApp;
};

// The OpenMW installs this system may hold, the most usual first: on Linux the
// one installed natively (its program found on PATH, global configuration in
// /etc/openmw, the user's in $XDG_CONFIG_HOME/openmw and $XDG_DATA_HOME/openmw),
// then the Flatpak (its files in the user's or the system's Flatpak folder, the
// user's under ~/.var/app/org.openmw.OpenMW); on Windows the user's
// Documents\My Games\OpenMW.
std::vector<OpenMwFolders> OpenMwInstallFolders();

// The file that holds the machine's registry where it is a file (a Wine prefix's
// system.reg), for messages that name where the game's key was looked for; empty
// on Windows.
std::string MachineRegistryFile();

}  // namespace velmora
