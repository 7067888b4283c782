/*
 * Asks isatty about the stream's descriptor; pipes and files give false.
 */
#include "platform/Terminal.h"

#include <unistd.h>

namespace velmora {

bool IsTerminal(std::FILE* stream) {
    return ::isatty(::fileno(stream)) == 1;
}

}  // namespace velmora
