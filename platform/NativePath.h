#pragma once

#include <string>

namespace velmora {

// The program composes Windows paths ("\" separators, drive letters). These give
// the path as the operating system takes it: unchanged on Windows; on POSIX "\"
// is read as "/", a drive letter maps through the Wine prefix, and a path that
// does not exist as written is matched part by part without regard to ASCII case.
std::string ToNativePath(const std::string& path);

// The same for a file about to be created; also raises IoError (invalid name) for
// a file name holding a character that Windows forbids.
std::string ToNativePathForCreate(const std::string& path);

// The path as a Windows program started by this one names the same file, for
// text that such a program reads (the export script). Unchanged on Windows and
// for any path that does not start with "/"; on POSIX an absolute path takes the
// Wine prefix's drive whose link leads to the longest leading part of it, else
// Z:, and "\\" for its separators.
std::string ToWindowsPath(const std::string& path);

// The path completed as a file dialog gives it: a full path (IsFullPath, in
// this system's style) as it stands, whatever it names; any other joined to the
// current folder (on Windows as the system completes it, the current drive's
// folders included). Unchanged where the current folder cannot be read.
std::string FullPath(const std::string& path);

// The path as this system's users write it, for showing it. The program composes
// its folders with "\", which POSIX reads as "/": on POSIX a path that starts with
// "/" shows "/" for each "\". Unchanged otherwise, and on Windows.
std::string DisplayPath(const std::string& path);

}  // namespace velmora
