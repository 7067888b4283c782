/*
 * Sends a command's results and its messages to two separate streams, wiping any progress line
 * before a message.
 */
#include "cli/Console.h"

#include <cerrno>
#include <cstring>

namespace velmora::cli {

void Console::Message(const std::string& subject, const std::string& text) {
    if (progress_ != nullptr) progress_->Clear();
    const std::string line = "velmora-cli: " + (subject.empty() ? text : subject + ": " + text) + "\n";
    std::fwrite(line.data(), 1, line.size(), err_);
    std::fflush(err_);
}

void Console::Write(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), out_);
}

bool Console::FinishOutput() {
    // Flushing comes first, since buffered text can still fail to be written; ferror also catches
    // an earlier failed write.
    if (std::fflush(out_) == 0 && std::ferror(out_) == 0) return true;
    Message("", std::string("cannot write the output: ") + std::strerror(errno));
    return false;
}

}  // namespace velmora::cli
