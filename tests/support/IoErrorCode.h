#pragma once

#include <cstdint>
#include <functional>

#include "platform/Error.h"

namespace velmora::test {

// The Windows code of the IoError that action raises; 0 when it raises none.
inline std::uint32_t IoErrorCodeOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const IoError& error) {
        return error.Code();
    }
    return 0;
}

}  // namespace velmora::test
