#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Folders.h"

namespace velmora {

// How an archive's entries are found by name.
enum class BsaLookup {
    // As Morrowind finds them: by the archive's own hash table where it can serve
    // (see BsaIndex), so that an entry stored with another hash is not found.
    GameHash,
    // As OpenMW finds them: by name, whatever hashes they are stored with.
    ByName,
};

// One file held in a Morrowind (TES3) BSA archive.
struct BsaEntry {
    std::string name;          // as the archive stores it
    std::uint64_t offset = 0;  // from the start of the archive file
    std::uint32_t size = 0;
    std::uint64_t hash = 0;  // as the archive stores it, in the form BsaNameHash gives
};

// The names of a TES3 archive, ready for look-ups. Read from the archive's first
// bytes (header, entry table, name offsets, names and the table of name hashes);
// every count, offset and size is checked against the size of the whole file, so
// any bytes at all give either a sound index or a reason why the archive is damaged.
//
// The game finds a name by its hash in the archive's own hash table, which the
// tools that write these archives sort. Where the table is sorted and every stored
// name is in compared form (as the game's own archives are), a look-up is a binary
// search of that table and nothing is built per entry; an entry whose stored hash
// is not the game's hash of its name is then not found, as Morrowind does not find
// it either. Otherwise (names in mixed case or with "/", written by tools that hash
// them as they stand, or an unsorted table), and always with BsaLookup::ByName, the
// names are indexed as they are read: in a hash table of their compared forms,
// which takes time in proportion to n; names made to crowd that table are sorted
// instead, so that opening an archive never takes more than n log n.
class BsaIndex {
  public:
    // How many of the archive's first bytes Parse needs, from its 12-byte header;
    // nullopt, with the reason, when the header alone shows the archive is damaged.
    static std::optional<std::uint64_t> TableSize(const unsigned char* header, std::size_t count,
                                                  std::uint64_t fileSize, std::string& problem);

    // Reads the index from the archive's first bytes (at least TableSize of them).
    static std::optional<BsaIndex> Parse(const unsigned char* bytes, std::size_t count,
                                         std::uint64_t fileSize, std::string& problem,
                                         BsaLookup lookup = BsaLookup::GameHash);
    // The same, keeping the bytes instead of copying them.
    static std::optional<BsaIndex> Parse(std::unique_ptr<unsigned char[]> bytes, std::size_t count,
                                         std::uint64_t fileSize, std::string& problem,
                                         BsaLookup lookup = BsaLookup::GameHash);

    // The entry of that name: letter case, "/" and "\" and leading separators do
    // not matter. When an archive holds a name twice, the later entry counts.
    std::optional<BsaEntry> Find(std::string_view name) const;
    std::size_t Count() const { return files_; }
    // Every entry, in the archive's order.
    std::vector<BsaEntry> Entries() const;
    // True when look-ups go by the archive's hash table (see above).
    bool FindsByArchiveHash() const { return !indexed_; }
    // How many times building the index compared two names: what opening the
    // archive costs beyond reading it.
    std::uint64_t IndexComparisons() const { return indexComparisons_; }

  private:
    friend class BsaArchive;

    BsaIndex() = default;
    // From tables whose name table may end after the last name an entry uses;
    // dataStart is where the archive's data begins in the file.
    static std::optional<BsaIndex> FromTables(std::unique_ptr<unsigned char[]> bytes, std::size_t count,
                                              std::uint64_t fileSize, std::uint64_t dataStart,
                                              BsaLookup lookup, std::string& problem);
    bool Check(std::uint64_t fileSize, BsaLookup lookup, std::string& problem);
    void IndexNames();
    BsaEntry EntryAt(std::uint32_t i) const;
    const char* NameAt(std::uint32_t i) const;
    std::uint64_t HashAt(std::uint32_t i) const;
    std::string_view KeyAt(std::uint32_t i) const;
    void FoldAllNames();
    const char* StoredKeyStart(std::uint32_t i) const;
    bool KeyEquals(std::uint32_t i, std::string_view key) const;
    std::optional<std::uint32_t> FindByHash(std::string_view key) const;
    std::optional<std::uint32_t> FindByName(std::string_view key) const;
    static std::uint64_t SlotValue(std::size_t hash, std::uint32_t i);
    std::size_t SlotOf(std::string_view key, std::size_t hash, std::uint64_t* steps);

    // The archive's first bytes: header, entry table, name offsets, names, hashes.
    std::unique_ptr<unsigned char[]> table_;
    std::uint32_t files_ = 0;
    std::size_t namesStart_ = 0;
    std::size_t namesSize_ = 0;
    std::size_t hashesStart_ = 0;
    std::uint64_t dataStart_ = 0;

    // Only where the hash table is not used: a table of the entries by the hashes
    // of their names in compared form (per slot the hash's low 32 bits above the
    // entry's number + 1; 0 for an empty slot), the names compared as they are
    // stored. Where names crowd that table instead: the names in compared form,
    // where each entry's begins and ends, and the entries' numbers in the order of
    // their names (of a name held twice, the later entry last).
    bool indexed_ = false;
    std::string keys_;
    std::vector<std::uint32_t> keyBounds_;  // two per entry: start and end in keys_
    std::vector<std::uint64_t> byName_;
    std::size_t nameMask_ = 0;
    std::vector<std::uint32_t> sorted_;
    std::uint64_t indexComparisons_ = 0;
};

// A name in the form archive names are compared in: ASCII lower case, "\" for "/",
// leading separators dropped.
std::string BsaKey(std::string_view name);

// The game's hash of a name as the archive stores it (a name in compared form finds
// the entry whose stored hash is equal), with the half the game hashes first in the
// upper 32 bits so that the archive's order is the order of these numbers.
std::uint64_t BsaNameHash(std::string_view name);

// An archive file on disk: its index is read once and again only when the file
// changes; an entry is read by its offset, without loading the rest.
class BsaArchive {
  public:
    explicit BsaArchive(std::string path, BsaLookup lookup = BsaLookup::GameHash)
        : path_(std::move(path)), lookup_(lookup) {}

    // Reads the index when the file is new or has changed since. False when the
    // archive cannot be used; problem then says why ("" when the file is missing).
    // Tables larger than the usual few MiB take memory as the file's bytes arrive,
    // never for what the header merely claims, and only for the names that entries
    // use; tables too large to hold are a problem like any other.
    bool Refresh(std::string& problem);
    bool Usable() const { return index_.has_value(); }
    const std::string& Path() const { return path_; }

    std::optional<BsaEntry> Find(std::string_view name) const;
    bool FindsByArchiveHash() const { return index_ && index_->FindsByArchiveHash(); }
    // The entry's bytes; raises IoError when the file cannot be read, or Error
    // when it is shorter than its index said.
    std::vector<unsigned char> Read(const BsaEntry& entry) const;

  private:
    std::optional<BsaIndex> ReadIndex(std::string& problem) const;

    std::string path_;
    BsaLookup lookup_ = BsaLookup::GameHash;
    bool checked_ = false;
    PathStamp stamp_;
    std::optional<BsaIndex> index_;
};

}  // namespace velmora
