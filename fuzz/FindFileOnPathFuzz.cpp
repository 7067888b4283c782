// FindFileOnPath over any list of folders and any name, under the Windows, POSIX
// and code page 932 styles, with file services that answer from the input.
//
// Invariants:
// - the name itself is looked at first, then one candidate per entry of the list,
//   in order: the entry, a "\" unless it ends in a separator or ":", the name;
// - entries are split at every ";" that is a whole character, empty ones
//   skipped;
// - the result is the first candidate that exists, or empty text.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "files/GameFolders.h"
#include "fuzz/FuzzCheck.h"

namespace {

// Records every question; a candidate exists when its number is in `existing`.
class ScriptedFiles : public velmora::FileServices {
  public:
    explicit ScriptedFiles(std::set<std::size_t> existing) : existing_(std::move(existing)) {}
    bool FileExists(const std::string& path) override {
        asked.push_back(path);
        return existing_.count(asked.size() - 1) > 0;
    }
    bool FolderExists(const std::string&) override { std::abort(); }
    bool DeleteFile(const std::string&) override { std::abort(); }
    bool CopyFileNoReplace(const std::string&, const std::string&) override { std::abort(); }
    bool ForceDirectories(const std::string&) override { std::abort(); }

    std::vector<std::string> asked;

  private:
    std::set<std::size_t> existing_;
};

std::vector<std::string> SplitAtSemicolons(const std::string& list, const velmora::PathStyle& style) {
    std::vector<std::string> entries;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= list.size(); ++i) {
        const bool boundary =
            i == list.size() || (list[i] == ';' && velmora::CharacterStart(list, i, style) == i);
        if (!boundary) continue;
        if (i > start) entries.push_back(list.substr(start, i - start));
        start = i + 1;
    }
    return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    FuzzedDataProvider input(data, size);
    const velmora::PathStyle styles[] = {
        velmora::WindowsPathStyle(), velmora::PosixPathStyle(), {false, &velmora::IsLeadByteCodePage932}};
    const velmora::PathStyle& style = styles[input.ConsumeIntegralInRange<int>(0, 2)];
    std::set<std::size_t> existing;
    for (int i = input.ConsumeIntegralInRange<int>(0, 3); i > 0; --i) {
        existing.insert(input.ConsumeIntegralInRange<std::size_t>(0, 40));
    }
    const std::string name = input.ConsumeRandomLengthString(64);
    const std::string folders = input.ConsumeRemainingBytesAsString();

    ScriptedFiles files(existing);
    const std::string found = velmora::FindFileOnPath(name, folders, files, style);

    const auto& asked = files.asked;
    FUZZ_CHECK(!asked.empty() && asked[0] == name);
    // Where it stopped: at the first candidate that exists, or after the last.
    const std::size_t firstExisting = existing.empty() ? asked.size() : *existing.begin();
    if (firstExisting < asked.size()) {
        FUZZ_CHECK(asked.size() == firstExisting + 1 && found == asked.back());
    } else {
        FUZZ_CHECK(found.empty());
    }

    // Each candidate is an entry of the list with the name behind it, the entries
    // split at every ";" that is a whole character, empty ones skipped.
    std::vector<std::string> expected;
    for (const std::string& entry : SplitAtSemicolons(folders, style)) {
        expected.push_back(entry + (velmora::EndsWithSeparatorOrColon(entry, style) ? "" : "\\") + name);
    }
    if (firstExisting < asked.size()) expected.resize(std::min(expected.size(), asked.size() - 1));
    FUZZ_CHECK(std::vector<std::string>(asked.begin() + 1, asked.end()) == expected);
    return 0;
}
