#pragma once

#include <cstdio>
#include <string>

#include "cli/Progress.h"

namespace velmora::cli {

// Where a command writes: results to `out`, messages to `err`, one line each,
// prefixed with the program's name, and the progress line kept out of their way.
class Console {
  public:
    Console(std::FILE* out, std::FILE* err, bool showProgress)
        : out_(out), err_(err), showProgress_(showProgress) {}

    std::FILE* Out() const { return out_; }
    std::FILE* Err() const { return err_; }
    // Whether a long run may show a progress line on `err`.
    bool ShowProgress() const { return showProgress_; }

    // The progress line in use, if any, which a message must wipe first.
    void SetProgress(Progress* progress) { progress_ = progress; }

    // "velmora-cli: SUBJECT: TEXT"; without a subject "velmora-cli: TEXT".
    void Message(const std::string& subject, const std::string& text);
    void Write(const std::string& text);

    // Whether everything written to `out` reached it; reported when not.
    bool FinishOutput();

  private:
    std::FILE* out_;
    std::FILE* err_;
    bool showProgress_;
    Progress* progress_ = nullptr;
};

}  // namespace velmora::cli
