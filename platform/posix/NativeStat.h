#pragma once

#include <sys/stat.h>

#include <string>

namespace velmora {

// stat() of what a Windows path names, as ToNativePath reads it; a path that
// exists as written costs one query.
bool StatWindowsPath(const std::string& path, struct stat& status);

// open() of what a Windows path names, as ToNativePath reads it, retried when a
// signal interrupts it: a path that exists as written costs the open alone, and
// only a path that does not is matched part by part. Answers the descriptor, or
// -1 with errno set; native is the path opened last, for the error's text.
int OpenWindowsPath(const std::string& path, int flags, std::string& native);

}  // namespace velmora
