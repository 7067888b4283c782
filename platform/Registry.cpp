/*
 * Reads a string value in two steps, type and size first, then the data, and turns each outcome
 * into a status.
 */
#include "platform/Registry.h"

#include <algorithm>

namespace velmora {

StringValue ReadStringValue(Registry& registry, const std::string& name) {
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    if (!registry.QueryValue(name, type, size) || size == 0) return {StringValueStatus::Missing, {}};
    std::vector<std::uint8_t> data;
    if (!registry.ReadValue(name, data)) return {StringValueStatus::Failed, {}};
    if (type != kRegSz && type != kRegExpandSz) return {StringValueStatus::WrongType, {}};
    // Without a NUL, find returns the end and all bytes are kept.
    const auto end = std::find(data.begin(), data.end(), std::uint8_t{0});
    return {StringValueStatus::Read, std::string(data.begin(), end)};
}

}  // namespace velmora
