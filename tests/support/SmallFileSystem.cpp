/*
 * Gives tests a tmpfs of limited size and a way to run a check as an unprivileged user. Mount
 * either returns an object that owns the mounted folder or cleans up and reports why it could not.
 * RunWithoutRoot forks, so the parent keeps its own rights.
 */
#include "support/SmallFileSystem.h"

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/TempDir.h"

namespace velmora::test {

namespace fs = std::filesystem;

std::unique_ptr<SmallFileSystem> SmallFileSystem::Mount(std::size_t bytes, std::size_t files,
                                                        std::string& whyNot) {
    if (::geteuid() != 0) {
        whyNot = "mounting a small tmpfs needs root";
        return nullptr;
    }
    std::string folder = (fs::temp_directory_path() / "velmora-smallfs-XXXXXX").string();
    // mkdtemp replaces the X's in place, so folder holds the real name afterwards.
    if (::mkdtemp(folder.data()) == nullptr) {
        whyNot = std::string("cannot make a mount point: ") + std::strerror(errno);
        return nullptr;
    }
    std::string options = "mode=0777,size=" + std::to_string(bytes);
    if (files > 0) options += ",nr_inodes=" + std::to_string(files);
    if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        // The reason is taken before rmdir, which may change errno.
        whyNot = std::string("mounting a tmpfs was refused: ") + std::strerror(errno);
        ::rmdir(folder.c_str());
        return nullptr;
    }
    return std::unique_ptr<SmallFileSystem>(new SmallFileSystem(folder));
}

SmallFileSystem::~SmallFileSystem() {
    ::umount2(path_.c_str(), MNT_DETACH);
    ::rmdir(path_.c_str());
}

int RunWithoutRoot(int (*check)(const std::string& argument), const std::string& argument) {
    const pid_t child = ::fork();
    // The group is changed first, since the process may no longer do so once it has given up root.
    // _exit skips the exit handlers and stream buffers copied from the parent.
    if (child == 0) {
        // nobody / nogroup
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(125);
        ::_exit(check(argument));
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return 126;
    // A check ended by SIGABRT (6) gives 134.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace velmora::test
