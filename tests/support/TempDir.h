#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace velmora::test {

// A fresh folder for one test, removed with everything in it afterwards.
class TempDir {
  public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    const std::filesystem::path& Path() const { return path_; }
    // The path of a name inside the folder, as text.
    std::string File(const std::string& name) const;

  private:
    std::filesystem::path path_;
};

std::vector<unsigned char> ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::vector<unsigned char>& bytes);
void WriteText(const std::filesystem::path& path, const std::string& text);
std::string ReadText(const std::filesystem::path& path);

// A file of the test data folder.
std::filesystem::path DataFile(const std::string& name);

// Files of the folder (recursively), relative to it, sorted.
std::vector<std::string> ListFiles(const std::filesystem::path& folder);

}  // namespace velmora::test
