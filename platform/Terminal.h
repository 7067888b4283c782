#pragma once

#include <cstdio>

namespace velmora {

// True when the stream writes to a terminal (a console window on Windows), where
// a progress line that rewrites itself can be shown.
bool IsTerminal(std::FILE* stream);

}  // namespace velmora
