/*
 * Holds the velmora-cli man page and the built-in help to each other, so that a command or option
 * added to just one of them fails a test. Part and ManCommandPart cut the page into sections,
 * OptionsIn reduces a section to a set of option names, and the sets are compared. The later tests
 * pass the documented options to the argument parser and search the documents for outdated wording
 * about name lengths.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>

#include "cli/Arguments.h"
#include "support/TempDir.h"

namespace velmora {
namespace {

using Words = std::set<std::string>;

// Both the help and the page are measured against this list, so a new command has to be entered
// here too.
const std::vector<std::string> kCommands = {"list", "check", "rename", "help"};

std::string ManPage() {
    // The hyphens must be plain before OptionsIn runs: "\-\-set" becomes "--set", which its
    // pattern can match. After an erase, at stands on the hyphen, and the search goes on from
    // there.
    std::string page = test::ReadText(VELMORA_MAN_DIR "/velmora-cli.1.in");
    // roff writes a hyphen as "\-".
    for (std::size_t at = page.find("\\-"); at != std::string::npos; at = page.find("\\-", at))
        page.erase(at, 1);
    return page;
}

// Every long option a text names, and -h.
Words OptionsIn(const std::string& text) {
    Words options;
    // The character before an option may be neither a letter nor a hyphen, so "-h" is not found
    // inside "--help". An option ends in a letter, which leaves out punctuation: "--set." gives
    // "--set". The name is the second group, as the first holds the character before it.
    static const std::regex option("(^|[^a-z-])(--[a-z][a-z-]*[a-z]|-h)\\b");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
        options.insert((*it)[2]);
    return options;
}

// The part of the page from the line that starts with `from` to the next line
// that starts with one of `to` (or the end).
std::string Part(const std::string& page, const std::string& from, const std::vector<std::string>& to) {
    // The newline in front ties the match to the start of a line. It also means that the very
    // first line of the page cannot be found.
    const std::size_t start = page.find("\n" + from);
    if (start == std::string::npos) return {};
    std::size_t end = page.size();
    for (const std::string& stop : to) {
        // The search begins behind the newline that opens the part, so the part cannot end at its
        // own first line.
        const std::size_t at = page.find("\n" + stop, start + 1);
        if (at != std::string::npos && at < end) end = at;
    }
    return page.substr(start + 1, end - start - 1);
}

// A command's part of the man page's COMMANDS section: from its ".TP" entry to the next.
std::string ManCommandPart(const std::string& page, const std::string& command) {
    const std::string commands = Part(page, ".SH COMMANDS", {".SH OPTIONS"});
    // An entry is written in one of two forms: the bare command after ".B", or ".BR" with more
    // text behind the command. The newline or space after the name keeps a longer name with the
    // same beginning from matching.
    std::size_t start = commands.find(".TP\n.B " + command + "\n");
    if (start == std::string::npos) start = commands.find(".TP\n.BR " + command + " ");
    if (start == std::string::npos) return {};
    // The next entry at the top level: ".TP" not inside an ".RS"/".RE" block.
    std::size_t at = commands.find('\n', start);
    int depth = 0;
    while (at != std::string::npos && at + 1 < commands.size()) {
        const std::string line = commands.substr(at + 1, commands.find('\n', at + 1) - at - 1);
        if (line == ".RS") ++depth;
        if (line == ".RE") --depth;
        if (line == ".TP" && depth == 0) break;
        at = commands.find('\n', at + 1);
    }
    return commands.substr(start, at == std::string::npos ? std::string::npos : at - start);
}

// The commands the overview's "Commands:" list names.
Words HelpCommands() {
    const std::string overview = cli::HelpText("");
    // 10 is the length of "Commands:" with its newline; the list then runs to the first blank
    // line.
    const std::string list = overview.substr(overview.find("Commands:\n") + 10);
    Words commands;
    // An entry is two spaces, a name in small letters and at least two more spaces. A continuation
    // line indented deeper has a space where the name should start and does not match.
    static const std::regex entry("  ([a-z]+)  .*");
    std::string block = list.substr(0, list.find("\n\n"));
    for (std::size_t start = 0; start < block.size();) {
        // The last line has no newline behind it; min turns npos into the block's size, and the
        // next start then ends the loop.
        const std::size_t end = std::min(block.find('\n', start), block.size());
        std::smatch match;
        const std::string line = block.substr(start, end - start);
        if (std::regex_match(line, match, entry)) commands.insert(match[1]);
        start = end + 1;
    }
    return commands;
}

TEST(CliDocs, ManPageAndHelpNameTheSameCommands) {
    const std::string page = ManPage();
    EXPECT_EQ(HelpCommands(), Words(kCommands.begin(), kCommands.end()));
    for (const std::string& command : kCommands) {
        SCOPED_TRACE(command);
        // An empty result means the command was not found; a synopsis line ends at the next ".br"
        // or ".SH".
        EXPECT_NE(Part(page, ".B velmora-cli " + command, {".br", ".SH"}), "") << "in the synopsis";
        EXPECT_NE(ManCommandPart(page, command), "") << "under COMMANDS";
    }
}

TEST(CliDocs, ManPageAndHelpNameTheSameOptionsForEachCommand) {
    const std::string page = ManPage();
    const Words helpFlags = {"--help", "-h"};
    Words everyOption;
    for (const std::string& command : kCommands) {
        SCOPED_TRACE(command);
        // The help command is checked against the overview, which an empty name selects. Its
        // options count only for the comparison of the whole page at the end.
        const std::string help = cli::HelpText(command == "help" ? "" : command);
        Words options = OptionsIn(help);
        everyOption.insert(options.begin(), options.end());
        if (command == "help") continue;
        for (const std::string& flag : helpFlags) options.erase(flag);
        // The usage line of the help and the synopsis of the page.
        const std::string usage = help.substr(0, help.find("\n", help.find("PATH...")));
        Words usageOptions = OptionsIn(usage);
        EXPECT_EQ(OptionsIn(Part(page, ".B velmora-cli " + command, {".br", ".SH"})), usageOptions);
        // The help flags were removed from options but not from usageOptions, so a usage line that
        // names them fails as well.
        EXPECT_EQ(usageOptions, options) << "every option of the help in its usage line";
        // The command's description on the page.
        Words described = OptionsIn(ManCommandPart(page, command));
        for (const std::string& flag : helpFlags) described.erase(flag);
        EXPECT_EQ(described, options);
    }
    // The sets must be equal, so this also fails when the help knows an option that the page
    // leaves out.
    EXPECT_EQ(OptionsIn(page), everyOption) << "no option on the page that the program does not know";
}

TEST(CliDocs, EachDocumentedOptionIsAccepted) {
    // Each option of a command's help, given to that command, is no unknown option.
    for (const std::string& command : {std::string("list"), std::string("check"), std::string("rename")}) {
        for (const std::string& option : OptionsIn(cli::HelpText(command))) {
            SCOPED_TRACE(command + " " + option);
            std::vector<std::string> args = {command, option};
            // Options that take a value get one, and "--set" gets a pair joined by an equals sign.
            if (option == "--set") args.push_back("a=b");
            if (option == "--map" || option == "--to") args.push_back("x");
            args.push_back("mesh.nif");
            const cli::ParsedCommand parsed = cli::ParseArguments(args);
            // Other usage errors are let pass, because a single option need not make a complete
            // command; only "unknown option" counts as a failure.
            if (const auto* error = std::get_if<cli::UsageError>(&parsed)) {
                EXPECT_EQ(error->message.find("unknown option"), std::string::npos) << error->message;
            }
        }
    }
}

TEST(CliDocs, NoDocumentSaysNamesMustKeepTheirLength) {
    // Names of another length are allowed with --any-length; the rule is told with that option.
    for (const char* document : {"/man/velmora.1.in", "/man/velmora-cli.1.in", "/cmake/Package.cmake",
                                 "/desktop/org.velmora.Velmora.metainfo.xml.in", "/README.md"}) {
        const std::string text = test::ReadText(std::string(VELMORA_MAN_DIR "/..") + document);
        EXPECT_EQ(text.find("new names of the same length"), std::string::npos) << document;
        // The search is literal, so a phrase broken over two lines needs a pattern with the
        // newline in that place.
        EXPECT_EQ(text.find("names of\nthe same length"), std::string::npos) << document;
        EXPECT_EQ(text.find("names of the\nsame length"), std::string::npos) << document;
    }
    // This text has its hyphens unescaped, which the search for "any-length" below depends on.
    const std::string page = ManPage();
    for (const std::string& text :
         {cli::HelpText(""), cli::HelpText("rename"), Part(page, ".SH NAME", {".SH EXIT"})}) {
        EXPECT_EQ(text.find("new names of the same length"), std::string::npos) << text;
        const std::size_t rule = text.find("as many characters as");
        // The rule may be absent, but a text that states it must also name the option that lifts
        // it.
        if (rule != std::string::npos) {
            EXPECT_NE(text.find("any-length"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace velmora
