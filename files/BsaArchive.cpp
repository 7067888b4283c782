#include "files/BsaArchive.h"

#include <cstring>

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

std::uint32_t Le32(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

char KeyChar(char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
    return c == '/' ? '\\' : c;
}

// FNV-1a over eight bytes at a time: the index is built for thousands of names at
// once, so this runs over every name of an archive each time it is read.
std::uint64_t KeyHash(std::string_view key) {
    std::uint64_t hash = 0xcbf29ce484222325ull ^ key.size();
    std::size_t i = 0;
    for (; i + 8 <= key.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, key.data() + i, 8);
        hash = (hash ^ word) * 0x100000001b3ull;
        hash ^= hash >> 29;
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, key.data() + i, key.size() - i);
    hash = (hash ^ tail) * 0x100000001b3ull;
    return hash ^ (hash >> 32);
}

std::size_t SlotCount(std::size_t entries) {
    std::size_t slots = 16;
    while (slots < entries * 2) slots *= 2;
    return slots;
}

}  // namespace

std::string BsaKey(std::string_view name) {
    std::size_t start = 0;
    while (start < name.size() && (name[start] == '\\' || name[start] == '/')) ++start;
    std::string key(name.substr(start));
    for (char& c : key) c = KeyChar(c);
    return key;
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
    return kHeaderSize + directory;
}

std::optional<BsaIndex> BsaIndex::Parse(const unsigned char* bytes, std::size_t count, std::uint64_t fileSize,
                                        std::string& problem) {
    const auto tableSize = TableSize(bytes, count, fileSize, problem);
    if (!tableSize) return std::nullopt;
    if (count < *tableSize) {
        problem = "its table runs past the end of the file";
        return std::nullopt;
    }
    const std::uint32_t files = Le32(bytes + 8);
    const std::uint64_t dataStart = *tableSize + std::uint64_t{files} * kHashBytes;
    const std::uint64_t namesStart = kHeaderSize + std::uint64_t{files} * kEntryTableBytes;
    const std::size_t namesSize = static_cast<std::size_t>(*tableSize - namesStart);

    BsaIndex index;
    index.names_.assign(reinterpret_cast<const char*>(bytes + namesStart), namesSize);
    index.keys_ = index.names_;
    for (char& c : index.keys_) c = KeyChar(c);
    index.entries_.resize(files);
    const unsigned char* sizes = bytes + kHeaderSize;
    const unsigned char* nameOffsets = sizes + std::uint64_t{files} * 8;
    for (std::uint32_t i = 0; i < files; ++i) {
        Entry& entry = index.entries_[i];
        entry.size = Le32(sizes + std::uint64_t{i} * 8);
        const std::uint64_t offset = Le32(sizes + std::uint64_t{i} * 8 + 4);
        if (dataStart + offset + entry.size > fileSize) {
            problem = "an entry lies past the end of the file";
            return std::nullopt;
        }
        entry.offset = dataStart + offset;
        const std::uint32_t nameStart = Le32(nameOffsets + std::uint64_t{i} * 4);
        const void* end = nameStart < namesSize
                              ? std::memchr(index.keys_.data() + nameStart, '\0', namesSize - nameStart)
                              : nullptr;
        if (end == nullptr) {
            problem = "a name lies outside its name table or has no end";
            return std::nullopt;
        }
        std::uint32_t keyStart = nameStart;
        const auto nameEnd = static_cast<std::uint32_t>(static_cast<const char*>(end) - index.keys_.data());
        while (keyStart < nameEnd && index.keys_[keyStart] == '\\') ++keyStart;
        entry.nameStart = nameStart;
        entry.keyStart = keyStart;
        entry.keyLength = nameEnd - keyStart;
    }

    index.slots_.assign(SlotCount(files), 0);
    const std::size_t mask = index.slots_.size() - 1;
    for (std::uint32_t i = 0; i < files; ++i) {
        const Entry& entry = index.entries_[i];
        const std::string_view key(index.keys_.data() + entry.keyStart, entry.keyLength);
        std::size_t slot = static_cast<std::size_t>(KeyHash(key)) & mask;
        // A name held twice keeps one slot, taken by its later entry.
        while (index.slots_[slot] != 0) {
            const Entry& other = index.entries_[index.slots_[slot] - 1];
            if (std::string_view(index.keys_.data() + other.keyStart, other.keyLength) == key) break;
            slot = (slot + 1) & mask;
        }
        index.slots_[slot] = i + 1;
    }
    return index;
}

std::size_t BsaIndex::Slot(std::string_view key) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = static_cast<std::size_t>(KeyHash(key)) & mask;
    while (slots_[slot] != 0) {
        const Entry& entry = entries_[slots_[slot] - 1];
        if (std::string_view(keys_.data() + entry.keyStart, entry.keyLength) == key) return slot;
        slot = (slot + 1) & mask;
    }
    return slot;
}

std::optional<BsaEntry> BsaIndex::Find(std::string_view name) const {
    if (slots_.empty()) return std::nullopt;
    const std::string key = BsaKey(name);
    const std::uint32_t number = slots_[Slot(key)];
    if (number == 0) return std::nullopt;
    const Entry& entry = entries_[number - 1];
    return BsaEntry{std::string(names_.c_str() + entry.nameStart), entry.offset, entry.size};
}

std::vector<BsaEntry> BsaIndex::Entries() const {
    std::vector<BsaEntry> entries;
    for (const Entry& entry : entries_)
        entries.push_back({std::string(names_.c_str() + entry.nameStart), entry.offset, entry.size});
    return entries;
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
        File file = File::OpenForReading(path_);
        const auto fileSize = static_cast<std::uint64_t>(file.Size());
        unsigned char header[kHeaderSize] = {};
        const std::size_t got = file.Read(header, sizeof header);
        const auto tableSize = BsaIndex::TableSize(header, got, fileSize, problem);
        if (!tableSize) return false;
        // The table is no larger than the file, as TableSize checked.
        std::vector<unsigned char> table(static_cast<std::size_t>(*tableSize));
        std::memcpy(table.data(), header, sizeof header);
        const std::size_t rest = file.Read(table.data() + sizeof header, table.size() - sizeof header);
        index_ = BsaIndex::Parse(table.data(), sizeof header + rest, fileSize, problem);
    } catch (const Error& error) {
        problem = error.what();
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
