#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace velmora {

// How a path is read: which characters separate its parts and which bytes lead a
// double-byte character (whose second byte is never taken for "\", "/", ":", "."
// or ";").
struct PathStyle {
    bool slashIsSeparator = false;                     // POSIX: "/" counts wherever "\" is tested
    bool (*isLeadByte)(unsigned char byte) = nullptr;  // nullptr: a single-byte code page
};

PathStyle WindowsPathStyle();                    // "\" only, single-byte code page
PathStyle PosixPathStyle();                      // "\" and "/", single-byte code page
PathStyle NativePathStyle();                     // what this build uses (on Windows, the system's code page)
bool IsLeadByteCodePage932(unsigned char byte);  // Shift-JIS lead bytes, for tests of double-byte paths

// Index of the character that holds byte `index`: the lead byte of a double-byte
// character for its second byte, otherwise `index` itself.
std::size_t CharacterStart(const std::string& text, std::size_t index, const PathStyle& style);

// True when the last whole character of text is "\" (or "/" where it counts).
bool EndsWithSeparator(const std::string& text, const PathStyle& style);
// True when the last whole character is a separator or ":".
bool EndsWithSeparatorOrColon(const std::string& text, const PathStyle& style);
// text with a separator "\" appended unless its last whole character is one.
std::string WithTrailingSeparator(const std::string& text, const PathStyle& style);

// The entries of a ";"-separated list of folders, empty ones left out; a ";" that
// is the second byte of a double-byte character does not separate.
std::vector<std::string> SplitPathList(const std::string& list, const PathStyle& style);

// The parts of a name between its separators, "\" and "/" alike whatever the
// style (as the game reads the names a mesh gives), empty parts included; a
// separator that is the second byte of a double-byte character does not
// separate.
std::vector<std::string> SplitNameParts(const std::string& name, const PathStyle& style);

// The extension of a name: from its last "." to the end, provided no separator or
// ":" stands after it; empty when there is none.
std::string ExtractFileExt(const std::string& name, const PathStyle& style);
// The name without the extension that ExtractFileExt finds.
std::string RemoveFileExt(const std::string& name, const PathStyle& style);

// True when a part of the path holds a character that Windows forbids in file
// names: < > : " | ? * or a control character. The colon of a drive ("C:") is
// allowed; the second byte of a double-byte character is never taken for one.
bool HasForbiddenNameCharacter(const std::string& path, const PathStyle& style);

// Whether a path names its place without the current folder: a drive letter, ":"
// and a separator ("D:\x"), or two separators (a network path, "\\server\share").
// Where "/" separates (POSIX) also every path that starts with a separator, and
// "D:x", which the Wine prefix takes from the drive's root. On Windows "\x" and
// "D:x" still need the current drive or its folder.
bool IsFullPath(const std::string& path, const PathStyle& style);

// Bytes a to z become A to Z; every other byte stays.
std::string AsciiUpper(std::string text);

// The path with each run of separators written as its first separator, as the
// file system reads it; a run that opens the path (a network path) keeps two.
std::string CollapseSeparators(const std::string& path, const PathStyle& style);

// A key under which two spellings of one path compare equal where they differ
// only in letter case (as on Windows), in "/" for "\" where "/" separates, or in
// a run of separators for one (see CollapseSeparators).
std::string PathKey(const std::string& path, const PathStyle& style);

}  // namespace velmora
