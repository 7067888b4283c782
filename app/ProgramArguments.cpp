/*
 * Turns the command line into one ProgramArguments value, then answers the requests that need no
 * window. The parser prints nothing itself: help, version and refusals travel as finished text in
 * the result, and AnswerWithoutWindow picks the stream and exit code from the action. The entry
 * points call the two in that order and make their toolkit only when no exit code comes back.
 */
#include "app/ProgramArguments.h"

#include <cstdio>

#include "platform/NativePath.h"

namespace velmora {

namespace {

constexpr const char* kHelp =
    "Usage: velmora [MESH]\n"
    "Opens the Morrowind mesh MESH (.nif), if given, in Velmora's main window, as\n"
    "\"Load from...\" opens it.\n"
    "\n"
    "  -h, --help  show this help\n"
    "  --version   show the version\n"
    "\n"
    "velmora-cli lists and renames the textures of many meshes at once.\n";

ProgramArguments Refuse(const std::string& message) {
    return {ProgramArguments::Action::Refuse, {}, "velmora: " + message + "\nTry 'velmora --help'.\n"};
}

}  // namespace

ProgramArguments ParseProgramArguments(const std::vector<std::string>& args) {
    std::vector<std::string> meshes;
    bool optionsEnded = false;
    for (const std::string& arg : args) {
        // The empty test must precede arg[0]; an empty argument counts as a mesh and is refused
        // below. A lone "-" is a path, and so is "-x.nif" after "--".
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            meshes.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-h" || arg == "--help") {
            // Returns at once, so "a.nif b.nif --help" shows the help, while "--bad --help" is
            // refused at its first argument.
            return {ProgramArguments::Action::ShowHelp, {}, kHelp};
        } else if (arg == "--version") {
            return {ProgramArguments::Action::ShowVersion,
                    {},
                    "velmora " VELMORA_VERSION "\n" VELMORA_COPYRIGHT "\n" VELMORA_LICENCE_NOTE "\n"};
        } else {
            return Refuse("unknown option '" + arg + "'");
        }
    }
    if (meshes.size() > 1) return Refuse("one mesh at a time: the window shows one mesh");
    ProgramArguments run;
    if (!meshes.empty()) {
        if (meshes[0].empty()) return Refuse("the mesh's path is empty");
        // By the program's own path rules: a drive or network path is complete as
        // it stands, also where the system would take it for a relative name.
        run.mesh = FullPath(meshes[0]);
    }
    return run;
}

std::optional<int> AnswerWithoutWindow(const ProgramArguments& arguments) {
    switch (arguments.action) {
        case ProgramArguments::Action::ShowHelp:
        case ProgramArguments::Action::ShowVersion:
            std::fputs(arguments.text.c_str(), stdout);
            // Output is buffered, so a failed write may surface only at the flush; ferror catches
            // one that failed earlier.
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
        case ProgramArguments::Action::Refuse:
            std::fputs(arguments.text.c_str(), stderr);
            return 2;
        case ProgramArguments::Action::Run:
            break;
    }
    return std::nullopt;
}

}  // namespace velmora
