/*
 * Parses one section of an ini text into a map and answers both lookups from it. The map's keys
 * are trimmed and in ASCII lower case, so a lookup must use the same form: ReadProfileString
 * converts its key, and ParseIniArchives spells "archive " in lower case. Nothing is kept between
 * calls; each one parses the text anew.
 */
#include "files/GameSettingsFiles.h"

#include <algorithm>
#include <map>
#include <optional>

namespace velmora {

namespace {

bool ProfileSpace(char c) {
    // '\x1a' is the old DOS end-of-file mark; counted as white space, it does not stick to the
    // last value.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '\x1a';
}

std::string_view ProfileTrim(std::string_view text) {
    while (!text.empty() && ProfileSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && ProfileSpace(text.back())) text.remove_suffix(1);
    return text;
}

std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    // Bytes outside A to Z stay as they are, so the result does not depend on the locale.
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// The keys of the first section of that name, in compared form (trimmed, ASCII
// lower case), each with the value of its first line; nullopt for a key line
// without "=".
std::map<std::string, std::optional<std::string>> ProfileSection(std::string_view text,
                                                                 std::string_view section) {
    std::map<std::string, std::optional<std::string>> keys;
    constexpr std::string_view kUtf8Bom = "\xef\xbb\xbf";
    // Left in place, the mark would hide the "[" of a section header on the first line.
    if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom) text.remove_prefix(kUtf8Bom.size());
    const std::string wanted = AsciiLower(ProfileTrim(section));
    bool inSection = false;
    while (!text.empty()) {
        // CR LF yields one extra empty line, which is skipped below.
        const std::size_t end = text.find_first_of("\r\n");
        const std::string_view line = ProfileTrim(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty()) continue;
        // The last "]" counts: "[a]b]" names the section "a]b". As the line starts with "[", close
        // is at least 1 and close - 1 cannot wrap.
        const std::size_t close = line.rfind(']');
        if (line.front() == '[' && close != std::string_view::npos) {
            // A section's name runs to the last "]" of its line.
            if (inSection) break;
            inSection = AsciiLower(ProfileTrim(line.substr(1, close - 1))) == wanted;
            continue;
        }
        if (!inSection) continue;
        const std::size_t equals = line.find('=');
        std::optional<std::string> value;
        if (equals != std::string_view::npos) {
            std::string_view raw = ProfileTrim(line.substr(equals + 1));
            // A lone quote is no pair and stays; only the outermost pair goes.
            if (raw.size() > 1 && (raw.front() == '"' || raw.front() == '\'') && raw.back() == raw.front())
                raw = raw.substr(1, raw.size() - 2);
            value = std::string(raw);
        }
        // emplace leaves an existing entry alone, which is what makes the first line of a key win.
        // Without "=" the whole line is the key.
        keys.emplace(AsciiLower(ProfileTrim(line.substr(0, equals))), std::move(value));
    }
    return keys;
}

}  // namespace

std::optional<std::string> ReadProfileString(std::string_view text, std::string_view section,
                                             std::string_view key) {
    const auto keys = ProfileSection(text, section);
    const auto found = keys.find(AsciiLower(ProfileTrim(key)));
    // A key line without "=" is found but holds nullopt, the same answer as for no key.
    return found == keys.end() ? std::nullopt : found->second;
}

std::vector<std::string> ParseIniArchives(std::string_view text) {
    const auto keys = ProfileSection(text, "Archives");
    std::vector<std::string> archives;
    for (std::size_t number = 0;; ++number) {
        const auto found = keys.find("archive " + std::to_string(number));
        // An empty value reads as a missing one through the profile functions.
        if (found == keys.end() || !found->second || found->second->empty()) break;
        archives.push_back(*found->second);
    }
    return archives;
}

}  // namespace velmora
