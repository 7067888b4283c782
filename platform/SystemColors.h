#pragma once

#include <cstdint>

namespace velmora {

struct RgbColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// The system colour of an inactive window's border (index 11), which the program
// uses for edit boxes that take no input. POSIX has no such colour and gives the
// Windows default.
RgbColor InactiveBorderColor();

}  // namespace velmora
