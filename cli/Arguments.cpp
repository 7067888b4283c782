/*
 * Turns the command line into one ParsedCommand value and holds the help texts. ParseArguments
 * looks at the first argument and answers help, version and unknown commands itself, while list,
 * check and rename go to ParseList or ParseRename. Both of these pass their own option handler to
 * WalkArguments, which sorts paths from options and stops at the first error or help flag, and
 * they test for required parts only once the walk has ended. A refused command line comes back as
 * a UsageError value, so nothing here prints or touches a file. SplitPair and HelpText serve the
 * later steps that act on the parsed result.
 */
#include "cli/Arguments.h"

#include <optional>

namespace velmora::cli {

namespace {

// HelpText falls back to this text, so it also serves "help help" and a plain "help".
constexpr const char* kOverview =
    "Usage: velmora-cli COMMAND [OPTION]... PATH...\n"
    "Lists and renames the texture names of Morrowind meshes (.nif), many at once.\n"
    "\n"
    "Commands:\n"
    "  list      show every texture name of the meshes\n"
    "  check     show the texture names the game finds nowhere\n"
    "  rename    give texture names new names and save the meshes\n"
    "  help      show the help of a command\n"
    "\n"
    "  -h, --help  show this help\n"
    "  --version   show the version\n"
    "\n"
    "A PATH is a mesh file or a folder, which is searched with its subfolders for\n"
    "files ending in .nif in any letter case.\n"
    "Run 'velmora-cli COMMAND --help' for the options of a command.\n"
    "\n"
    "Exit status: 0 when everything succeeded, 1 when a mesh could not be read or a\n"
    "texture or mesh could not be saved (the others were), 2 when the command line\n"
    "or its input was refused and nothing was written.\n";

constexpr const char* kListHelp =
    "Usage: velmora-cli list [--json] [--resolve] PATH...\n"
    "Shows one row per texture record of each mesh: the mesh's path, the offset of\n"
    "the record in the file and the texture name it holds, in file order.\n"
    "\n"
    "  --json      write a JSON array of {\"mesh\", \"offset\", \"name\"} objects instead\n"
    "              of tab-separated text with a header line\n"
    "  --resolve   add where the game finds each texture: a fourth column \"found\"\n"
    "              holding the file's path, ARCHIVE|ENTRY for a file inside a BSA\n"
    "              archive, or nothing; in JSON a key \"found\" with {\"file\": PATH},\n"
    "              {\"archive\": PATH, \"entry\": NAME} or null\n"
    "  -h, --help  show this help\n"
    "\n"
    "Names are text in the game's code page (Windows-1252) and are shown as UTF-8.\n"
    "In the tab-separated form control characters are shown as their Unicode\n"
    "pictures (U+2400 to U+241F), so each record stays one line; JSON holds them\n"
    "exactly.\n"
    "A mesh that cannot be read is reported on standard error and the others are\n"
    "listed; the exit status is then 1.\n"
    "\n"
    "A texture is looked for as the game looks for it: in its data folders (loose\n"
    "files first) and archives (Morrowind.bsa and those Morrowind.ini names; without\n"
    "the game's registry key, the data=, data-local= and fallback-archive= entries\n"
    "of OpenMW's openmw.cfg files, read as OpenMW reads them: the one beside its\n"
    "program or the global one, the files their config= lines name, the user's),\n"
    "with \"textures\\\" put in front of the name, \".dds\" tried before the name's own\n"
    "extension, and then the bare file name directly in Textures. A damaged\n"
    "archive is named on standard error and left out. Where no game is found at\n"
    "all, standard error says so and names every place looked at.\n";

// The exit status rule told here is kept by RunList in ListCommand.cpp, so a change to either must
// be made in both.
constexpr const char* kCheckHelp =
    "Usage: velmora-cli check [--json] PATH...\n"
    "Shows, in the form of 'list', only the texture records whose texture the game\n"
    "finds nowhere (see 'velmora-cli list --help' for where it looks): a check\n"
    "before an add-on is released.\n"
    "\n"
    "  --json      write a JSON array instead of tab-separated text\n"
    "  -h, --help  show this help\n"
    "\n"
    "A file that holds no texture record (not a mesh, a cut-off file, another\n"
    "game's mesh) is named on standard error.\n"
    "\n"
    "The exit status is 1 when any texture is missing, a mesh holds no texture\n"
    "record or cannot be read, 0 otherwise.\n";

// The length rule told here isn't enforced while parsing: ParseRename tests only that a --set text
// holds a "=", and doesn't open the --map files.
constexpr const char* kRenameHelp =
    "Usage: velmora-cli rename (--set OLD=NEW)... | --map FILE  --to TARGET [--any-length] [--dry-run]\n"
    "                          PATH...\n"
    "Gives every texture record named OLD (byte for byte, letter case included) the\n"
    "name NEW, and saves each mesh that holds such a record as the windowed program\n"
    "saves it: the patched mesh, an export script (.LOG) beside it, and each renamed\n"
    "texture placed in the game's Data Files\\Textures folder under its new name\n"
    "(converted when the extension changed, copied otherwise, never over an\n"
    "existing file). Meshes without such a record are left alone.\n"
    "Converting needs the image worker (velmora-imageworker, built with DevIL)\n"
    "beside velmora-cli or installed with it; the Windows build comes without it.\n"
    "Where it is missing, a texture whose extension changed is copied in its\n"
    "original format, with the warning\n"
    "  Conversion failed, file copied in original format!\n"
    "\n"
    "  --set OLD=NEW  a rename; may be given several times\n"
    "  --map FILE     renames from a text file, one OLD=NEW per line; empty lines and\n"
    "                 lines starting with # are skipped\n"
    "  --to TARGET    for a single mesh file, the path of the saved mesh (\".nif\"\n"
    "                 is added to a name without extension), or a folder to save\n"
    "                 it in (an existing one, or a path ending in / or \\);\n"
    "                 otherwise the folder under which each mesh is saved at its\n"
    "                 path relative to the folder it was found in (a mesh file\n"
    "                 named directly: its file name). Missing folders are created\n"
    "                 and an existing mesh there is replaced.\n"
    "  --any-length   allow a NEW of another length than OLD where the mesh's\n"
    "                 structure proves it safe (the windowed program's \"Allow\n"
    "                 names of another length\")\n"
    "  --dry-run      show what would be done and write nothing; with --any-length\n"
    "                 also whether each record can take a name of another length\n"
    "  -h, --help     show this help\n"
    "\n"
    "Without --any-length, NEW must have as many characters as OLD: a mesh is\n"
    "patched in place. Any pair of different lengths refuses the whole command\n"
    "before anything is written (exit status 2), with the message \"Bad name length\n"
    "in textures list!\". With it, the mesh is rewritten for a name of another\n"
    "length, and a mesh whose record cannot take it is reported and not saved\n"
    "(exit status 1).\n"
    "Names are matched against the names found in the mesh, so A=B and B=C rename\n"
    "a record named A to B and one named B to C.\n"
    "The game folder and the TES CS CD settings are those of the windowed program.\n"
    "What the windowed program shows in message boxes is written to standard error,\n"
    "one line each; the exit status is 1 when any texture or mesh was not saved.\n";

bool IsHelpFlag(const std::string& arg) {
    return arg == "-h" || arg == "--help";
}

// Takes the value of an option given as "--name VALUE" or "--name=VALUE".
bool TakeValue(const std::vector<std::string>& args, std::size_t& i, const std::string& name,
               std::string& value, bool& missing) {
    const std::string& arg = args[i];
    if (arg == name) {
        // An option at the very end has no value to take; this test also keeps the read of the
        // next argument within the vector.
        if (i + 1 >= args.size()) {
            missing = true;
            return true;
        }
        // Moving the caller's index makes the walk skip the value. With "rename --to out a.nif",
        // `i` goes from 1 to 2 here, and the loop goes on at 3 with "a.nif". The value is taken
        // whatever it looks like, so a "--help" straight after "--to" becomes the target.
        value = args[++i];
        return true;
    }
    // The character after the name must be "=", or a longer option that merely starts with this
    // name would match. For "--set=A=B" the name has 5 characters, so the value starts at 6 and is
    // "A=B", with its own "=" kept.
    if (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 && arg[name.size()] == '=') {
        value = arg.substr(name.size() + 1);
        return true;
    }
    return false;
}

// Walks a command's arguments: operands are paths, "--" ends the options and a
// help flag asks for the command's help. Every other option goes to `option`,
// which may take the value after it (advancing the index) and answers an error
// to stop at, or nothing to go on.
template <typename Option>
std::optional<ParsedCommand> WalkArguments(const std::vector<std::string>& args, const std::string& command,
                                           std::vector<std::string>& paths, Option option) {
    bool optionsEnded = false;
    // Starts at 1 because args[0] is the command's name.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The order of the tests matters: once "--" was seen, everything is a path, so "list --
        // -a.nif" lists a mesh named "-a.nif", and a second "--" is a path too. The empty test
        // must come before arg[0] is looked at. A lone "-" counts as a path, not an option.
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            paths.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (IsHelpFlag(arg)) {
            // Whichever comes first wins: "list --help --bogus" shows the help, "list --bogus
            // --help" is refused. Returning here also skips the caller's tests for required parts,
            // so "list --help" works without a path.
            return HelpCommand{command};
        } else if (std::optional<UsageError> error = option(i)) {
            return *error;
        }
    }
    return std::nullopt;
}

UsageError UnknownOption(const std::string& arg, const std::string& command) {
    return {"unknown option '" + arg + "'", command};
}

// "list" and "check", which is a list of the textures found nowhere.
ParsedCommand ParseList(const std::vector<std::string>& args) {
    ListCommand list;
    const std::string& name = args[0];
    // The name alone tells the two commands apart, as ParseArguments sends only "list" and "check"
    // here.
    list.check = name == "check";
    const auto stop = WalkArguments(args, name, list.paths, [&](std::size_t& i) -> std::optional<UsageError> {
        if (args[i] == "--json") {
            list.json = true;
            return std::nullopt;
        }
        // "check" refuses --resolve as an unknown option, since it looks up every texture anyway.
        if (args[i] == "--resolve" && !list.check) {
            list.resolve = true;
            return std::nullopt;
        }
        return UnknownOption(args[i], name);
    });
    // Has to come before the path test, or a request for help would be answered with "no mesh or
    // folder given".
    if (stop) return *stop;
    if (list.paths.empty()) return UsageError{"no mesh or folder given", name};
    // "check" implies the lookup: RunList creates its resolver only when `resolve` is set, and
    // without one it could not tell which textures are missing.
    list.resolve = list.resolve || list.check;
    return list;
}

ParsedCommand ParseRename(const std::vector<std::string>& args) {
    RenameCommand rename;
    // Remembers that --to was seen, both to refuse a second one and to notice that none came.
    bool targetGiven = false;
    const auto stop =
        WalkArguments(args, "rename", rename.paths, [&](std::size_t& i) -> std::optional<UsageError> {
            // Fresh for each option, so a value or a missing mark from an earlier one can't leak
            // into the next.
            std::string value;
            bool missing = false;
            if (args[i] == "--dry-run") {
                rename.dryRun = true;
            } else if (args[i] == "--any-length") {
                rename.anyLength = true;
            } else if (TakeValue(args, i, "--set", value, missing)) {
                if (missing) return UsageError{"--set needs OLD=NEW", "rename"};
                // A text without "=" is refused at once. Where a text with several is split is
                // left to SplitPair, so the text is stored whole.
                if (value.find('=') == std::string::npos) {
                    return UsageError{"--set '" + value + "' is not of the form OLD=NEW", "rename"};
                }
                rename.pairs.push_back({value, "--set"});
            } else if (TakeValue(args, i, "--map", value, missing)) {
                if (missing) return UsageError{"--map needs a file", "rename"};
                rename.mapFiles.push_back(value);
            } else if (TakeValue(args, i, "--to", value, missing)) {
                // An empty target, as in "--to=" or "--to ''", is refused like a missing one.
                if (missing || value.empty()) return UsageError{"--to needs a target", "rename"};
                // Only one target can hold, whereas --set and --map add to their lists each time
                // they are given.
                if (targetGiven) return UsageError{"--to given more than once", "rename"};
                rename.target = value;
                targetGiven = true;
            } else {
                return UnknownOption(args[i], "rename");
            }
            return std::nullopt;
        });
    if (stop) return *stop;
    // Either source of renames is enough, and both may be given together. When several parts are
    // missing, only the first of these three tests is reported: rename, then target, then path.
    if (rename.pairs.empty() && rename.mapFiles.empty()) {
        return UsageError{"no rename given (--set OLD=NEW or --map FILE)", "rename"};
    }
    if (!targetGiven) return UsageError{"no target given (--to TARGET)", "rename"};
    if (rename.paths.empty()) return UsageError{"no mesh or folder given", "rename"};
    return rename;
}

}  // namespace

ParsedCommand ParseArguments(const std::vector<std::string>& args) {
    // Must stay first, as everything below reads args[0].
    if (args.empty()) return UsageError{"no command given", ""};
    const std::string& command = args[0];
    // A help flag in place of the command shows the overview and ignores what follows it; after a
    // command's name, WalkArguments handles it instead.
    if (IsHelpFlag(command)) return HelpCommand{};
    if (command == "--version") {
        if (args.size() > 1) return UsageError{"--version takes no arguments", ""};
        return VersionCommand{};
    }
    if (command == "help") {
        // The count includes the word "help" itself, so 2 allows one topic.
        if (args.size() > 2) return UsageError{"help takes at most one command", ""};
        const std::string topic = args.size() == 2 ? args[1] : std::string();
        // The accepted topics must be kept in step with the commands below and with HelpText,
        // which answers an unknown topic with the overview instead of an error.
        if (!topic.empty() && topic != "list" && topic != "check" && topic != "rename" && topic != "help") {
            return UsageError{"unknown command '" + topic + "'", ""};
        }
        return HelpCommand{topic};
    }
    if (command == "list" || command == "check") return ParseList(args);
    if (command == "rename") return ParseRename(args);
    return UsageError{"unknown command '" + command + "'", ""};
}

bool SplitPair(const std::string& text, std::string& oldName, std::string& newName) {
    // With no "=" the two names are left untouched.
    const std::size_t first = text.find('=');
    if (first == std::string::npos) return false;
    // Two names of the same length leave the "=" in the middle.
    std::size_t split = first;
    // With equal lengths n the text has 2n + 1 bytes and its "=" at index n. "a=b=c=d" has 7 bytes
    // and a "=" at 3, so it splits into "a=b" and "c=d", though the first "=" is at 1. "a=bcd" has
    // 5 bytes but a "b" at 2, so the first "=" splits it into "a" and "bcd". Lengths are counted
    // in bytes, so the encoding of the text can change the result.
    if (text.size() % 2 == 1 && text[text.size() / 2] == '=') split = text.size() / 2;
    oldName = text.substr(0, split);
    newName = text.substr(split + 1);
    return true;
}

std::string VersionText() {
    // The literals are joined at compile time, so the three macros must expand to string literals.
    return "velmora-cli " VELMORA_VERSION "\n" VELMORA_COPYRIGHT "\n" VELMORA_LICENCE_NOTE "\n";
}

std::string HelpText(const std::string& topic) {
    if (topic == "list") return kListHelp;
    if (topic == "check") return kCheckHelp;
    if (topic == "rename") return kRenameHelp;
    return kOverview;
}

}  // namespace velmora::cli
