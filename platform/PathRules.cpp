/*
 * Answers questions about paths and names from their text alone; the file system is never asked.
 * Splitting, extension searches and collapsing run through ForEachCharacter, which stops only
 * where a character starts, so a second byte that happens to equal a separator, dot or semicolon
 * is not tested as one. The style handed along decides both what separates and which bytes lead a
 * pair. PathKey puts CollapseSeparators and AsciiUpper together to make spellings comparable.
 */
#include "platform/PathRules.h"

namespace velmora {

PathStyle WindowsPathStyle() {
    return {false, nullptr};
}
PathStyle PosixPathStyle() {
    return {true, nullptr};
}

bool IsLeadByteCodePage932(unsigned char byte) {
    // 0xA0 to 0xDF lies between the two ranges: those bytes stand alone.
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

namespace {

bool IsSeparator(char c, const PathStyle& style) {
    return c == '\\' || (style.slashIsSeparator && c == '/');
}

// Walks the text character by character and calls visit(start) for each.
template <typename Visit>
void ForEachCharacter(const std::string& text, const PathStyle& style, Visit visit) {
    for (std::size_t i = 0; i < text.size();) {
        visit(i);
        const bool lead = style.isLeadByte != nullptr &&
                          style.isLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size();
        // A lead byte that ends the text has no partner and counts as one character, so the walk
        // never steps past the end. Under code page 932 the bytes 83 5C 41 are visited at 0 and 2.
        i += lead ? 2 : 1;
    }
}

// The start of the last whole character, or npos for empty text.
std::size_t LastCharacter(const std::string& text, const PathStyle& style) {
    if (text.empty()) return std::string::npos;
    return CharacterStart(text, text.size() - 1, style);
}

bool LastIsSingleByte(const std::string& text, const PathStyle& style, std::size_t& last) {
    last = LastCharacter(text, style);
    // A double-byte character at the end starts at size - 2 and fails this test: for 83 5C last is
    // 0, not 1, so the closing 5C is not taken for "\".
    return last != std::string::npos && last == text.size() - 1;
}

}  // namespace

std::size_t CharacterStart(const std::string& text, std::size_t index, const PathStyle& style) {
    if (style.isLeadByte == nullptr) return index;
    // Whether a byte leads or follows depends on the bytes before it, so the walk begins at the
    // front; the last start not beyond index wins.
    std::size_t start = index;
    ForEachCharacter(text, style, [&](std::size_t i) {
        if (i <= index) start = i;
    });
    return start;
}

bool EndsWithSeparator(const std::string& text, const PathStyle& style) {
    std::size_t last;
    // For empty text last is npos, so the length test has to come before text[last].
    return LastIsSingleByte(text, style, last) && IsSeparator(text[last], style);
}

bool EndsWithSeparatorOrColon(const std::string& text, const PathStyle& style) {
    std::size_t last;
    return LastIsSingleByte(text, style, last) && (IsSeparator(text[last], style) || text[last] == ':');
}

std::string WithTrailingSeparator(const std::string& text, const PathStyle& style) {
    // Empty text has no last character and becomes a lone "\".
    return EndsWithSeparator(text, style) ? text : text + "\\";
}

std::vector<std::string> SplitPathList(const std::string& list, const PathStyle& style) {
    std::vector<std::string> entries;
    std::size_t start = 0;
    const auto take = [&](std::size_t end) {
        // Neighbouring semicolons give end == start and add nothing: "a;;b" yields "a" and "b".
        if (end > start) entries.push_back(list.substr(start, end - start));
    };
    ForEachCharacter(list, style, [&](std::size_t i) {
        if (list[i] != ';') return;
        take(i);
        start = i + 1;
    });
    // The last entry has no ";" behind it to trigger the take.
    take(list.size());
    return entries;
}

std::vector<std::string> SplitNameParts(const std::string& name, const PathStyle& style) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    ForEachCharacter(name, style, [&](std::size_t i) {
        if (name[i] != '\\' && name[i] != '/') return;
        parts.push_back(name.substr(start, i - start));
        start = i + 1;
    });
    // Runs even when nothing is left, so there is at least one part: "a\b/" gives "a", "b" and "".
    parts.push_back(name.substr(start));
    return parts;
}

namespace {

// Index of the "." that starts the extension, or npos.
std::size_t ExtensionStart(const std::string& name, const PathStyle& style) {
    std::size_t found = std::string::npos;
    ForEachCharacter(name, style, [&](std::size_t i) {
        const bool single = style.isLeadByte == nullptr ||
                            !style.isLeadByte(static_cast<unsigned char>(name[i])) || i + 1 >= name.size();
        if (!single) return;
        if (name[i] == '.') {
            // A later dot replaces an earlier one, and a separator or colon drops it: "a.b\c"
            // finds 1, then npos at 3. A dot at 0 counts, so ".cfg" is all extension.
            found = i;
        } else if (IsSeparator(name[i], style) || name[i] == ':') {
            found = std::string::npos;
        }
    });
    return found;
}

}  // namespace

std::string ExtractFileExt(const std::string& name, const PathStyle& style) {
    const std::size_t start = ExtensionStart(name, style);
    // substr would throw on npos.
    return start == std::string::npos ? std::string() : name.substr(start);
}

std::string RemoveFileExt(const std::string& name, const PathStyle& style) {
    const std::size_t start = ExtensionStart(name, style);
    return start == std::string::npos ? name : name.substr(0, start);
}

bool HasForbiddenNameCharacter(const std::string& path, const PathStyle& style) {
    const bool drive = path.size() >= 2 && path[1] == ':' &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    bool forbidden = false;
    ForEachCharacter(path, style, [&](std::size_t i) {
        // Unsigned, since bytes from 0x80 up could be negative as char and pass for control
        // characters below.
        const auto byte = static_cast<unsigned char>(path[i]);
        if (style.isLeadByte != nullptr && style.isLeadByte(byte) && i + 1 < path.size()) return;
        if (byte < 0x20 || (byte == ':' && !(drive && i == 1))) {
            forbidden = true;
        } else {
            for (const char c : {'<', '>', '"', '|', '?', '*'}) forbidden = forbidden || path[i] == c;
        }
    });
    return forbidden;
}

bool IsFullPath(const std::string& path, const PathStyle& style) {
    const bool drive = path.size() >= 2 && path[1] == ':' &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    if (drive) return style.slashIsSeparator || (path.size() > 2 && IsSeparator(path[2], style));
    if (path.empty() || !IsSeparator(path[0], style)) return false;
    return style.slashIsSeparator || (path.size() > 1 && IsSeparator(path[1], style));
}

std::string AsciiUpper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

std::string CollapseSeparators(const std::string& path, const PathStyle& style) {
    std::string collapsed;
    collapsed.reserve(path.size());
    // The separators just written in a row, and how many of them a run keeps: two
    // where the path opens with them (a network path), one everywhere else.
    std::size_t run = 0;
    ForEachCharacter(path, style, [&](std::size_t i) {
        const bool lead = style.isLeadByte != nullptr &&
                          style.isLeadByte(static_cast<unsigned char>(path[i])) && i + 1 < path.size();
        if (lead) {
            collapsed.append(path, i, 2);
            run = 0;
            return;
        }
        if (IsSeparator(path[i], style)) {
            // The sizes match while only the opening run has been written. "\\\a\\b" keeps two,
            // drops the third, then keeps one: "\\a\b". A later match needs run to be 2 or more,
            // which adds nothing.
            const std::size_t keep = collapsed.size() == run ? 2 : 1;
            if (run < keep) collapsed += path[i];
            ++run;
            return;
        }
        collapsed += path[i];
        run = 0;
    });
    return collapsed;
}

std::string PathKey(const std::string& path, const PathStyle& style) {
    std::string key = AsciiUpper(CollapseSeparators(path, style));
    if (style.slashIsSeparator) {
        // Collapsing keeps whichever separator opened a run, so "/" can remain: "/a//B" has become
        // "/A/B" and ends as "\A\B".
        for (char& c : key) {
            if (c == '/') c = '\\';
        }
    }
    return key;
}

}  // namespace velmora
