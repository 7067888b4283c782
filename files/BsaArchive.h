#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Folders.h"

namespace velmora {

// One file held in a Morrowind (TES3) BSA archive.
struct BsaEntry {
    std::string name;          // as the archive stores it
    std::uint64_t offset = 0;  // from the start of the archive file
    std::uint32_t size = 0;
};

// The names of a TES3 archive, indexed for look-ups. Built from the archive's
// first bytes (header, entry table, name offsets and names); every count, offset
// and size is checked against the size of the whole file, so any bytes at all give
// either a sound index or a reason why the archive is damaged.
class BsaIndex {
  public:
    // How many of the archive's first bytes Parse needs, from its 12-byte header;
    // nullopt, with the reason, when the header alone shows the archive is damaged.
    static std::optional<std::uint64_t> TableSize(const unsigned char* header, std::size_t count,
                                                  std::uint64_t fileSize, std::string& problem);

    // Reads the index from the archive's first bytes (at least TableSize of them).
    static std::optional<BsaIndex> Parse(const unsigned char* bytes, std::size_t count,
                                         std::uint64_t fileSize, std::string& problem);

    // The entry of that name: letter case, "/" and "\" and leading separators do
    // not matter. When an archive holds a name twice, the later entry counts.
    std::optional<BsaEntry> Find(std::string_view name) const;
    std::size_t Count() const { return entries_.size(); }
    // Every entry, in the archive's order.
    std::vector<BsaEntry> Entries() const;

  private:
    struct Entry {
        std::uint32_t nameStart = 0;  // in names_, the stored name
        std::uint32_t keyStart = 0;   // in keys_, without leading separators
        std::uint32_t keyLength = 0;
        std::uint32_t size = 0;
        std::uint64_t offset = 0;
    };

    std::size_t Slot(std::string_view key) const;

    std::string names_;  // the stored names, each NUL-terminated
    std::string keys_;   // the same in lower case with "\" separators
    std::vector<Entry> entries_;
    std::vector<std::uint32_t> slots_;  // open addressing: entry number + 1, 0 when free
};

// A name in the form archive names are compared in: ASCII lower case, "\" for "/",
// leading separators dropped.
std::string BsaKey(std::string_view name);

// An archive file on disk: its index is read once and again only when the file
// changes; an entry is read by its offset, without loading the rest.
class BsaArchive {
  public:
    explicit BsaArchive(std::string path) : path_(std::move(path)) {}

    // Reads the index when the file is new or has changed since. False when the
    // archive cannot be used; problem then says why ("" when the file is missing).
    bool Refresh(std::string& problem);
    bool Usable() const { return index_.has_value(); }
    const std::string& Path() const { return path_; }

    std::optional<BsaEntry> Find(std::string_view name) const;
    // The entry's bytes; raises IoError when the file cannot be read, or Error
    // when it is shorter than its index said.
    std::vector<unsigned char> Read(const BsaEntry& entry) const;

  private:
    std::string path_;
    bool checked_ = false;
    PathStamp stamp_;
    std::optional<BsaIndex> index_;
};

}  // namespace velmora
