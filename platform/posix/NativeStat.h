#pragma once

#include <sys/stat.h>

#include <string>

namespace velmora {

// stat() of what a Windows path names, as ToNativePath reads it; a path that
// exists as written costs one query.
bool StatWindowsPath(const std::string& path, struct stat& status);

}  // namespace velmora
