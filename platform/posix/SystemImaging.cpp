/*
 * Declines every format and both directions, so callers must handle false; encoding also empties
 * file, leaving no earlier bytes.
 */
#include "platform/SystemImaging.h"

namespace velmora {

bool SystemWritesFormat(const std::string&) {
    return false;
}

bool EncodeWithSystem(const std::string&, const SystemPicture&, bool, std::vector<std::uint8_t>& file) {
    file.clear();
    return false;
}

bool DecodeWithSystem(std::span<const std::uint8_t>, std::uint64_t, SystemPicture&) {
    return false;
}

}  // namespace velmora
