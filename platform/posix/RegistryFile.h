#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace velmora {

// A registry file as text: the Registry Editor's export format (our own per-user
// file) or Wine's own system.reg. Lines are kept as they stand so that saving
// writes back every key and value the program does not own, damaged ones too;
// values are parsed only when asked for. Nothing here raises on bad input: what
// cannot be read is simply not there.

struct RegistryValue {
    std::string name;
    std::uint32_t type = 0;
    // As the single-byte (A) functions give it: strings in the game's code page,
    // with their terminating NUL where the file has one.
    std::vector<std::uint8_t> data;
};

class RegistryFile {
  public:
    enum class Flavour { Editor, Wine };

    static RegistryFile Parse(const std::string& text, Flavour flavour);
    // Parse of only what the keys need: the lines before the first section, and
    // the sections of those keys and of keys below them, so that HasKey and Values
    // answer for them as after Parse. For reading a few keys of a large file: it is
    // read line by line, and the other sections are dropped as they go by.
    static RegistryFile ParseKeys(std::istream& in, Flavour flavour, const std::vector<std::string>& keys);
    static RegistryFile ParseKeys(const std::string& text, Flavour flavour,
                                  const std::vector<std::string>& keys);
    // An empty Registry Editor file.
    RegistryFile() = default;

    // True when the key has a section or a key below it has one (Windows keeps
    // the parents of every key). Keys are full names as the file writes them
    // ("HKEY_CURRENT_USER\Software\X" or, in Wine's file, "Software\X"), matched
    // without regard to ASCII case.
    bool HasKey(const std::string& key) const;
    // The key's values in file order, a later duplicate replacing an earlier one.
    std::vector<RegistryValue> Values(const std::string& key) const;

    // Adds an empty section for the key unless it exists.
    void AddKey(const std::string& key);
    // Replaces the value of that name (the one that reads) or adds it to the key.
    void SetValue(const std::string& key, const RegistryValue& value);

    std::string Text() const;

  private:
    struct Section {
        std::size_t header = 0;  // index of the "[...]" line
        std::size_t end = 0;     // index after its last line
        std::string upperKey;    // empty for a line that names no key
    };
    // One value of a section: its lines [first, end) and what they say.
    struct ValueLines {
        std::size_t first = 0;
        std::size_t end = 0;
        RegistryValue value;
    };

    void Index();
    std::vector<ValueLines> ParseSection(const Section& section) const;
    // Reads the value that starts at entry.first; false for a line that holds none.
    bool ParseValue(const Section& section, ValueLines& entry) const;
    std::vector<std::string> Format(const RegistryValue& value) const;

    Flavour flavour_ = Flavour::Editor;
    bool hasHeader_ = false;
    bool unicodeStrings_ = true;  // hex(1), hex(2), hex(7) hold UTF-16 (not in REGEDIT4)
    bool crlf_ = false;
    std::vector<std::string> lines_;
    std::vector<Section> sections_;
};

// Registry key names without leading and trailing "\".
std::string TrimKeyPath(const std::string& path);

}  // namespace velmora
