#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/Arguments.h"
#include "cli/Console.h"
#include "cli/ListCommand.h"
#include "cli/RenameCommand.h"
#include "platform/Terminal.h"

using namespace velmora::cli;

namespace {

int Run(const ParsedCommand& parsed, Console& console) {
    if (const auto* help = std::get_if<HelpCommand>(&parsed)) {
        console.Write(HelpText(help->topic));
        return console.FinishOutput() ? kExitOk : kExitSomeFailed;
    }
    if (std::holds_alternative<VersionCommand>(parsed)) {
        console.Write(VersionText());
        return console.FinishOutput() ? kExitOk : kExitSomeFailed;
    }
    if (const auto* usage = std::get_if<UsageError>(&parsed)) {
        console.Message("", usage->message);
        const std::string command = usage->command.empty() ? "" : usage->command + " ";
        std::fprintf(console.Err(), "Try 'velmora-cli %s--help'.\n", command.c_str());
        return kExitRefused;
    }
    if (const auto* list = std::get_if<ListCommand>(&parsed)) return RunList(*list, console);
    if (const auto* rename = std::get_if<RenameCommand>(&parsed)) return RunRename(*rename, console);
    return kExitRefused;
}

}  // namespace

int main(int argc, char** argv) {
    // Rows of many meshes go out in large blocks, not line by line.
    static char outBuffer[1 << 16];
    std::setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);
    // A progress line only where the results do not already scroll past on the
    // same terminal, and would otherwise be cut into by it.
    const bool showProgress = velmora::IsTerminal(stderr) && !velmora::IsTerminal(stdout);
    Console console(stdout, stderr, showProgress);
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        return Run(ParseArguments(args), console);
    } catch (const std::exception& error) {
        // Whatever a command did not expect ends it with a message, never an abort.
        console.Message("", error.what());
        return kExitSomeFailed;
    }
}
