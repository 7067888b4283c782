#include <windows.h>

#include "platform/Error.h"

namespace velmora {

// Windows reports its own codes; the texts are chosen from them in one place.
std::uint32_t LastIoErrorCode() {
    return static_cast<std::uint32_t>(::GetLastError());
}

}  // namespace velmora
