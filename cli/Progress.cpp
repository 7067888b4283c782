/*
 * Draws a progress line in place: Update returns to the line's start and writes over the old text,
 * Clear blanks it with spaces, and the destructor calls Clear so that nothing stays behind, with a
 * shownWidth_ of zero meaning that no line is on screen.
 */
#include "cli/Progress.h"

namespace velmora::cli {

namespace {

constexpr auto kQuietTime = std::chrono::seconds(1);
constexpr auto kUpdateTime = std::chrono::milliseconds(100);

}  // namespace

Progress::Progress(std::FILE* stream, bool enabled, std::string label, std::size_t total)
    : stream_(stream), enabled_(enabled), label_(std::move(label)), total_(total), start_(Clock::now()) {}

Progress::~Progress() {
    Clear();
}

void Progress::Update(std::size_t done) {
    if (!enabled_) return;
    const Clock::time_point now = Clock::now();
    // After Clear the width is zero, so the next call draws without waiting out the 100 ms.
    if (now - start_ < kQuietTime || (shownWidth_ > 0 && now - lastShown_ < kUpdateTime)) return;
    lastShown_ = now;
    const std::string line = label_ + ": " + std::to_string(done) + "/" + std::to_string(total_) + " meshes";
    // Spaces cover what is left of a longer line shown before.
    const std::size_t pad = shownWidth_ > line.size() ? shownWidth_ - line.size() : 0;
    std::fprintf(stream_, "\r%s%*s", line.c_str(), static_cast<int>(pad), "");
    std::fflush(stream_);
    shownWidth_ = line.size();
}

void Progress::Clear() {
    if (shownWidth_ == 0) return;
    std::fprintf(stream_, "\r%*s\r", static_cast<int>(shownWidth_), "");
    std::fflush(stream_);
    shownWidth_ = 0;
}

}  // namespace velmora::cli
