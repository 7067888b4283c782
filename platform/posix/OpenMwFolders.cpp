#include "platform/OpenMwFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/Folders.h"
#include "platform/posix/Environment.h"

namespace velmora {

namespace {

bool IsFolder(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The folder of the first program of that name on PATH, links followed (a
// packaged program is often a link in /usr/bin to its real place); empty when
// there is none.
std::string ProgramFolderOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string folders = path == nullptr ? std::string() : std::string(path);
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        start = end + 1;
        // An empty entry or a relative one depends on the current folder; OpenMW is never looked for there.
        if (folder.empty() || folder.front() != '/') continue;
        const std::string candidate = folder + "/" + program;
        struct stat status {};
        if (::stat(candidate.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
            ::access(candidate.c_str(), X_OK) != 0)
            continue;
        char* real = ::realpath(candidate.c_str(), nullptr);
        if (real == nullptr) continue;
        std::string resolved(real);
        std::free(real);
        return resolved.substr(0, resolved.find_last_of('/'));
    }
    return {};
}

}  // namespace

std::vector<OpenMwFolders> OpenMwInstallFolders() {
    std::vector<OpenMwFolders> installs;
    OpenMwFolders native;
    native.name = "OpenMW";
    native.local = ProgramFolderOnPath("openmw");
    native.globalConfig = "/etc/openmw";
    // OpenMwConfigFile() is the user's openmw.cfg; its folder is the user's configuration.
    const std::string userFile = OpenMwConfigFile();
    native.userConfig = userFile.substr(0, userFile.find_last_of('/'));
    native.userData = DataHomeDir() + "/openmw";
    native.globalData = "/usr/share/games/openmw";
    installs.push_back(std::move(native));

    // The Flatpak keeps the user's files under ~/.var/app, and its own in the
    // user's Flatpak installation or else the system's.
    const std::string app = "/app/org.openmw.OpenMW/current/active/files";
    std::string files = DataHomeDir() + "/flatpak" + app;
    if (!IsFolder(files)) files = "/var/lib/flatpak" + app;
    const std::string sandbox = HomeDir() + "/.var/app/org.openmw.OpenMW";
    OpenMwFolders flatpak;
    flatpak.name = "OpenMW (Flatpak)";
    flatpak.local = files + "/bin";
    flatpak.globalConfig = files + "/etc/openmw";
    flatpak.userConfig = sandbox + "/config/openmw";
    flatpak.userData = sandbox + "/data/openmw";
    flatpak.globalData = files + "/share/games/openmw";
    flatpak.sandboxApp = files;
    installs.push_back(std::move(flatpak));
    return installs;
}

std::string MachineRegistryFile() {
    return WinePrefixDir() + "/system.reg";
}

}  // namespace velmora
