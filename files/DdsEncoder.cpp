/*
 * Turns an RGBA picture into a DXT-compressed DDS file in memory, and judges from header and size
 * whether given bytes already are a usable one. EncodeDds adds up the file's size first, writes
 * the header, then hands the picture and each smaller level from HalfSize to EncodeLevel. That
 * cuts a level into 4x4 blocks, row by row, and appends for each an alpha block where the format
 * has one, then a colour block. FitColors finds a block's two endpoint colours through Evaluate,
 * Ordered and RefineEndpoints. No state outlives a call.
 */
#include "files/DdsEncoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace velmora::dds {

namespace {

// Header fields (DDS_HEADER and DDS_PIXELFORMAT).
constexpr std::uint32_t kMagic = 0x20534444;  // "DDS "
constexpr std::uint32_t kHeaderSize = 124;
constexpr std::uint32_t kPixelFormatSize = 32;
constexpr std::uint32_t kCaps = 0x1, kHeight = 0x2, kWidth = 0x4, kPixelFormat = 0x1000,
                        kMipMapCount = 0x20000, kLinearSize = 0x80000;
constexpr std::uint32_t kAlphaPixels = 0x1, kFourCc = 0x4, kRgb = 0x40;
constexpr std::uint32_t kCapsComplex = 0x8, kCapsTexture = 0x1000, kCapsMipMap = 0x400000;
constexpr std::uint32_t kCaps2CubeMap = 0x200, kCaps2Volume = 0x200000;
constexpr std::uint32_t kFileHeaderSize = 4 + kHeaderSize;

constexpr std::uint32_t FourCc(char a, char b, char c, char d) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24;
}

// Reads the lowest byte first whatever the machine's own byte order. The range is not checked
// here: the caller must know that at + 3 lies inside bytes.
std::uint32_t Read32(std::span<const unsigned char> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

void Put32(std::vector<unsigned char>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// Channels run from 0 to 255; sums and directions held in this type may leave that range.
struct Color {
    float r = 0, g = 0, b = 0;
};

// A 5:6:5 colour and the colour a decoder makes of it.
std::uint16_t Pack565(const Color& c) {
    // Scales 0..255 to the channel's bits and rounds to the nearest step: 200 in 5 bits is 200 *
    // 31 / 255 = 24.3, so 24. The clamp keeps a value from spilling into the neighbouring channel.
    const auto q = [](float v, int bits) {
        const int top = (1 << bits) - 1;
        return std::clamp(static_cast<int>(std::lround(v * static_cast<float>(top) / 255.0f)), 0, top);
    };
    return static_cast<std::uint16_t>(q(c.r, 5) << 11 | q(c.g, 6) << 5 | q(c.b, 5));
}

Color Unpack565(std::uint16_t packed) {
    // Repeats the top bits in the gap below, so that the full value comes back as 255 and not 248:
    // 31 gives 248 | 7 = 255, and 24 gives 192 | 6 = 198.
    const int r = packed >> 11 & 31, g = packed >> 5 & 63, b = packed & 31;
    return {static_cast<float>(r << 3 | r >> 2), static_cast<float>(g << 2 | g >> 4),
            static_cast<float>(b << 3 | b >> 2)};
}

float Distance(const Color& a, const Color& b) {
    const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}

// One 4x4 block of the picture; pixels past its edge repeat the last row or column.
struct Block {
    std::array<Color, 16> color;
    std::array<int, 16> alpha;
};

Block ReadBlock(const RgbaPicture& picture, std::uint32_t bx, std::uint32_t by) {
    Block block;
    for (std::uint32_t y = 0; y < 4; ++y) {
        for (std::uint32_t x = 0; x < 4; ++x) {
            // Past the edge the last column is read again: in a picture 5 wide, block 1 takes
            // column 4 four times. A side of 0 would wrap round here; EncodeDds refuses it.
            const std::uint32_t px = std::min(bx * 4 + x, picture.width - 1);
            const std::uint32_t py = std::min(by * 4 + y, picture.height - 1);
            const unsigned char* p = &picture.pixels[(static_cast<std::size_t>(py) * picture.width + px) * 4];
            block.color[y * 4 + x] = {static_cast<float>(p[0]), static_cast<float>(p[1]),
                                      static_cast<float>(p[2])};
            block.alpha[y * 4 + x] = p[3];
        }
    }
    return block;
}

struct ColorFit {
    std::uint16_t c0 = 0, c1 = 0;
    // Two bits a pixel, pixel 0 in the lowest.
    std::uint32_t indices = 0;
    // Sum of squared distances over the pixels in use, measured against the unpacked palette, so
    // that the loss from rounding to 5:6:5 counts too.
    float error = 0;
};

// The palette of a colour block: four colours (c0 > c1), or three and transparent.
std::array<Color, 4> Palette(std::uint16_t c0, std::uint16_t c1, bool fourColors) {
    const Color a = Unpack565(c0), b = Unpack565(c1);
    if (fourColors) {
        return {a, b, Color{(2 * a.r + b.r) / 3, (2 * a.g + b.g) / 3, (2 * a.b + b.b) / 3},
                Color{(a.r + 2 * b.r) / 3, (a.g + 2 * b.g) / 3, (a.b + 2 * b.b) / 3}};
    }
    // Entry 3 only fills the transparent place: Evaluate gives a pixel in use index 0 to 2 in this
    // mode, so no colour is measured against it.
    return {a, b, Color{(a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2}, Color{}};
}

// Indices of the nearest palette entries for the pixels in use; transparent
// pixels (in three-colour mode) take index 3. The palette's colours lie evenly on
// one line, so the nearest is the one nearest along the line.
ColorFit Evaluate(const Block& block, const std::array<bool, 16>& used, std::uint16_t c0, std::uint16_t c1,
                  bool fourColors) {
    ColorFit fit{c0, c1, 0, 0};
    const auto palette = Palette(c0, c1, fourColors);
    const Color& a = palette[0];
    const Color axis{palette[1].r - a.r, palette[1].g - a.g, palette[1].b - a.b};
    // This is 0 when both endpoints unpack to the same colour; t is then set to 0, which avoids a
    // division by zero and gives the pixels in use index 0.
    const float length = axis.r * axis.r + axis.g * axis.g + axis.b * axis.b;
    // Along the line from c0 (0) to c1 (1): the palette entry nearest to t.
    static constexpr std::uint32_t kFourSteps[4] = {0, 2, 3, 1};
    static constexpr std::uint32_t kThreeSteps[3] = {0, 2, 1};
    for (std::size_t i = 0; i < 16; ++i) {
        std::uint32_t index = 3;
        if (used[i]) {
            const Color& c = block.color[i];
            const float t =
                length > 0 ? ((c.r - a.r) * axis.r + (c.g - a.g) * axis.g + (c.b - a.b) * axis.b) / length
                           : 0;
            const int steps = fourColors ? 3 : 2;
            // The ends are numbered 0 and 1 before the colours between, so the step needs a table:
            // with four colours t = 0.4 gives 1.2, step 1, index 2. Clamping sends pixels beyond
            // an endpoint to that endpoint.
            const int step =
                std::clamp(static_cast<int>(std::lround(t * static_cast<float>(steps))), 0, steps);
            index = fourColors ? kFourSteps[step] : kThreeSteps[step];
            fit.error += Distance(c, palette[index]);
        }
        fit.indices |= index << (2 * i);
    }
    return fit;
}

// Puts the endpoints in the order the mode needs (c0 > c1 for four colours,
// c0 <= c1 for three), renumbering the indices to match.
ColorFit Ordered(ColorFit fit, bool fourColors) {
    // A DXT1 decoder reads the mode from this order alone. Swapping the ends turns the line round
    // but leaves its colours in place, so the error stays valid.
    const bool swap = fourColors ? fit.c0 < fit.c1 : fit.c0 > fit.c1;
    // Equal endpoints read as the three-colour mode, where index 3 would be transparent; index 0
    // means the same colour in both modes.
    if (fourColors && fit.c0 == fit.c1) {
        fit.indices = 0;  // a single colour: every pixel takes c0
        return fit;
    }
    if (!swap) return fit;
    std::swap(fit.c0, fit.c1);
    std::uint32_t indices = 0;
    for (std::size_t i = 0; i < 16; ++i) {
        std::uint32_t index = fit.indices >> (2 * i) & 3;
        if (fourColors) {
            index ^= 1;  // 0<->1, 2<->3
        } else if (index < 2) {
            index ^= 1;  // 0<->1; the middle and transparent stay
        }
        indices |= index << (2 * i);
    }
    fit.indices = indices;
    return fit;
}

// The endpoints that best fit the pixels in use for the indices chosen, by least
// squares along the palette's weights.
bool RefineEndpoints(const Block& block, const std::array<bool, 16>& used, std::uint32_t indices,
                     bool fourColors, Color& a, Color& b) {
    // The share of endpoint a in each palette entry, by index; b has the rest. Index 2 of four
    // colours is two thirds a and one third b, as in Palette.
    static constexpr float kFour[4] = {1.0f, 0.0f, 2.0f / 3, 1.0f / 3};
    static constexpr float kThree[4] = {1.0f, 0.0f, 0.5f, 0.0f};
    float aa = 0, bb = 0, ab = 0;
    Color ax, bx;
    for (std::size_t i = 0; i < 16; ++i) {
        if (!used[i]) continue;
        const std::uint32_t index = indices >> (2 * i) & 3;
        if (!fourColors && index == 3) continue;
        const float w = fourColors ? kFour[index] : kThree[index];
        const float v = 1 - w;
        aa += w * w;
        bb += v * v;
        ab += w * v;
        const Color& c = block.color[i];
        ax = {ax.r + w * c.r, ax.g + w * c.g, ax.b + w * c.b};
        bx = {bx.r + v * c.r, bx.g + v * c.g, bx.b + v * c.b};
    }
    const float det = aa * bb - ab * ab;
    // The determinant is 0 when the pixels counted share one weight: with all at index 0, bb and
    // ab are 0 and b could be anything. a and b are then left untouched.
    if (std::fabs(det) < 1e-6f) return false;
    // Solves the two normal equations for one channel. With eight pixels on each end aa = bb = 8,
    // ab = 0 and det = 64, so a and b become the means of their groups.
    const auto solve = [&](float x, float y, float& outA, float& outB) {
        outA = std::clamp((x * bb - y * ab) / det, 0.0f, 255.0f);
        outB = std::clamp((y * aa - x * ab) / det, 0.0f, 255.0f);
    };
    solve(ax.r, bx.r, a.r, b.r);
    solve(ax.g, bx.g, a.g, b.g);
    solve(ax.b, bx.b, a.b, b.b);
    return true;
}

// A colour block: endpoints along the principal axis of the pixels in use, then
// refined by least squares while that lowers the error.
ColorFit FitColors(const Block& block, const std::array<bool, 16>& used, bool fourColors) {
    float count = 0;
    Color mean;
    for (std::size_t i = 0; i < 16; ++i) {
        if (!used[i]) continue;
        ++count;
        mean = {mean.r + block.color[i].r, mean.g + block.color[i].g, mean.b + block.color[i].b};
    }
    if (count == 0) return {0, 0, 0xFFFFFFFFu, 0};  // all transparent: every index 3
    mean = {mean.r / count, mean.g / count, mean.b / count};
    float cov[6] = {};  // rr rg rb gg gb bb
    for (std::size_t i = 0; i < 16; ++i) {
        if (!used[i]) continue;
        const float r = block.color[i].r - mean.r, g = block.color[i].g - mean.g,
                    b = block.color[i].b - mean.b;
        cov[0] += r * r;
        cov[1] += r * g;
        cov[2] += r * b;
        cov[3] += g * g;
        cov[4] += g * b;
        cov[5] += b * b;
    }
    // Power iteration: multiplying by the covariance matrix again and again turns the axis towards
    // the direction in which the colours spread most.
    Color axis{1, 1, 1};
    for (int step = 0; step < 4; ++step) {
        const Color next{cov[0] * axis.r + cov[1] * axis.g + cov[2] * axis.b,
                         cov[1] * axis.r + cov[3] * axis.g + cov[4] * axis.b,
                         cov[2] * axis.r + cov[4] * axis.g + cov[5] * axis.b};
        const float length = std::sqrt(next.r * next.r + next.g * next.g + next.b * next.b);
        // A block of one colour has a covariance of zeros: stopping here avoids dividing by zero,
        // and with low and high both 0 the two endpoints become the mean.
        if (length < 1e-6f) break;
        axis = {next.r / length, next.g / length, next.b / length};
    }
    float low = 0, high = 0;
    for (std::size_t i = 0; i < 16; ++i) {
        if (!used[i]) continue;
        const Color& c = block.color[i];
        const float t = (c.r - mean.r) * axis.r + (c.g - mean.g) * axis.g + (c.b - mean.b) * axis.b;
        low = std::min(low, t);
        high = std::max(high, t);
    }
    const auto at = [&](float t) {
        return Color{std::clamp(mean.r + axis.r * t, 0.0f, 255.0f),
                     std::clamp(mean.g + axis.g * t, 0.0f, 255.0f),
                     std::clamp(mean.b + axis.b * t, 0.0f, 255.0f)};
    };
    ColorFit best =
        Ordered(Evaluate(block, used, Pack565(at(high)), Pack565(at(low)), fourColors), fourColors);
    // New endpoints can change which index is nearest, so each refinement is evaluated afresh and
    // kept only when the error falls. Two rounds at most; a perfect fit is left alone.
    for (int round = 0; round < 2 && best.error > 0; ++round) {
        Color a, b;
        if (!RefineEndpoints(block, used, best.indices, fourColors, a, b)) break;
        const ColorFit next = Ordered(Evaluate(block, used, Pack565(a), Pack565(b), fourColors), fourColors);
        if (next.error >= best.error) break;
        best = next;
    }
    return best;
}

void PutColorBlock(std::vector<unsigned char>& out, const ColorFit& fit) {
    out.push_back(static_cast<unsigned char>(fit.c0));
    out.push_back(static_cast<unsigned char>(fit.c0 >> 8));
    out.push_back(static_cast<unsigned char>(fit.c1));
    out.push_back(static_cast<unsigned char>(fit.c1 >> 8));
    Put32(out, fit.indices);
}

// The alpha values of a DXT5 block's palette.
std::array<int, 8> AlphaPalette(int a0, int a1) {
    std::array<int, 8> values{a0, a1};
    // The order of a0 and a1 picks the form for the decoder too. Half the divisor is added to
    // round: 255 and 0 give (6 * 255 + 3) / 7 = 219 as entry 2.
    if (a0 > a1) {
        for (int i = 1; i < 7; ++i) values[static_cast<std::size_t>(i) + 1] = ((7 - i) * a0 + i * a1 + 3) / 7;
    } else {
        for (int i = 1; i < 5; ++i) values[static_cast<std::size_t>(i) + 1] = ((5 - i) * a0 + i * a1 + 2) / 5;
        values[6] = 0;
        values[7] = 255;
    }
    return values;
}

// A DXT5 alpha block: of the eight-level form between the block's extremes and
// the six-level form (with 0 and 255 of its own) between the extremes of the
// other values, the one with less error.
void PutAlphaBlock(std::vector<unsigned char>& out, const Block& block) {
    int low = 255, high = 0, innerLow = 255, innerHigh = 0;
    for (const int a : block.alpha) {
        low = std::min(low, a);
        high = std::max(high, a);
        if (a != 0 && a != 255) {
            innerLow = std::min(innerLow, a);
            innerHigh = std::max(innerHigh, a);
        }
    }
    if (innerLow > innerHigh) innerLow = innerHigh = low;  // only 0 and 255
    struct Candidate {
        int a0, a1;
    };
    // The first pair descends and so gets eight levels; the second ascends and gets six. Alphas of
    // 0, 100, 110 and 255 are all exact in the second, while the first has only 109 near both 100
    // and 110. In a flat block the first pair is equal, and entry 0 holds the value.
    const Candidate candidates[] = {{high, low}, {innerLow, innerHigh}};
    std::uint64_t bestBits = 0;
    int bestError = -1;
    Candidate best{};
    for (const Candidate& c : candidates) {
        const auto palette = AlphaPalette(c.a0, c.a1);
        std::uint64_t bits = 0;
        int error = 0;
        for (std::size_t i = 0; i < 16; ++i) {
            std::size_t index = 0;
            int nearest = 256;
            for (std::size_t e = 0; e < 8; ++e) {
                const int d = std::abs(block.alpha[i] - palette[e]);
                if (d < nearest) {
                    nearest = d;
                    index = e;
                }
            }
            error += nearest * nearest;
            bits |= static_cast<std::uint64_t>(index) << (3 * i);
        }
        if (bestError < 0 || error < bestError) {
            bestError = error;
            bestBits = bits;
            best = c;
        }
    }
    out.push_back(static_cast<unsigned char>(best.a0));
    out.push_back(static_cast<unsigned char>(best.a1));
    for (int i = 0; i < 6; ++i) out.push_back(static_cast<unsigned char>(bestBits >> (8 * i)));
}

// A DXT3 alpha block: four bits a pixel.
void PutExplicitAlphaBlock(std::vector<unsigned char>& out, const Block& block) {
    for (std::size_t i = 0; i < 16; i += 2) {
        // Rounds to the nearest of 16 levels: 128 gives (1920 + 127) / 255 = 8. The earlier pixel
        // of each pair goes in the low four bits.
        const int lowNibble = (block.alpha[i] * 15 + 127) / 255;
        const int highNibble = (block.alpha[i + 1] * 15 + 127) / 255;
        out.push_back(static_cast<unsigned char>(lowNibble | highNibble << 4));
    }
}

void EncodeLevel(const RgbaPicture& picture, Compression compression, std::vector<unsigned char>& out) {
    // Rounds up so that a partial block at the edge is still written. The count must match
    // LevelSize, on which the total in EncodeDds rests.
    const std::uint32_t blocksWide = (picture.width + 3) / 4, blocksHigh = (picture.height + 3) / 4;
    for (std::uint32_t by = 0; by < blocksHigh; ++by) {
        for (std::uint32_t bx = 0; bx < blocksWide; ++bx) {
            const Block block = ReadBlock(picture, bx, by);
            std::array<bool, 16> used;
            // One transparent pixel in a DXT1 block switches the whole block to three colours, for
            // only that mode has a transparent index. In DXT3 and DXT5 every pixel stays in use,
            // even where alpha is 0.
            bool transparent = false;
            for (std::size_t i = 0; i < 16; ++i) {
                // DXT1's one bit of alpha: below half is transparent.
                used[i] = compression != Compression::Dxt1 || block.alpha[i] >= 128;
                transparent = transparent || !used[i];
            }
            if (compression == Compression::Dxt5) PutAlphaBlock(out, block);
            if (compression == Compression::Dxt3) PutExplicitAlphaBlock(out, block);
            // DXT3 and DXT5 decode their colour block always with four colours.
            PutColorBlock(out, FitColors(block, used, !transparent));
        }
    }
}

// At least one block each way, as a level of 1x1 still fills a whole block: 5x3 gives 2 * 1
// blocks, 16 bytes in DXT1. The 64-bit type keeps the product of large sides from wrapping at 32
// bits.
std::uint64_t LevelSize(std::uint64_t width, std::uint64_t height, std::uint64_t blockBytes) {
    return std::max<std::uint64_t>(1, (width + 3) / 4) * std::max<std::uint64_t>(1, (height + 3) / 4) *
           blockBytes;
}

}  // namespace

Compression ChooseCompression(const RgbaPicture& picture) {
    for (std::size_t i = 3; i < picture.pixels.size(); i += 4) {
        if (picture.pixels[i] != 0 && picture.pixels[i] != 255) return Compression::Dxt5;
    }
    return Compression::Dxt1;
}

RgbaPicture HalfSize(const RgbaPicture& picture) {
    RgbaPicture half;
    half.width = std::max<std::uint32_t>(1, picture.width / 2);
    half.height = std::max<std::uint32_t>(1, picture.height / 2);
    half.pixels.resize(static_cast<std::size_t>(half.width) * half.height * 4);
    // A side of 1 is read one pixel at a time to stay inside the picture. With an odd side above 1
    // the last row or column is not read: 5 wide becomes 2, from columns 0 to 3.
    const std::uint32_t stepX = picture.width > 1 ? 2 : 1, stepY = picture.height > 1 ? 2 : 1;
    for (std::uint32_t y = 0; y < half.height; ++y) {
        for (std::uint32_t x = 0; x < half.width; ++x) {
            std::uint32_t sum[4] = {}, weighted[3] = {};
            std::uint32_t count = 0;
            for (std::uint32_t dy = 0; dy < stepY; ++dy) {
                for (std::uint32_t dx = 0; dx < stepX; ++dx) {
                    const unsigned char* p =
                        &picture.pixels[(static_cast<std::size_t>(y * stepY + dy) * picture.width +
                                         x * stepX + dx) *
                                        4];
                    for (int c = 0; c < 4; ++c) sum[c] += p[c];
                    for (int c = 0; c < 3; ++c) weighted[c] += p[c] * static_cast<std::uint32_t>(p[3]);
                    ++count;
                }
            }
            unsigned char* q = &half.pixels[(static_cast<std::size_t>(y) * half.width + x) * 4];
            // One opaque pixel with red 200 among three clear black ones gives 51000 / 255 = 200,
            // not 50, and alpha (255 + 2) / 4 = 64. Where all are clear the plain mean avoids
            // dividing by zero.
            for (int c = 0; c < 3; ++c) {
                q[c] = static_cast<unsigned char>(sum[3] > 0 ? (weighted[c] + sum[3] / 2) / sum[3]
                                                             : (sum[c] + count / 2) / count);
            }
            q[3] = static_cast<unsigned char>((sum[3] + count / 2) / count);
        }
    }
    return half;
}

std::uint32_t FullMipCount(std::uint32_t width, std::uint32_t height) {
    std::uint32_t levels = 1;
    // Follows the longer side with the same rounding down as HalfSize: 8x4 goes 8, 4, 2, 1 and has
    // four levels.
    for (std::uint32_t side = std::max(width, height); side > 1; side /= 2) ++levels;
    return levels;
}

bool EncodeDds(const RgbaPicture& picture, Compression compression, bool mipmaps,
               std::vector<unsigned char>& file, std::size_t maxSize) {
    file.clear();
    if (picture.width == 0 || picture.height == 0 ||
        picture.pixels.size() != static_cast<std::size_t>(picture.width) * picture.height * 4) {
        return false;
    }
    const std::uint64_t blockBytes = compression == Compression::Dxt1 ? 8 : 16;
    const std::uint32_t levels = mipmaps ? FullMipCount(picture.width, picture.height) : 1;
    // The size is summed before anything is encoded, so a file over the limit costs no encoding.
    // Shifting by the level gives the same sides as halving step by step in HalfSize.
    std::uint64_t total = kFileHeaderSize;
    for (std::uint32_t level = 0; level < levels; ++level) {
        total += LevelSize(std::max<std::uint64_t>(1, picture.width >> level),
                           std::max<std::uint64_t>(1, picture.height >> level), blockBytes);
    }
    if (total > maxSize) return false;
    file.reserve(static_cast<std::size_t>(total));

    Put32(file, kMagic);
    Put32(file, kHeaderSize);
    Put32(file, kCaps | kHeight | kWidth | kPixelFormat | kLinearSize | (levels > 1 ? kMipMapCount : 0));
    Put32(file, picture.height);
    Put32(file, picture.width);
    Put32(file, static_cast<std::uint32_t>(LevelSize(picture.width, picture.height, blockBytes)));
    Put32(file, 0);  // depth
    Put32(file, levels > 1 ? levels : 0);
    for (int i = 0; i < 11; ++i) Put32(file, 0);
    Put32(file, kPixelFormatSize);
    Put32(file, kFourCc);
    Put32(file, compression == Compression::Dxt1   ? FourCc('D', 'X', 'T', '1')
                : compression == Compression::Dxt3 ? FourCc('D', 'X', 'T', '3')
                                                   : FourCc('D', 'X', 'T', '5'));
    for (int i = 0; i < 5; ++i) Put32(file, 0);  // bit count and masks
    Put32(file, kCapsTexture | (levels > 1 ? kCapsComplex | kCapsMipMap : 0));
    for (int i = 0; i < 4; ++i) Put32(file, 0);  // caps 2 to 4, reserved

    EncodeLevel(picture, compression, file);
    RgbaPicture level;
    for (std::uint32_t i = 1; i < levels; ++i) {
        // HalfSize returns a new picture, so level can be both its input and where the result
        // goes.
        level = HalfSize(i == 1 ? picture : level);
        EncodeLevel(level, compression, file);
    }
    return true;
}

bool IsGameReadyDds(std::span<const unsigned char> bytes) {
    // The size is tested first, and || stops there, so Read32 never goes past the end of a short
    // input. Offsets count from the start of the file, magic included.
    if (bytes.size() < kFileHeaderSize || Read32(bytes, 0) != kMagic || Read32(bytes, 4) != kHeaderSize ||
        Read32(bytes, 76) != kPixelFormatSize) {
        return false;
    }
    const std::uint32_t flags = Read32(bytes, 8), height = Read32(bytes, 12), width = Read32(bytes, 16);
    const std::uint32_t mipCount = Read32(bytes, 28);
    const std::uint32_t formatFlags = Read32(bytes, 80), fourCc = Read32(bytes, 84),
                        bitCount = Read32(bytes, 88);
    const std::uint32_t masks[4] = {Read32(bytes, 92), Read32(bytes, 96), Read32(bytes, 100),
                                    Read32(bytes, 104)};
    const std::uint32_t caps = Read32(bytes, 108), caps2 = Read32(bytes, 112);
    constexpr std::uint32_t kMaxSide = 1u << 16;
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return false;
    if ((caps2 & (kCaps2CubeMap | kCaps2Volume)) != 0) return false;

    std::uint64_t blockBytes = 0, pixelBytes = 0;
    if ((formatFlags & kFourCc) != 0) {
        if (fourCc == FourCc('D', 'X', 'T', '1')) {
            blockBytes = 8;
        } else if (fourCc == FourCc('D', 'X', 'T', '3') || fourCc == FourCc('D', 'X', 'T', '5')) {
            blockBytes = 16;
        } else {
            return false;
        }
    } else if ((formatFlags & kRgb) != 0) {
        struct Layout {
            std::uint32_t bits, r, g, b, a;
        };
        static constexpr Layout kLayouts[] = {
            {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},  // A8R8G8B8
            {32, 0xFF0000, 0xFF00, 0xFF, 0},           // X8R8G8B8
            {24, 0xFF0000, 0xFF00, 0xFF, 0},           // R8G8B8
            {16, 0x7C00, 0x3E0, 0x1F, 0x8000},         // A1R5G5B5
            {16, 0x7C00, 0x3E0, 0x1F, 0},              // X1R5G5B5
            {16, 0xF00, 0xF0, 0xF, 0xF000},            // A4R4G4B4
            {16, 0xF800, 0x7E0, 0x1F, 0},              // R5G6B5
        };
        // Without the alpha flag the file's alpha mask counts as 0, so a 32-bit file with a stray
        // mask still matches X8R8G8B8.
        const std::uint32_t alphaMask = (formatFlags & kAlphaPixels) != 0 ? masks[3] : 0;
        const bool known = std::any_of(std::begin(kLayouts), std::end(kLayouts), [&](const Layout& l) {
            return l.bits == bitCount && l.r == masks[0] && l.g == masks[1] && l.b == masks[2] &&
                   l.a == alphaMask;
        });
        if (!known) return false;
        pixelBytes = bitCount / 8;
    } else {
        return false;
    }

    std::uint32_t levels = 1;
    // The count is used only when both the header's flags and its caps announce mipmaps; otherwise
    // the file is measured as a single level.
    if ((flags & kMipMapCount) != 0 && (caps & kCapsMipMap) != 0 && mipCount > 1) levels = mipCount;
    // A chain cannot go on below 1x1. With sides up to 65536 the limit is 17 levels, which also
    // keeps the shifts in the loop below 32 bits.
    if (levels > FullMipCount(width, height)) return false;
    std::uint64_t needed = kFileHeaderSize;
    for (std::uint32_t level = 0; level < levels; ++level) {
        const std::uint64_t w = std::max<std::uint64_t>(1, width >> level);
        const std::uint64_t h = std::max<std::uint64_t>(1, height >> level);
        needed += blockBytes != 0 ? LevelSize(w, h, blockBytes) : w * h * pixelBytes;
    }
    // Extra bytes after the last level are allowed; one byte too few is not.
    return bytes.size() >= needed;
}

}  // namespace velmora::dds
