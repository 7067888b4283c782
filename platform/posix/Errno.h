#pragma once

#include <cstdint>

namespace velmora {

// The Windows error code that matches an errno value.
std::uint32_t WindowsCodeFromErrno(int error);

}  // namespace velmora
