/*
 * Asks the C runtime whether the stream's descriptor is a character device.
 */
#include "platform/Terminal.h"

#include <io.h>

namespace velmora {

bool IsTerminal(std::FILE* stream) {
    return ::_isatty(::_fileno(stream)) != 0;
}

}  // namespace velmora
