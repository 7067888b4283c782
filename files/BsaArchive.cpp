#include "files/BsaArchive.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <new>
#include <vector>

#include "platform/Error.h"
#include "platform/File.h"

namespace velmora {

namespace {

constexpr std::uint32_t kBsaVersion = 0x100;
constexpr std::uint64_t kHeaderSize = 12;
// Per entry: size and offset (8 bytes) and the offset of its name (4 bytes) before
// the names, and an 8-byte hash after them.
constexpr std::uint64_t kEntryTableBytes = 12;
constexpr std::uint64_t kHashBytes = 8;
// Tables up to this size are read whole at once; larger ones as their bytes arrive.
constexpr std::uint64_t kWholeTableLimit = std::uint64_t{16} << 20;

template <typename T>
T LoadLe(const unsigned char* at) {
    static_assert(std::endian::native == std::endian::little, "archive tables are read in place");
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

std::uint32_t Le32(const unsigned char* bytes) {
    return LoadLe<std::uint32_t>(bytes);
}

char KeyChar(char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
    return c == '/' ? '\\' : c;
}

// The archive's first bytes as read into memory: the header, 8 bytes per entry (its
// size and offset), 4 per entry (the offset of its name), the names, 8 bytes of
// hash per entry.
struct Tables {
    const unsigned char* start;
    std::uint32_t files;
    std::size_t namesSize;
    std::size_t hashesStart;
    std::uint64_t room;      // bytes of data after the tables
    std::uint32_t namesEnd;  // just past the name table's last NUL
};

// What opening an archive needs to know of its tables.
struct TableSurvey {
    bool entriesInside = false;  // every entry's offset + size at most room
    bool namesInside = false;    // every name starts before namesEnd
    bool namesCompared = false;  // no byte of the name table is an ASCII capital or "/"
    bool hashesSorted = false;
};

// Reads each table once, in plain loops that the compiler vectorises: beyond
// reading the archive, these loops are most of what opening it costs.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline TableSurvey
SurveyTablesIn(const Tables& tables) {
    TableSurvey survey;
    const unsigned char* entries = tables.start + kHeaderSize;
    std::uint32_t past = 0;
    if (tables.room < 0x100000000u) {
        // In 32-bit lanes, which every vector unit compares: an offset + size that
        // wraps around is past any room below 4 GiB.
        const auto room = static_cast<std::uint32_t>(tables.room);
        for (std::uint32_t i = 0; i < tables.files; ++i) {
            const auto size = LoadLe<std::uint32_t>(entries + std::size_t{i} * 8);
            const std::uint32_t end = size + LoadLe<std::uint32_t>(entries + std::size_t{i} * 8 + 4);
            past |= static_cast<std::uint32_t>(end < size) | static_cast<std::uint32_t>(end > room);
        }
    } else {
        for (std::uint32_t i = 0; i < tables.files; ++i) {
            const auto entry = LoadLe<std::uint64_t>(entries + std::size_t{i} * 8);
            past |= static_cast<std::uint32_t>((entry & 0xffffffffu) + (entry >> 32) > tables.room);
        }
    }
    survey.entriesInside = past == 0;

    const unsigned char* nameOffsets = entries + std::size_t{tables.files} * 8;
    std::uint32_t outside = 0;
    for (std::uint32_t i = 0; i < tables.files; ++i)
        outside |= static_cast<std::uint32_t>(LoadLe<std::uint32_t>(nameOffsets + std::size_t{i} * 4) >=
                                              tables.namesEnd);
    survey.namesInside = outside == 0;

    const unsigned char* names = nameOffsets + std::size_t{tables.files} * 4;
    unsigned char notCompared = 0;
    for (std::size_t k = 0; k < tables.namesSize; ++k) {
        const unsigned char c = names[k];
        notCompared |= static_cast<unsigned char>(static_cast<unsigned char>(c - 'A') < 26) |
                       static_cast<unsigned char>(c == '/');
    }
    survey.namesCompared = notCompared == 0;

    // The game orders the hash table by the hash of a name's first half, then of
    // its second: the 4-byte words in stored order.
    const unsigned char* hashes = tables.start + tables.hashesStart;
    std::uint32_t unsorted = 0;
    for (std::uint32_t i = 0; i + 1 < tables.files; ++i) {
        const unsigned char* hash = hashes + std::size_t{i} * 8;
        const auto first = LoadLe<std::uint32_t>(hash);
        const auto nextFirst = LoadLe<std::uint32_t>(hash + 8);
        unsorted |=
            static_cast<std::uint32_t>(first > nextFirst) |
            (static_cast<std::uint32_t>(first == nextFirst) &
             static_cast<std::uint32_t>(LoadLe<std::uint32_t>(hash + 4) > LoadLe<std::uint32_t>(hash + 12)));
    }
    survey.hashesSorted = unsorted == 0;
    return survey;
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
__attribute__((target("avx2"))) TableSurvey SurveyTablesAvx2(const Tables& tables) {
    return SurveyTablesIn(tables);
}
#endif

TableSurvey SurveyTables(const Tables& tables) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) return SurveyTablesAvx2(tables);
#endif
    return SurveyTablesIn(tables);
}

}  // namespace

std::string BsaKey(std::string_view name) {
    std::size_t start = 0;
    while (start < name.size() && (name[start] == '\\' || name[start] == '/')) ++start;
    std::string key(name.substr(start));
    for (char& c : key) c = KeyChar(c);
    return key;
}

std::uint64_t BsaNameHash(std::string_view name) {
    // The game reads each byte as a signed char, so bytes from 0x80 on spread their
    // top bit over the rest of the word.
    const auto byte = [&name](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(name[i])));
    };
    const std::size_t half = name.size() / 2;
    std::uint32_t low = 0;
    unsigned shift = 0;
    std::size_t i = 0;
    for (; i < half; ++i, shift += 8) low ^= byte(i) << (shift & 31);
    std::uint32_t high = 0;
    shift = 0;
    for (; i < name.size(); ++i, shift += 8) {
        const std::uint32_t part = byte(i) << (shift & 31);
        high ^= part;
        high = std::rotr(high, static_cast<int>(part & 31));
    }
    return std::uint64_t{low} << 32 | high;
}

std::optional<std::uint64_t> BsaIndex::TableSize(const unsigned char* header, std::size_t count,
                                                 std::uint64_t fileSize, std::string& problem) {
    if (count < kHeaderSize || fileSize < kHeaderSize) {
        problem = "shorter than an archive header";
        return std::nullopt;
    }
    if (Le32(header) != kBsaVersion) {
        problem = "not a Morrowind archive";
        return std::nullopt;
    }
    const std::uint64_t directory = Le32(header + 4);
    const std::uint64_t files = Le32(header + 8);
    if (files * kEntryTableBytes > directory) {
        problem = "its file count does not fit its table";
        return std::nullopt;
    }
    if (kHeaderSize + directory + files * kHashBytes > fileSize) {
        problem = "its table runs past the end of the file";
        return std::nullopt;
    }
    return kHeaderSize + directory + files * kHashBytes;
}

std::optional<BsaIndex> BsaIndex::Parse(const unsigned char* bytes, std::size_t count, std::uint64_t fileSize,
                                        std::string& problem, BsaLookup lookup) {
    const auto tableSize = TableSize(bytes, count, fileSize, problem);
    if (!tableSize) return std::nullopt;
    if (count < *tableSize) {
        problem = "its table runs past the end of the file";
        return std::nullopt;
    }
    auto copy = std::make_unique_for_overwrite<unsigned char[]>(static_cast<std::size_t>(*tableSize));
    std::memcpy(copy.get(), bytes, static_cast<std::size_t>(*tableSize));
    return Parse(std::move(copy), static_cast<std::size_t>(*tableSize), fileSize, problem, lookup);
}

std::optional<BsaIndex> BsaIndex::Parse(std::unique_ptr<unsigned char[]> bytes, std::size_t count,
                                        std::uint64_t fileSize, std::string& problem, BsaLookup lookup) {
    const auto tableSize = TableSize(bytes.get(), count, fileSize, problem);
    if (!tableSize) return std::nullopt;
    return FromTables(std::move(bytes), count, fileSize, *tableSize, lookup, problem);
}

std::optional<BsaIndex> BsaIndex::FromTables(std::unique_ptr<unsigned char[]> bytes, std::size_t count,
                                             std::uint64_t fileSize, std::uint64_t dataStart,
                                             BsaLookup lookup, std::string& problem) {
    const auto tableSize = TableSize(bytes.get(), count, fileSize, problem);
    if (!tableSize) return std::nullopt;
    if (count < *tableSize || dataStart < *tableSize || dataStart > fileSize) {
        problem = "its table runs past the end of the file";
        return std::nullopt;
    }
    BsaIndex index;
    index.files_ = Le32(bytes.get() + 8);
    index.namesStart_ =
        static_cast<std::size_t>(kHeaderSize + std::uint64_t{index.files_} * kEntryTableBytes);
    index.hashesStart_ = static_cast<std::size_t>(kHeaderSize + Le32(bytes.get() + 4));
    index.namesSize_ = index.hashesStart_ - index.namesStart_;
    index.dataStart_ = dataStart;
    index.table_ = std::move(bytes);
    if (!index.Check(fileSize, lookup, problem)) return std::nullopt;
    return index;
}

bool BsaIndex::Check(std::uint64_t fileSize, BsaLookup lookup, std::string& problem) {
    const char* names = reinterpret_cast<const char*>(table_.get() + namesStart_);
    // Every name starts inside the name table, before the end of its last NUL, so
    // it ends inside the table too.
    std::size_t namesEnd = namesSize_;
    while (namesEnd > 0 && names[namesEnd - 1] != '\0') --namesEnd;
    const TableSurvey survey = SurveyTables({table_.get(), files_, namesSize_, hashesStart_,
                                             fileSize - dataStart_, static_cast<std::uint32_t>(namesEnd)});

    // Every entry inside the data that follows the tables (TableSize made sure the
    // tables themselves fit).
    if (!survey.entriesInside) {
        problem = "an entry lies past the end of the file";
        return false;
    }
    if (!survey.namesInside) {
        problem = "a name lies outside its name table or has no end";
        return false;
    }

    // The archive's own hashes serve where they are sorted and every name is
    // already in compared form, so that the game's hash of a name in compared form
    // is the stored hash of its entry.
    bool byHash = lookup == BsaLookup::GameHash && survey.namesCompared && survey.hashesSorted;
    if (byHash) {
        unsigned char leading = 0;
        const unsigned char* nameOffsets = table_.get() + kHeaderSize + std::uint64_t{files_} * 8;
        for (std::uint32_t i = 0; i < files_; ++i)
            leading |= static_cast<unsigned char>(names[Le32(nameOffsets + std::uint64_t{i} * 4)] == '\\');
        byHash = leading == 0;
    }
    if (!byHash) IndexNames();
    return true;
}

void BsaIndex::FoldAllNames() {
    const unsigned char* nameOffsets = table_.get() + kHeaderSize + std::uint64_t{files_} * 8;
    keys_.assign(reinterpret_cast<const char*>(table_.get() + namesStart_), namesSize_);
    for (char& c : keys_) c = KeyChar(c);
    keyBounds_.resize(std::size_t{files_} * 2);
    for (std::uint32_t i = 0; i < files_; ++i) {
        std::uint32_t start = Le32(nameOffsets + std::uint64_t{i} * 4);
        const auto end = static_cast<std::uint32_t>(start + std::strlen(keys_.c_str() + start));
        while (start < end && keys_[start] == '\\') ++start;
        keyBounds_[2 * std::size_t{i}] = start;
        keyBounds_[2 * std::size_t{i} + 1] = end;
    }
}

// The entry's name without its leading separators, from the archive's own bytes.
const char* BsaIndex::StoredKeyStart(std::uint32_t i) const {
    const char* name = NameAt(i);
    while (*name == '\\' || *name == '/') ++name;
    return name;
}

bool BsaIndex::KeyEquals(std::uint32_t i, std::string_view key) const {
    if (!keyBounds_.empty()) return KeyAt(i) == key;
    const char* name = StoredKeyStart(i);
    for (std::size_t k = 0; k < key.size(); ++k)
        if (name[k] == '\0' || KeyChar(name[k]) != key[k]) return false;
    return name[key.size()] == '\0';
}

void BsaIndex::IndexNames() {
    indexed_ = true;
    // Each name folded as it is hashed: no folded copy of the names is kept.
    std::string key;
    // A table of the entries by their names' hashes, filled in one pass in entry
    // order, so that of a name held twice the later entry stays: time in proportion
    // to the entries. At most three slots in four are used.
    std::size_t size = 16;
    while (size / 4 * 3 < files_) size *= 2;
    byName_.assign(size, 0);
    nameMask_ = size - 1;
    std::uint64_t steps = 0;
    const std::uint64_t stepLimit = std::uint64_t{16} * files_ + 64;
    for (std::uint32_t i = 0; i < files_ && steps <= stepLimit; ++i) {
        key.assign(StoredKeyStart(i));
        for (char& c : key) c = KeyChar(c);
        const std::size_t hash = std::hash<std::string_view>()(key);
        byName_[SlotOf(key, hash, &steps)] = SlotValue(hash, i);
    }
    if (steps <= stepLimit) return;
    // Names made to share hashes would make the table slow: sorted instead, which
    // takes time in proportion to n log n whatever the names are.
    byName_ = {};
    nameMask_ = 0;
    FoldAllNames();
    sorted_.resize(files_);
    for (std::uint32_t i = 0; i < files_; ++i) sorted_[i] = i;
    std::sort(sorted_.begin(), sorted_.end(), [this](std::uint32_t a, std::uint32_t b) {
        ++indexComparisons_;
        const int order = KeyAt(a).compare(KeyAt(b));
        return order < 0 || (order == 0 && a < b);
    });
}

std::uint64_t BsaIndex::SlotValue(std::size_t hash, std::uint32_t i) {
    return std::uint64_t{static_cast<std::uint32_t>(hash)} << 32 | (std::uint64_t{i} + 1);
}

// The slot that holds the entry of that key, or the empty slot where it would go;
// counts the slots looked at in steps and the names compared in indexComparisons_.
std::size_t BsaIndex::SlotOf(std::string_view key, std::size_t hash, std::uint64_t* steps) {
    const auto tag = static_cast<std::uint32_t>(hash);
    for (std::size_t at = hash & nameMask_;; at = (at + 1) & nameMask_) {
        ++*steps;
        const std::uint64_t slot = byName_[at];
        if (slot == 0) return at;
        if (static_cast<std::uint32_t>(slot >> 32) == tag) {
            ++indexComparisons_;
            if (KeyEquals(static_cast<std::uint32_t>(slot) - 1, key)) return at;
        }
    }
}

const char* BsaIndex::NameAt(std::uint32_t i) const {
    const unsigned char* nameOffsets = table_.get() + kHeaderSize + std::uint64_t{files_} * 8;
    return reinterpret_cast<const char*>(table_.get() + namesStart_ +
                                         Le32(nameOffsets + std::uint64_t{i} * 4));
}

std::uint64_t BsaIndex::HashAt(std::uint32_t i) const {
    const unsigned char* hash = table_.get() + hashesStart_ + std::uint64_t{i} * kHashBytes;
    return std::uint64_t{Le32(hash)} << 32 | Le32(hash + 4);
}

std::string_view BsaIndex::KeyAt(std::uint32_t i) const {
    const std::uint32_t start = keyBounds_[2 * std::size_t{i}];
    return {keys_.data() + start, keyBounds_[2 * std::size_t{i} + 1] - start};
}

BsaEntry BsaIndex::EntryAt(std::uint32_t i) const {
    const unsigned char* size = table_.get() + kHeaderSize + std::uint64_t{i} * 8;
    return {NameAt(i), dataStart_ + Le32(size + 4), Le32(size), HashAt(i)};
}

std::optional<std::uint32_t> BsaIndex::FindByHash(std::string_view key) const {
    const std::uint64_t hash = BsaNameHash(key);
    std::uint32_t first = 0;
    std::uint32_t count = files_;
    while (count > 0) {
        const std::uint32_t step = count / 2;
        if (HashAt(first + step) < hash) {
            first += step + 1;
            count -= step + 1;
        } else {
            count = step;
        }
    }
    // Names that share a hash lie side by side; the later of a name held twice counts.
    std::optional<std::uint32_t> found;
    for (std::uint32_t i = first; i < files_ && HashAt(i) == hash; ++i)
        if (NameAt(i) == key) found = i;
    return found;
}

std::optional<std::uint32_t> BsaIndex::FindByName(std::string_view key) const {
    if (!sorted_.empty()) {
        // Past every entry of that name; the one before, where it has the name, is its later entry.
        const auto past =
            std::upper_bound(sorted_.begin(), sorted_.end(), key,
                             [this](std::string_view wanted, std::uint32_t i) { return wanted < KeyAt(i); });
        if (past == sorted_.begin() || KeyAt(*(past - 1)) != key) return std::nullopt;
        return *(past - 1);
    }
    if (byName_.empty()) return std::nullopt;
    const std::size_t hash = std::hash<std::string_view>()(key);
    const auto tag = static_cast<std::uint32_t>(hash);
    for (std::size_t at = hash & nameMask_;; at = (at + 1) & nameMask_) {
        const std::uint64_t slot = byName_[at];
        if (slot == 0) return std::nullopt;
        const auto entry = static_cast<std::uint32_t>(slot) - 1;
        if (static_cast<std::uint32_t>(slot >> 32) == tag && KeyEquals(entry, key)) return entry;
    }
}

std::optional<BsaEntry> BsaIndex::Find(std::string_view name) const {
    const std::string key = BsaKey(name);
    if (key.empty()) return std::nullopt;
    const auto found = FindsByArchiveHash() ? FindByHash(key) : FindByName(key);
    if (!found) return std::nullopt;
    return EntryAt(*found);
}

std::vector<BsaEntry> BsaIndex::Entries() const {
    std::vector<BsaEntry> entries;
    entries.reserve(files_);
    for (std::uint32_t i = 0; i < files_; ++i) entries.push_back(EntryAt(i));
    return entries;
}

namespace {

// Appends count bytes of the file to bytes, taking memory only as they arrive;
// false when the file ends first.
bool ReadArriving(File& file, std::vector<unsigned char>& bytes, std::uint64_t count) {
    constexpr std::uint64_t kStep = std::uint64_t{1} << 20;
    while (count > 0) {
        const auto step = static_cast<std::size_t>(std::min(count, kStep));
        const std::size_t before = bytes.size();
        bytes.resize(before + step);
        const std::size_t got = file.Read(bytes.data() + before, step);
        bytes.resize(before + got);
        if (got < step) return false;
        count -= step;
    }
    return true;
}

}  // namespace

std::optional<BsaIndex> BsaArchive::ReadIndex(std::string& problem) const {
    constexpr const char* kPastTheEnd = "its table runs past the end of the file";
    File file = File::OpenForReading(path_);
    const auto fileSize = static_cast<std::uint64_t>(file.Size());
    std::vector<unsigned char> front(kHeaderSize);
    front.resize(file.Read(front.data(), front.size()));
    const auto tableSize = BsaIndex::TableSize(front.data(), front.size(), fileSize, problem);
    if (!tableSize) return std::nullopt;
    const std::uint64_t files = Le32(front.data() + 8);
    const std::uint64_t directory = Le32(front.data() + 4);

    if (*tableSize <= kWholeTableLimit) {
        // Tables of the usual size (the game's largest take a few MiB): read whole
        // into the block the index keeps.
        auto table = std::make_unique_for_overwrite<unsigned char[]>(static_cast<std::size_t>(*tableSize));
        std::memcpy(table.get(), front.data(), kHeaderSize);
        const std::size_t rest =
            file.Read(table.get() + kHeaderSize, static_cast<std::size_t>(*tableSize - kHeaderSize));
        return BsaIndex::Parse(std::move(table), kHeaderSize + rest, fileSize, problem, lookup_);
    }

    // Sizes and offsets of the entries and of their names.
    if (!ReadArriving(file, front, files * kEntryTableBytes)) {
        problem = kPastTheEnd;
        return std::nullopt;
    }
    // The names up to the end of the last one that an entry uses: the rest of the
    // name table serves nothing, however large the header says it is.
    const std::uint64_t namesSize = directory - files * kEntryTableBytes;
    std::uint64_t lastName = 0;
    const unsigned char* nameOffsets = front.data() + kHeaderSize + files * 8;
    for (std::uint64_t i = 0; i < files; ++i)
        lastName = std::max<std::uint64_t>(lastName, Le32(nameOffsets + i * 4));
    if (files > 0 && lastName >= namesSize) {
        problem = "a name lies outside its name table or has no end";
        return std::nullopt;
    }
    std::vector<unsigned char> names;
    std::size_t end = 0;  // just past the NUL that ends the last name, once read
    while (end == 0 && names.size() < namesSize && files > 0) {
        const std::size_t from = std::max<std::size_t>(names.size(), static_cast<std::size_t>(lastName));
        if (!ReadArriving(file, names,
                          std::min<std::uint64_t>(namesSize - names.size(), std::uint64_t{1} << 16))) {
            problem = kPastTheEnd;
            return std::nullopt;
        }
        for (std::size_t k = from; k < names.size() && end == 0; ++k)
            if (names[k] == 0) end = k + 1;
    }
    names.resize(end == 0 ? names.size() : end);

    // The table of hashes, after the whole name table.
    std::vector<unsigned char> hashes;
    file.Seek(static_cast<std::int64_t>(kHeaderSize + directory));
    if (!ReadArriving(file, hashes, files * kHashBytes)) {
        problem = kPastTheEnd;
        return std::nullopt;
    }

    // One block as the index keeps it, its header saying how much name table it holds.
    const std::size_t size = front.size() + names.size() + hashes.size();
    auto table = std::make_unique_for_overwrite<unsigned char[]>(size);
    const auto kept = static_cast<std::uint32_t>(files * kEntryTableBytes + names.size());
    std::memcpy(front.data() + 4, &kept, sizeof kept);
    std::memcpy(table.get(), front.data(), front.size());
    if (!names.empty()) std::memcpy(table.get() + front.size(), names.data(), names.size());
    if (!hashes.empty()) std::memcpy(table.get() + front.size() + names.size(), hashes.data(), hashes.size());
    return BsaIndex::FromTables(std::move(table), size, fileSize, *tableSize, lookup_, problem);
}

bool BsaArchive::Refresh(std::string& problem) {
    problem.clear();
    const PathStamp stamp = StampOf(path_);
    if (checked_ && stamp == stamp_) return index_.has_value();
    checked_ = true;
    stamp_ = stamp;
    index_.reset();
    if (!stamp.exists || stamp.isFolder) return false;
    try {
        index_ = ReadIndex(problem);
    } catch (const Error& error) {
        problem = error.what();
    } catch (const std::bad_alloc&) {
        problem = "its tables do not fit in memory";
    }
    return index_.has_value();
}

std::optional<BsaEntry> BsaArchive::Find(std::string_view name) const {
    return index_ ? index_->Find(name) : std::nullopt;
}

std::vector<unsigned char> BsaArchive::Read(const BsaEntry& entry) const {
    File file = File::OpenForReading(path_);
    std::vector<unsigned char> bytes(entry.size);
    file.Seek(static_cast<std::int64_t>(entry.offset));
    if (file.Read(bytes.data(), bytes.size()) != bytes.size())
        throw Error("The archive " + path_ + " has changed");
    return bytes;
}

}  // namespace velmora
