#pragma once

#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace velmora::cli {

// Exit statuses, as the README documents them.
inline constexpr int kExitOk = 0;
inline constexpr int kExitSomeFailed = 1;  // a mesh unreadable, a texture not placed, a save failed
inline constexpr int kExitRefused = 2;     // bad command line or input; nothing was written

struct HelpCommand {
    std::string topic;  // empty: the overview; otherwise a command's name
};

struct VersionCommand {};

struct ListCommand {
    bool json = false;
    bool resolve = false;  // add where the game finds each texture
    bool check = false;    // the "check" command: only the textures found nowhere
    std::vector<std::string> paths;
};

// One "OLD=NEW" as typed (UTF-8); split once it is game text, where the lengths
// that decide the split are counted.
struct RenamePair {
    std::string text;
    std::string origin;  // where it came from, for messages: "--set" or "FILE:LINE"
};

struct RenameCommand {
    std::vector<RenamePair> pairs;
    std::vector<std::string> mapFiles;
    std::string target;
    bool dryRun = false;
    bool anyLength = false;  // names of another length where the mesh proves it safe
    std::vector<std::string> paths;
};

struct UsageError {
    std::string message;
    std::string command;  // the command whose help to point to; empty for the overview
};

using ParsedCommand = std::variant<HelpCommand, VersionCommand, ListCommand, RenameCommand, UsageError>;

// The arguments after the program's name.
ParsedCommand ParseArguments(const std::vector<std::string>& args);

// Splits "OLD=NEW". A name may hold "=" itself: the split that gives two names of
// the same length wins, as only such a pair can be applied; otherwise the first
// "=" splits. False when there is no "=".
bool SplitPair(const std::string& text, std::string& oldName, std::string& newName);

// The help text of a command, or the overview for an empty or unknown topic.
std::string HelpText(const std::string& topic);

// "velmora-cli VERSION" and a line break.
std::string VersionText();

}  // namespace velmora::cli
