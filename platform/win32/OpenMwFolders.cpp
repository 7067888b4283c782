#include "platform/OpenMwFolders.h"

#include "platform/Folders.h"

namespace velmora {

std::vector<OpenMwFolders> OpenMwInstallFolders() {
    const std::string userFile = OpenMwConfigFile();
    if (userFile.empty()) return {};
    // OpenMW on Windows keeps the user's configuration and data in one folder; where
    // its program lies is not recorded anywhere it could be read from.
    OpenMwFolders install;
    install.name = "OpenMW";
    install.userConfig = userFile.substr(0, userFile.find_last_of('\\'));
    install.userData = install.userConfig;
    return {install};
}

std::string MachineRegistryFile() {
    return {};
}

}  // namespace velmora
