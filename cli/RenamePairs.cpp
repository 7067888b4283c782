/*
 * Turns the OLD=NEW pairs of a rename command into a lookup table keyed by the old name. Pairs
 * from the command come first and those from map files are appended, so that one loop converts,
 * splits and compares them all. A faulty pair is reported and the loop goes on, so one run can
 * show several problems. The table may then be partly filled, and a caller must not use it after a
 * false result.
 */
#include "cli/RenamePairs.h"

#include <optional>

#include "cli/Text.h"
#include "core/TextureList.h"
#include "platform/Error.h"
#include "platform/File.h"
#include "save/SaveWorkflow.h"

namespace velmora::cli {

namespace {

std::string ReadWholeFile(const std::string& path) {
    File file = File::OpenForReading(path);
    std::string text;
    char buffer[4096];
    // A read of zero bytes ends the loop; append takes the count, so zero bytes within the text
    // are kept.
    for (std::size_t got; (got = file.Read(buffer, sizeof buffer)) > 0;) text.append(buffer, got);
    file.Close();
    return text;
}

// The pairs of a map file: one OLD=NEW per line; empty lines and lines starting
// with "#" are skipped, as are a UTF-8 byte-order mark and the CR of CR LF.
bool ReadMapFile(const std::string& path, Console& console, std::vector<RenamePair>& pairs) {
    std::string text;
    try {
        text = ReadWholeFile(path);
    } catch (const Error& error) {
        console.Message(path, ErrorReportText(error.what()));
        return false;
    }
    // Left in place, the mark would join the first old name or hide a leading "#".
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    bool ok = true;
    std::size_t lineNumber = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // For a last line without a line feed this is size() + 1, which ends the loop as well.
        start = end + 1;
        // Counted before blank lines and comments are skipped, so messages give the line's real
        // place in the file.
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const std::string origin = path + ":" + std::to_string(lineNumber);
        if (line.find('=') == std::string::npos) {
            console.Message(origin, "not of the form OLD=NEW");
            ok = false;
            continue;
        }
        pairs.push_back({line, origin});
    }
    return ok;
}

}  // namespace

bool BuildRenameTable(const RenameCommand& command, Console& console, RenameTable& table) {
    std::vector<RenamePair> pairs = command.pairs;
    bool ok = true;
    // The call stands left of && so that later files are still read after one has failed.
    for (const std::string& mapFile : command.mapFiles) ok = ReadMapFile(mapFile, console, pairs) && ok;

    bool badLength = false;
    for (const RenamePair& pair : pairs) {
        const std::optional<std::string> text = Utf8ToGameText(pair.text);
        if (!text) {
            console.Message(pair.origin,
                            "'" + pair.text + "' holds a character that texture names cannot hold");
            ok = false;
            continue;
        }
        std::string oldName;
        std::string newName;
        SplitPair(*text, oldName, newName);
        // Both names are game text by now, one byte per character, so an accented letter counts
        // once, not as its two UTF-8 bytes.
        if (oldName.size() != newName.size() && !command.anyLength) {
            // Worded, and with the length indicator of the windows: "+N" when N
            // characters are missing, "-N" when N are too many.
            const std::size_t off = newName.size() > oldName.size() ? newName.size() - oldName.size()
                                                                    : oldName.size() - newName.size();
            console.Message(pair.origin,
                            "'" + pair.text + "': the new name is " + std::to_string(off) +
                                (off == 1 ? " character " : " characters ") +
                                (newName.size() > oldName.size() ? "too long (" : "too short (") +
                                LengthIndicatorText(newName, oldName) + ")");
            badLength = true;
            continue;
        }
        // emplace leaves an existing entry alone: the same pair given twice passes, and on a
        // conflict it->second is still the first new name.
        const auto [it, inserted] = table.newNames.emplace(oldName, newName);
        if (!inserted && it->second != newName) {
            console.Message(pair.origin, "'" + GameTextToUtf8(oldName) + "' already gets another name (" +
                                             table.origins[oldName] + ")");
            ok = false;
            continue;
        }
        if (inserted) table.origins[oldName] = pair.origin;
    }
    // Said once after the loop, however many pairs differ in length.
    if (badLength) {
        console.Message(kBadNameLengthCaption, kBadNameLengthText);
        console.Message("", "give each new name as many characters as its old one, or pass --any-length");
    }
    return ok && !badLength;
}

}  // namespace velmora::cli
