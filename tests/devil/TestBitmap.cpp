/*
 * Reads and builds uncompressed bitmap files in memory without using DevIL, so tests can check the
 * codec's output by other means. Pixels are held top row first whichever way the file stores them,
 * and both directions of conversion turn the rows to match. Reading takes 8, 24 and 32 bits per
 * pixel, while building writes 24 only. Malformed input ends in an exception, not a partial
 * picture.
 */
#include "devil/TestBitmap.h"

#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "platform/Error.h"

namespace velmora::test {

namespace {

// Lowest byte first: 36 00 00 00 in hex gives 54. Each byte is widened before its shift, as a high
// byte shifted by 24 would not fit a signed int.
std::uint32_t U32(const std::vector<unsigned char>& b, std::size_t at) {
    if (at + 4 > b.size()) throw std::runtime_error("bitmap too short");
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
}

unsigned U16(const std::vector<unsigned char>& b, std::size_t at) {
    if (at + 2 > b.size()) throw std::runtime_error("bitmap too short");
    return static_cast<unsigned>(b[at] | (b[at + 1] << 8));
}

void Put16(std::vector<unsigned char>& b, unsigned v) {
    b.push_back(static_cast<unsigned char>(v & 0xFF));
    b.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

// Negative values arrive in two's complement, so a height of -2 is stored as FE FF FF FF.
void Put32(std::vector<unsigned char>& b, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) b.push_back(static_cast<unsigned char>((v >> shift) & 0xFF));
}

}  // namespace

TestBitmap ReadTestBitmap(const std::vector<unsigned char>& bytes) {
    // 54 bytes are the 14-byte file header plus the smallest info header accepted, 40 bytes.
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') throw std::runtime_error("not a bitmap");
    const std::uint32_t dataOffset = U32(bytes, 10);
    const std::uint32_t headerSize = U32(bytes, 14);
    const auto width = static_cast<std::int32_t>(U32(bytes, 18));
    const auto rawHeight = static_cast<std::int32_t>(U32(bytes, 22));
    const unsigned bits = U16(bytes, 28);
    if (headerSize < 40 || U32(bytes, 30) != 0)
        throw std::runtime_error("unsupported bitmap header or compression");
    if (bits != 8 && bits != 24 && bits != 32) throw std::runtime_error("unsupported bits per pixel");
    // A negative height marks a file whose first stored row is the top one.
    const bool topDown = rawHeight < 0;
    const int height = std::abs(rawHeight);

    std::vector<Rgb> palette;
    if (bits == 8) {
        std::uint32_t colours = U32(bytes, 46);
        // Zero stands for the full palette of an 8-bit bitmap.
        if (colours == 0) colours = 256;
        for (std::uint32_t i = 0; i < colours; ++i) {
            // Entries follow the info header, whatever its length, four bytes apart in the order
            // blue, green, red; the fourth byte is not read.
            const std::size_t at = 14 + headerSize + 4 * i;
            if (at + 3 > bytes.size()) throw std::runtime_error("bitmap too short");
            palette.push_back({bytes[at + 2], bytes[at + 1], bytes[at]});
        }
    }

    TestBitmap picture{width, height, std::vector<Rgb>(static_cast<std::size_t>(width * height))};
    // Rows are padded to a multiple of four bytes: 79 pixels of 8 bits take 80 bytes, 3 pixels of
    // 24 bits take 12.
    const std::size_t stride = (static_cast<std::size_t>(width) * bits / 8 + 3) / 4 * 4;
    for (int row = 0; row < height; ++row) {
        const int y = topDown ? row : height - 1 - row;
        const std::size_t rowStart = dataOffset + static_cast<std::size_t>(row) * stride;
        for (int x = 0; x < width; ++x) {
            const std::size_t at = rowStart + static_cast<std::size_t>(x) * bits / 8;
            // The whole pixel must be present, even the fourth byte of a 32-bit one, which is then
            // ignored.
            if (at + bits / 8 > bytes.size()) throw std::runtime_error("bitmap too short");
            Rgb& pixel = picture.pixels[static_cast<std::size_t>(y * width + x)];
            if (bits == 8) {
                if (bytes[at] >= palette.size()) throw std::runtime_error("palette index out of range");
                pixel = palette[bytes[at]];
            } else {
                pixel = {bytes[at + 2], bytes[at + 1], bytes[at]};
            }
        }
    }
    return picture;
}

// A 2x1 picture has 6 bytes of colour padded to 8, which makes a file of 62 bytes.
std::vector<unsigned char> MakeTestBitmap(const TestBitmap& picture, bool topDown) {
    const std::size_t stride = (static_cast<std::size_t>(picture.width) * 3 + 3) / 4 * 4;
    const auto dataSize = static_cast<std::uint32_t>(stride * static_cast<std::size_t>(picture.height));
    std::vector<unsigned char> b{'B', 'M'};
    Put32(b, 54 + dataSize);
    Put32(b, 0);
    Put32(b, 54);
    Put32(b, 40);
    Put32(b, static_cast<std::uint32_t>(picture.width));
    Put32(b, static_cast<std::uint32_t>(topDown ? -picture.height : picture.height));
    Put16(b, 1);
    Put16(b, 24);
    Put32(b, 0);
    Put32(b, dataSize);
    // These four zero fields complete the 40-byte info header, so the pixels start at offset 54 as
    // declared above.
    for (int i = 0; i < 4; ++i) Put32(b, 0);
    for (int row = 0; row < picture.height; ++row) {
        const int y = topDown ? row : picture.height - 1 - row;
        for (int x = 0; x < picture.width; ++x) {
            const Rgb c = picture.At(x, y);
            b.push_back(static_cast<unsigned char>(c.b));
            b.push_back(static_cast<unsigned char>(c.g));
            b.push_back(static_cast<unsigned char>(c.r));
        }
        // Three pixels fill 9 bytes and get 3 zeros; a width divisible by four gets none.
        b.resize(b.size() + stride - static_cast<std::size_t>(picture.width) * 3, 0);
    }
    return b;
}

// Gives the size and top-left pixel, as in "79x79 (165, 165, 165)". The reader's runtime_error is
// replaced by the program's own Error, so callers see that type for a bad bitmap.
std::string DescribeBitmap(const std::vector<unsigned char>& bytes) {
    TestBitmap picture;
    try {
        picture = ReadTestBitmap(bytes);
    } catch (const std::runtime_error&) {
        throw Error("Bitmap image is not valid");
    }
    std::ostringstream text;
    text << picture.width << "x" << picture.height << " " << picture.At(0, 0);
    return text.str();
}

}  // namespace velmora::test
