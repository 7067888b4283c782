#include "platform/posix/RegistryFile.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <sstream>

#include "platform/PathRules.h"

namespace velmora {

namespace {

constexpr const char* kEditorHeader = "Windows Registry Editor Version 5.00";
constexpr const char* kEditor4Header = "REGEDIT4";

// Windows-1252's characters 0x80 to 0x9F in UTF-16; the five it leaves undefined
// map to the control character of the same number, as Windows does.
constexpr std::uint16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                           0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::uint8_t ToCodePage(std::uint16_t unit) {
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<std::uint8_t>(unit);
    for (std::size_t i = 0; i < 32; ++i) {
        if (kCp1252High[i] == unit) return static_cast<std::uint8_t>(0x80 + i);
    }
    return '?';
}

std::uint16_t FromCodePage(std::uint8_t byte) {
    return byte >= 0x80 && byte < 0xA0 ? kCp1252High[byte - 0x80] : byte;
}

bool IsStringType(std::uint32_t type) {
    return type == 1 || type == 2 || type == 7;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string TrimRight(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return text;
}

bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && AsciiUpper(text.substr(0, prefix.size())) == AsciiUpper(prefix);
}

// Reads a quoted string at text[pos] == '"' up to its closing quote. The Registry
// Editor escapes only "\" and '"'; Wine also writes C escapes, octal and \x with
// UTF-16 code units, which are brought to the code page here.
bool ReadQuoted(const std::string& text, std::size_t& pos, RegistryFile::Flavour flavour, std::string& out) {
    if (pos >= text.size() || text[pos] != '"') return false;
    out.clear();
    for (++pos; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c != '\\' || pos + 1 >= text.size()) {
            out += c;
            continue;
        }
        const char next = text[++pos];
        if (next == '\\' || next == '"') {
            out += next;
        } else if (flavour == RegistryFile::Flavour::Editor) {
            out += '\\';
            out += next;
        } else if (next == 'x') {
            std::uint32_t unit = 0;
            int digits = 0;
            while (digits < 4 && pos + 1 < text.size() && HexDigit(text[pos + 1]) >= 0) {
                unit = unit * 16 + static_cast<std::uint32_t>(HexDigit(text[++pos]));
                ++digits;
            }
            out += static_cast<char>(ToCodePage(static_cast<std::uint16_t>(unit)));
        } else if (next >= '0' && next <= '7') {
            std::uint32_t unit = static_cast<std::uint32_t>(next - '0');
            for (int digits = 1;
                 digits < 3 && pos + 1 < text.size() && text[pos + 1] >= '0' && text[pos + 1] <= '7';
                 ++digits) {
                unit = unit * 8 + static_cast<std::uint32_t>(text[++pos] - '0');
            }
            out += static_cast<char>(ToCodePage(static_cast<std::uint16_t>(unit)));
        } else {
            static const std::string kLetters = "abtnvfre";
            static const std::string kCodes = "\a\b\t\n\v\f\r\x1b";
            const std::size_t which = kLetters.find(next);
            out += which == std::string::npos ? next : kCodes[which];
        }
    }
    return false;
}

std::string Escape(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out;
}

// The key that a "[...]" line names; empty when the line names none.
std::string KeyOfHeader(const std::string& line, RegistryFile::Flavour flavour) {
    if (line.empty() || line.front() != '[') return {};
    if (flavour == RegistryFile::Flavour::Wine) {
        // [Software\\Wow6432Node\\Vendor] 1700000000
        std::string key;
        for (std::size_t pos = 1; pos < line.size(); ++pos) {
            if (line[pos] == ']') return key;
            if (line[pos] == '\\' && pos + 1 < line.size()) ++pos;
            key += line[pos];
        }
        return {};
    }
    const std::string trimmed = TrimRight(line);
    // "[-HKEY_...]" deletes a key on import: it names nothing to read.
    if (trimmed.size() < 3 || trimmed.back() != ']' || trimmed[1] == '-') return {};
    return trimmed.substr(1, trimmed.size() - 2);
}

}  // namespace

std::string TrimKeyPath(const std::string& path) {
    const std::size_t first = path.find_first_not_of('\\');
    if (first == std::string::npos) return {};
    const std::size_t last = path.find_last_not_of('\\');
    return path.substr(first, last - first + 1);
}

namespace {

// The Registry Editor exports in UTF-16 with a byte-order mark; such a file (one
// copied over from Windows) is read in the code page and saved back in it.
std::string FromUtf16IfMarked(const std::string& text) {
    if (text.size() < 2 || text[0] != '\xFF' || text[1] != '\xFE') return text;
    std::string bytes;
    for (std::size_t i = 2; i + 1 < text.size(); i += 2) {
        bytes += static_cast<char>(ToCodePage(static_cast<std::uint16_t>(
            static_cast<unsigned char>(text[i]) | static_cast<unsigned char>(text[i + 1]) << 8)));
    }
    return bytes;
}

}  // namespace

RegistryFile RegistryFile::Parse(const std::string& original, Flavour flavour) {
    const std::string text = FromUtf16IfMarked(original);
    RegistryFile file;
    file.flavour_ = flavour;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
            if (file.lines_.empty()) file.crlf_ = true;
        }
        file.lines_.push_back(std::move(line));
        start = end + 1;
    }
    if (!file.lines_.empty()) {
        std::string first = TrimRight(file.lines_.front());
        // Tolerate a UTF-8 byte-order mark before the header.
        if (first.rfind("\xEF\xBB\xBF", 0) == 0) first.erase(0, 3);
        if (flavour == Flavour::Wine) {
            file.hasHeader_ = first.rfind("WINE REGISTRY Version", 0) == 0;
        } else {
            file.hasHeader_ = first == kEditorHeader || first == kEditor4Header;
            file.unicodeStrings_ = first != kEditor4Header;
        }
    }
    file.Index();
    return file;
}

RegistryFile RegistryFile::ParseKeys(std::istream& in, Flavour flavour,
                                     const std::vector<std::string>& keys) {
    std::vector<std::string> wanted;
    for (const std::string& key : keys) {
        const std::string upper = AsciiUpper(TrimKeyPath(key));
        if (!upper.empty()) wanted.push_back(upper);
    }
    auto isWanted = [&](const std::string& header) {
        const std::string upper = AsciiUpper(TrimKeyPath(KeyOfHeader(header, flavour)));
        return std::any_of(wanted.begin(), wanted.end(), [&](const std::string& key) {
            return upper.size() >= key.size() && upper.compare(0, key.size(), key) == 0 &&
                   (upper.size() == key.size() || upper[key.size()] == '\\');
        });
    };
    std::string kept;
    std::string line;
    bool keep = true;  // the lines before the first section
    for (bool first = true; std::getline(in, line); first = false) {
        if (first && line.size() >= 2 && line[0] == '\xFF' && line[1] == '\xFE') {
            // UTF-16: no line can be told apart before conversion.
            std::string text = line + '\n';
            text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            return Parse(text, flavour);
        }
        if (!line.empty() && line.front() == '[') {
            std::string header = line;
            if (header.back() == '\r') header.pop_back();
            keep = isWanted(header);
        }
        if (keep) kept.append(line).push_back('\n');
    }
    return Parse(kept, flavour);
}

RegistryFile RegistryFile::ParseKeys(const std::string& text, Flavour flavour,
                                     const std::vector<std::string>& keys) {
    std::istringstream in(text);
    return ParseKeys(in, flavour, keys);
}

void RegistryFile::Index() {
    sections_.clear();
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].empty() || lines_[i].front() != '[') continue;
        if (!sections_.empty()) sections_.back().end = i;
        sections_.push_back({i, lines_.size(), AsciiUpper(TrimKeyPath(KeyOfHeader(lines_[i], flavour_)))});
    }
}

std::vector<RegistryFile::ValueLines> RegistryFile::ParseSection(const Section& section) const {
    std::vector<ValueLines> values;
    for (std::size_t i = section.header + 1; i < section.end; ++i) {
        ValueLines entry;
        entry.first = i;
        entry.end = i + 1;
        if (ParseValue(section, entry)) values.push_back(std::move(entry));
        i = entry.end - 1;
    }
    return values;
}

namespace {

// A type in parentheses, "(N)" with N in hex, at data[at]; at moves past it.
bool ReadType(const std::string& data, std::size_t& at, std::uint32_t& type) {
    if (at >= data.size() || data[at] != '(') return true;
    const std::size_t close = data.find(')', at);
    if (close == std::string::npos || close == at + 1 || close > at + 9) return false;
    type = 0;
    for (std::size_t d = at + 1; d < close; ++d) {
        if (HexDigit(data[d]) < 0) return false;
        type = type * 16 + static_cast<std::uint32_t>(HexDigit(data[d]));
    }
    at = close + 1;
    return true;
}

// "xx,xx,..." bytes in hex.
bool ReadHexBytes(const std::string& bytes, std::vector<std::uint8_t>& raw) {
    bool pending = false;  // one digit of the current byte read
    for (const char c : bytes) {
        if (c == ' ' || c == '\t') continue;
        if (c == ',') {
            pending = false;
            continue;
        }
        const int digit = HexDigit(c);
        if (digit < 0) return false;
        if (pending) {
            raw.back() = static_cast<std::uint8_t>(raw.back() * 16 + digit);
            pending = false;
        } else {
            raw.push_back(static_cast<std::uint8_t>(digit));
            pending = true;
        }
    }
    return true;
}

// How many more lines a line asks for: each "\\" at its end takes in one.
std::size_t Continuations(const std::string& line) {
    const std::string trimmed = TrimRight(line);
    const std::size_t lastOther = trimmed.find_last_not_of('\\');
    return trimmed.size() - (lastOther == std::string::npos ? 0 : lastOther + 1);
}

}  // namespace

bool RegistryFile::ParseValue(const Section& section, ValueLines& entry) const {
    const std::string line = TrimRight(lines_[entry.first]);
    RegistryValue& value = entry.value;
    std::size_t pos = 0;
    if (line.rfind("@=", 0) == 0) {
        pos = 1;
    } else if (!ReadQuoted(line, pos, flavour_, value.name)) {
        return false;
    }
    if (pos >= line.size() || line[pos] != '=') return false;
    const std::string data = line.substr(pos + 1);
    std::size_t at = 0;
    std::string text;
    if (!data.empty() && data.front() == '"') {
        value.type = 1;
    } else if (StartsWithIgnoringCase(data, "str")) {
        // Wine: str:"..." is REG_SZ, str(2):"..." REG_EXPAND_SZ and so on.
        at = 3;
        value.type = 1;
        if (!ReadType(data, at, value.type) || at >= data.size() || data[at] != ':') return false;
        ++at;
    } else if (StartsWithIgnoringCase(data, "dword:")) {
        const std::string digits = data.substr(6);
        if (digits.empty() || digits.size() > 8) return false;
        std::uint32_t number = 0;
        for (const char c : digits) {
            if (HexDigit(c) < 0) return false;
            number = number * 16 + static_cast<std::uint32_t>(HexDigit(c));
        }
        value.type = 4;
        for (int b = 0; b < 4; ++b) value.data.push_back(static_cast<std::uint8_t>(number >> (8 * b)));
        return true;
    } else if (StartsWithIgnoringCase(data, "hex")) {
        at = 3;
        value.type = 3;
        if (!ReadType(data, at, value.type) || at >= data.size() || data[at] != ':') return false;
        // A "\" at the end of a line continues the bytes on the next one.
        std::string bytes = data.substr(at + 1);
        while (!bytes.empty() && bytes.back() == '\\' && entry.end < section.end) {
            bytes.pop_back();
            bytes += TrimRight(lines_[entry.end++]);
        }
        std::vector<std::uint8_t> raw;
        if (!ReadHexBytes(bytes, raw)) return false;
        if (IsStringType(value.type) && unicodeStrings_) {
            for (std::size_t b = 0; b + 1 < raw.size(); b += 2) {
                value.data.push_back(ToCodePage(static_cast<std::uint16_t>(raw[b] | raw[b + 1] << 8)));
            }
        } else {
            value.data = std::move(raw);
        }
        return true;
    } else {
        return false;  // "-" deletes a value on import; anything else is damaged
    }
    if (!ReadQuoted(data, at, flavour_, text) || at != data.size()) return false;
    value.data.assign(text.begin(), text.end());
    value.data.push_back(0);
    return true;
}

bool RegistryFile::HasKey(const std::string& key) const {
    const std::string upper = AsciiUpper(TrimKeyPath(key));
    if (upper.empty()) return false;
    return std::any_of(sections_.begin(), sections_.end(), [&](const Section& section) {
        return section.upperKey == upper || (section.upperKey.size() > upper.size() &&
                                             section.upperKey.compare(0, upper.size(), upper) == 0 &&
                                             section.upperKey[upper.size()] == '\\');
    });
}

std::vector<RegistryValue> RegistryFile::Values(const std::string& key) const {
    const std::string upper = AsciiUpper(TrimKeyPath(key));
    std::vector<RegistryValue> values;
    for (const Section& section : sections_) {
        if (upper.empty() || section.upperKey != upper) continue;
        for (ValueLines& entry : ParseSection(section)) {
            const std::string name = AsciiUpper(entry.value.name);
            const auto same = std::find_if(values.begin(), values.end(), [&](const RegistryValue& v) {
                return AsciiUpper(v.name) == name;
            });
            if (same != values.end()) {
                *same = std::move(entry.value);
            } else {
                values.push_back(std::move(entry.value));
            }
        }
    }
    return values;
}

void RegistryFile::AddKey(const std::string& key) {
    // Whatever stood first is kept below the header, damaged or not.
    if (!hasHeader_) {
        lines_.insert(lines_.begin(), {kEditorHeader, ""});
        hasHeader_ = true;
        Index();
    }
    const std::string upper = AsciiUpper(TrimKeyPath(key));
    const auto named = [&](const Section& s) { return s.upperKey == upper; };
    if (upper.empty() || std::any_of(sections_.begin(), sections_.end(), named)) return;
    // A last value that asks for more lines than the file has reads as damaged;
    // comment lines take the place of the lines the new key would give it.
    std::size_t blanks = 0;
    while (blanks < lines_.size() && TrimRight(lines_[lines_.size() - 1 - blanks]).empty()) ++blanks;
    if (blanks < lines_.size()) {
        const std::size_t continuations = Continuations(lines_[lines_.size() - 1 - blanks]);
        if (continuations > blanks) lines_.insert(lines_.end(), continuations - blanks, ";");
    }
    if (!lines_.empty() && !lines_.back().empty()) lines_.emplace_back();
    lines_.push_back("[" + (flavour_ == Flavour::Wine ? Escape(TrimKeyPath(key)) : TrimKeyPath(key)) + "]");
    lines_.emplace_back();
    Index();
}

void RegistryFile::SetValue(const std::string& key, const RegistryValue& value) {
    const std::string upper = AsciiUpper(TrimKeyPath(key));
    if (upper.empty()) return;
    AddKey(key);
    const std::string name = AsciiUpper(value.name);
    const Section* last = nullptr;
    std::size_t replaceFirst = 0;
    std::size_t replaceEnd = 0;
    RegistryValue stored = value;
    for (const Section& section : sections_) {
        if (section.upperKey != upper) continue;
        last = &section;
        for (const ValueLines& entry : ParseSection(section)) {
            if (AsciiUpper(entry.value.name) == name) {
                replaceFirst = entry.first;
                replaceEnd = entry.end;
                stored.name = entry.value.name;  // a value keeps the name it was stored under
            }
        }
    }
    std::vector<std::string> formatted = Format(stored);
    if (replaceEnd == 0) {
        // After the section's last line that is not blank.
        std::size_t blanks = 0;
        replaceFirst = last->end;
        while (replaceFirst > last->header + 1 && TrimRight(lines_[replaceFirst - 1]).empty()) {
            --replaceFirst;
            ++blanks;
        }
        // Unless that line asks to be continued: each "\" at its end takes in one
        // more line, so the new value goes behind the blank lines it takes in today,
        // and comment lines stand in for those it would take at the section's end.
        // The old value then reads as it did, and the new one is not swallowed.
        const std::size_t continuations = Continuations(lines_[replaceFirst - 1]);
        if (continuations > 0) {
            replaceFirst += blanks;
            if (continuations > blanks) formatted.insert(formatted.begin(), continuations - blanks, ";");
        }
        replaceEnd = replaceFirst;
    }
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(replaceFirst),
                 lines_.begin() + static_cast<std::ptrdiff_t>(replaceEnd));
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(replaceFirst), formatted.begin(),
                  formatted.end());
    Index();
}

std::vector<std::string> RegistryFile::Format(const RegistryValue& value) const {
    std::string line = value.name.empty() ? "@=" : "\"" + Escape(value.name) + "\"=";
    const auto& data = value.data;
    const bool plainText = value.type == 1 && !data.empty() && data.back() == 0 &&
                           std::none_of(data.begin(), data.end() - 1,
                                        [](std::uint8_t b) { return b == 0 || b == '\r' || b == '\n'; });
    if (plainText) return {line + "\"" + Escape(std::string(data.begin(), data.end() - 1)) + "\""};
    char buffer[16];
    if (value.type == 4 && data.size() == 4) {
        std::snprintf(buffer, sizeof buffer, "dword:%08x",
                      static_cast<unsigned>(data[0] | data[1] << 8 | data[2] << 16 | data[3] << 24));
        return {line + buffer};
    }
    std::vector<std::uint8_t> raw;
    if (IsStringType(value.type) && unicodeStrings_) {
        for (const std::uint8_t byte : data) {
            const std::uint16_t unit = FromCodePage(byte);
            raw.push_back(static_cast<std::uint8_t>(unit & 0xFF));
            raw.push_back(static_cast<std::uint8_t>(unit >> 8));
        }
    } else {
        raw = data;
    }
    if (value.type == 3) {
        line += "hex:";
    } else {
        std::snprintf(buffer, sizeof buffer, "hex(%x):", static_cast<unsigned>(value.type));
        line += buffer;
    }
    // Wrapped as the Registry Editor does, so long values stay readable.
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        std::snprintf(buffer, sizeof buffer, "%02x", raw[i]);
        line += buffer;
        if (i + 1 < raw.size()) {
            line += ',';
            if ((i + 1) % 24 == 0) {
                lines.push_back(line + "\\");
                line = "  ";
            }
        }
    }
    lines.push_back(line);
    return lines;
}

std::string RegistryFile::Text() const {
    const char* newline = crlf_ ? "\r\n" : "\n";
    std::string text;
    // Reading takes one CR off each line; a line that still ends in one (a
    // damaged one) gets it back that way, so it reads again as it did.
    for (const std::string& line : lines_)
        text += line + (!line.empty() && line.back() == '\r' ? "\r\n" : newline);
    return text;
}

}  // namespace velmora
