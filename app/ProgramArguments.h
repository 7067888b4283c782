#pragma once

#include <optional>
#include <string>
#include <vector>

namespace velmora {

// What the program's command line asks for: "velmora [MESH]", or the help or the
// version. A file manager starts it with the mesh the user opened.
struct ProgramArguments {
    enum class Action { Run, ShowHelp, ShowVersion, Refuse };
    Action action = Action::Run;
    // The mesh to open on start, a full path as FullPath completes it (a drive
    // path such as "D:\Mods\x.nif" as given, also on POSIX); empty for none.
    std::string mesh;
    // What to print for the help, the version or a refusal.
    std::string text;
};

// The arguments after the program's name; a relative mesh path is taken from the
// current folder at start, since browsing in the dialogs later changes it.
ProgramArguments ParseProgramArguments(const std::vector<std::string>& args);

// Prints what the arguments ask for instead of the window (the help or the
// version to the standard output, a refusal to the error output) and answers the
// program's exit code; nothing when the window is to run.
std::optional<int> AnswerWithoutWindow(const ProgramArguments& arguments);

}  // namespace velmora
