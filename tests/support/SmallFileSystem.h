#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

namespace velmora::test {

// A real, small file system (tmpfs) mounted on a fresh folder for one test, to
// see what a full disk does. Mounting needs root; unmounted and removed when the
// object goes.
class SmallFileSystem {
  public:
    // bytes: its size; files: how many files and folders it may hold (0: no
    // limit beyond the size). Null, with the reason in whyNot, where it cannot be
    // mounted.
    static std::unique_ptr<SmallFileSystem> Mount(std::size_t bytes, std::size_t files, std::string& whyNot);
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    ~SmallFileSystem();

    const std::filesystem::path& Path() const { return path_; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

  private:
    explicit SmallFileSystem(std::filesystem::path path) : path_(std::move(path)) {}
    std::filesystem::path path_;
};

// Runs check in a child process that has given up root, so that file
// permissions hold as they do for a user; returns its exit code (or 128 + the
// signal that ended it). Where the test is not root the check runs in a child
// all the same.
int RunWithoutRoot(int (*check)(const std::string& argument), const std::string& argument);

}  // namespace velmora::test
