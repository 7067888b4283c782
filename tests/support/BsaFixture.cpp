/*
 * Builds TES3 archives for tests in two ways: byte by byte in memory, or with the bsatool program.
 * The first way works out the name table and the block sizes, fills in the tables by position and
 * adds the file contents at the end, with each entry's hash taken from its name as given. The
 * second writes the files to disk and runs one shell command that packs them, so the tool's result
 * does not depend on the layout code here.
 */
#include "support/BsaFixture.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "support/TempDir.h"

namespace velmora::test {

namespace {

// Writes the lowest byte first, whatever the byte order of the machine. The four bytes must
// already exist.
void Put32(std::vector<unsigned char>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
}

// The hash the game looks a name up by: the first half of the name's bytes (signed)
// folded into one word, the rest into another with a rotation after each.
std::pair<std::uint32_t, std::uint32_t> GameHash(const std::string& name) {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    // Rounds down, so with an odd length the middle character belongs to the second half.
    const std::size_t half = name.size() / 2;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // Going through signed char matters for bytes above 127: 0xE9 becomes 0xFFFFFFE9 and so
        // changes the upper bytes of the word too.
        const auto value = static_cast<std::uint32_t>(static_cast<int>(static_cast<signed char>(name[i])));
        if (i < half) {
            first ^= value << (8 * i % 32);
            continue;
        }
        const std::uint32_t part = value << (8 * (i - half) % 32);
        second ^= part;
        // The turn is the low five bits of part. For "ab" the second word starts as 0x62, the turn
        // is 2, and the result is 0x80000018. A turn of 0 is skipped because shifting a 32-bit
        // word by 32 is undefined.
        const std::uint32_t turn = part % 32;
        if (turn != 0) second = second >> turn | second << (32 - turn);
    }
    return {first, second};
}

}  // namespace

std::vector<unsigned char> MakeBsa(const BsaFiles& given, BsaOrder order) {
    BsaFiles files = given;
    if (order == BsaOrder::ByHash)
        std::stable_sort(files.begin(), files.end(),
                         [](const auto& a, const auto& b) { return GameHash(a.first) < GameHash(b.first); });
    const auto count = static_cast<std::uint32_t>(files.size());
    std::string names;
    std::vector<std::uint32_t> nameOffsets;
    for (const auto& [name, content] : files) {
        nameOffsets.push_back(static_cast<std::uint32_t>(names.size()));
        names += name;
        names += '\0';
    }
    // Each file takes 8 bytes for size and offset and 4 for its name offset, then come the names
    // with their NULs. One file named "ab" gives 12 + 3 = 15.
    const std::uint32_t directory = 12 * count + static_cast<std::uint32_t>(names.size());
    // Covers the 12-byte header, the directory and 8 bytes of hash per file. The contents are
    // appended later.
    std::vector<unsigned char> bytes(12 + directory + 8 * std::size_t{count});
    Put32(bytes, 0, 0x100);
    Put32(bytes, 4, directory);
    Put32(bytes, 8, count);
    std::uint32_t offset = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto size = static_cast<std::uint32_t>(files[i].second.size());
        Put32(bytes, 12 + 8 * std::size_t{i}, size);
        Put32(bytes, 16 + 8 * std::size_t{i}, offset);
        Put32(bytes, 12 + 8 * std::size_t{count} + 4 * std::size_t{i}, nameOffsets[i]);
        // Offsets count from the start of the contents, so the first file is at 0 and the next one
        // follows without a gap.
        offset += size;
        const auto [first, second] = GameHash(files[i].first);
        Put32(bytes, 12 + directory + 8 * std::size_t{i}, first);
        Put32(bytes, 16 + directory + 8 * std::size_t{i}, second);
    }
    std::copy(names.begin(), names.end(), bytes.begin() + 12 + 12 * std::ptrdiff_t{count});
    // Has to use the same sorted list as the tables, or the offsets would point at other files'
    // contents.
    for (const auto& [name, content] : files) bytes.insert(bytes.end(), content.begin(), content.end());
    return bytes;
}

bool MakeBsaWithBsatool(const std::filesystem::path& archive, const std::filesystem::path& folder,
                        const BsaFiles& files) {
    // Wraps text in single quotes for the shell. A quote inside it closes the string, adds an
    // escaped quote and opens the string again.
    const auto quoted = [](const std::string& text) {
        std::string result = "'";
        for (char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return result + "'";
    };
    // Changes into the folder first, so the names passed to the tool are relative to it and also
    // lead to the files written below.
    std::string command = "cd " + quoted(folder.string()) + " && bsatool create " + quoted(archive.string());
    for (const auto& [name, content] : files) {
        // bsatool stores the name exactly as it is given on its command line.
        std::filesystem::create_directories((folder / name).parent_path());
        WriteText(folder / name, content);
        command += " && bsatool add " + quoted(archive.string()) + " " + quoted(name);
    }
    // Also looks in /usr/games, after the usual places. The steps are joined with &&, so the first
    // failure, a missing program included, makes the whole command fail.
    command = "PATH=\"$PATH:/usr/games\"; (" + command + ") >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

}  // namespace velmora::test
