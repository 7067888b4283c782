#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>

namespace velmora::cli {

// A line on a terminal that tells how far a long run has got: "list: 1200/10000
// meshes". It appears only once the work has taken a second, so short runs stay
// quiet, is rewritten at most ten times a second, and is wiped before anything
// else is written to the same stream and at the end.
class Progress {
  public:
    Progress(std::FILE* stream, bool enabled, std::string label, std::size_t total);
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    ~Progress();

    void Update(std::size_t done);
    // Removes the line, so that a message can be written; the next Update shows it again.
    void Clear();

  private:
    using Clock = std::chrono::steady_clock;

    std::FILE* stream_;
    bool enabled_;
    std::string label_;
    std::size_t total_;
    Clock::time_point start_;
    Clock::time_point lastShown_;
    std::size_t shownWidth_ = 0;
};

}  // namespace velmora::cli
