// Any bytes as a --map file of renames, read as the command line reads it.
//
// Invariants:
// - reading never fails or reads out of bounds, whatever the file holds;
// - the table is what a line-by-line reading of the file gives: one OLD=NEW per
//   line (LF or CR LF), a UTF-8 byte-order mark, empty lines and "#" lines
//   skipped, each name as game text, every pair of equal lengths, each name
//   given one new name, and each pair's origin the line that first gave it;
// - the file is refused exactly when a line breaks one of those rules, and then
//   a message says so; a file taken whole prints nothing.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "cli/Arguments.h"
#include "cli/Console.h"
#include "cli/RenamePairs.h"
#include "cli/Text.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/ScratchFile.h"

namespace {

namespace cli = velmora::cli;

// The table as the file's lines give it, line by line.
bool ReadLines(std::string text, cli::RenameTable& table) {
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    bool ok = true;
    std::size_t number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const std::optional<std::string> game = cli::Utf8ToGameText(line);
        std::string oldName, newName;
        if (!game || !cli::SplitPair(*game, oldName, newName) || oldName.size() != newName.size()) {
            ok = false;
            continue;
        }
        const auto [it, inserted] = table.newNames.emplace(oldName, newName);
        if (inserted) table.origins[oldName] = ScratchFile(".map") + ":" + std::to_string(number);
        if (it->second != newName) ok = false;
    }
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        std::FILE* file = std::fopen(ScratchFile(".map").c_str(), "wb");
        FUZZ_CHECK(file != nullptr);
        FUZZ_CHECK(std::fwrite(text.data(), 1, text.size(), file) == text.size());
        FUZZ_CHECK(std::fclose(file) == 0);
    }

    char* messages = nullptr;
    std::size_t messagesSize = 0;
    std::FILE* err = ::open_memstream(&messages, &messagesSize);
    std::FILE* out = std::fopen("/dev/null", "w");
    FUZZ_CHECK(err != nullptr && out != nullptr);
    cli::RenameTable table;
    bool ok;
    {
        cli::Console console(out, err, false);
        cli::RenameCommand command;
        command.mapFiles = {ScratchFile(".map")};
        ok = cli::BuildRenameTable(command, console, table);
    }
    std::fclose(out);
    std::fclose(err);
    const bool said = messagesSize > 0;
    std::free(messages);

    cli::RenameTable expected;
    FUZZ_CHECK(ok == ReadLines(text, expected));
    FUZZ_CHECK(said == !ok);
    if (ok) {
        FUZZ_CHECK(table.newNames == expected.newNames);
        FUZZ_CHECK(table.origins == expected.origins);
    }
    for (const auto& [oldName, newName] : table.newNames) FUZZ_CHECK(oldName.size() == newName.size());
    return 0;
}
