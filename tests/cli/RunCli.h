#pragma once

#include <map>
#include <string>
#include <vector>

namespace velmora::test {

struct CliResult {
    int status = -1;  // the exit status; -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs the built velmora-cli with the arguments, in `folder` when given, with the
// environment changed by `env` (an empty value removes the variable), and
// collects what it writes.
CliResult RunCli(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {},
                 const std::string& folder = {});

}  // namespace velmora::test
