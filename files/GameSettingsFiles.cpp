#include "files/GameSettingsFiles.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "platform/PathRules.h"

namespace velmora {

namespace {

std::string_view Trim(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

// Calls line(text) for each line, with or without CR before its LF.
template <typename Function>
void ForEachLine(std::string_view text, Function line) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        line(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && AsciiUpper(std::string(a)) == AsciiUpper(std::string(b));
}

}  // namespace

std::vector<std::string> ParseIniArchives(std::string_view text) {
    std::map<unsigned long, std::string> numbered;
    bool inArchives = false;
    ForEachLine(text, [&](std::string_view line) {
        line = Trim(line);
        if (line.empty() || line.front() == ';') return;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            inArchives = close != std::string_view::npos &&
                         EqualsIgnoringCase(Trim(line.substr(1, close - 1)), "Archives");
            return;
        }
        const std::size_t equals = line.find('=');
        if (!inArchives || equals == std::string_view::npos) return;
        const std::string_view key = Trim(line.substr(0, equals));
        const std::string_view value = Trim(line.substr(equals + 1));
        if (key.size() <= 7 || !EqualsIgnoringCase(key.substr(0, 7), "Archive") || value.empty()) return;
        const std::string_view digits = Trim(key.substr(7));
        unsigned long number = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (error != std::errc() || end != digits.data() + digits.size()) return;
        numbered.insert_or_assign(number, std::string(value));
    });
    std::vector<std::string> archives;
    for (auto& [number, name] : numbered) archives.push_back(std::move(name));
    return archives;
}

}  // namespace velmora
