#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

namespace velmora::test {

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
    bool operator==(const Rgb&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// A decoded picture, top row first.
struct TestBitmap {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
    Rgb At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// Reads the uncompressed Windows bitmaps that DevIL writes: 8 bits with a
// palette, 24 and 32 bits; bottom-up or top-down. Throws std::runtime_error for
// anything else, so that a change in what DevIL writes shows up in the tests.
TestBitmap ReadTestBitmap(const std::vector<unsigned char>& bytes);

// A 24-bit Windows bitmap of the picture, stored bottom-up or top-down.
std::vector<unsigned char> MakeTestBitmap(const TestBitmap& picture, bool topDown);

}  // namespace velmora::test
