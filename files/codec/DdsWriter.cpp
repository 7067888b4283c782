/*
 * Builds a DDS file in memory, and holds the block compressors it relies on. WriteDds sizes the
 * whole chain of mip levels, writes the header, converts the picture to BGRA and then encodes a
 * level, halves it and goes on until the last. Compressed formats go through EncodeLevel in 4x4
 * tiles: colours are fitted to two 565 ends along their main direction and refined, while DXT5
 * alpha is tried in both forms of its palette. The palettes are computed with the decoder's own
 * rounding, so the error compared is the one a reader of the block would see.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "files/codec/Readers.h"
#include "files/codec/Writers.h"

namespace velmora::codec {

namespace {

// Colours of a block as the decoder makes them, each channel 0 to 255.
struct Rgb {
    // Held in the byte order of the pixels: c[0] is blue, c[2] red.
    int c[3];
};

std::uint16_t To565(const float* bgr) {
    // Adding 0.5 before the cut rounds to nearest: 128 of 255 in five bits is 15.56 + 0.5, so 16.
    // The clamp catches values outside 0 to 255.
    const auto q = [](float value, int most) {
        return static_cast<unsigned>(
            std::clamp(static_cast<int>(value / 255.0f * static_cast<float>(most) + 0.5f), 0, most));
    };
    return static_cast<std::uint16_t>(q(bgr[2], 31) << 11 | q(bgr[1], 63) << 5 | q(bgr[0], 31));
}

Rgb From565(std::uint16_t colour) {
    return {{Widen(colour & 0x1Fu, 5), Widen(colour >> 5 & 0x3Fu, 6), Widen(colour >> 11 & 0x1Fu, 5)}};
}

// The four colours of a block with those ends, as the decoder makes them.
std::array<Rgb, 4> Palette(std::uint16_t c0, std::uint16_t c1, bool three) {
    std::array<Rgb, 4> p{From565(c0), From565(c1), {}, {}};
    for (int c = 0; c < 3; ++c) {
        // Must match DecodeColourBlock to the last rounding. Entry 3 is the transparent one in
        // this mode, so Assign does not offer it to visible pixels.
        if (three) {
            p[2].c[c] = (p[0].c[c] + p[1].c[c]) / 2;
            p[3].c[c] = 0;
        } else {
            p[2].c[c] = (2 * p[0].c[c] + p[1].c[c] + 1) / 3;
            p[3].c[c] = (p[0].c[c] + 2 * p[1].c[c] + 1) / 3;
        }
    }
    return p;
}

int Distance(const Rgb& a, const std::uint8_t* bgr) {
    int sum = 0;
    for (int c = 0; c < 3; ++c) {
        const int d = a.c[c] - bgr[c];
        sum += d * d;
    }
    return sum;
}

// Picks each pixel's nearest colour; returns the total squared error.
long Assign(const std::uint8_t* bgra, const bool* used, std::uint16_t c0, std::uint16_t c1, bool three,
            std::uint32_t& indices) {
    const auto palette = Palette(c0, c1, three);
    long error = 0;
    indices = 0;
    for (int i = 0; i < 16; ++i) {
        // Pixels not used keep index 3, which decodes as transparent in three-colour mode.
        unsigned best = 3;
        if (used[i]) {
            int bestDistance = 1 << 30;
            for (unsigned k = 0; k < (three ? 3u : 4u); ++k) {
                const int d = Distance(palette[k], bgra + i * 4);
                if (d < bestDistance) bestDistance = d, best = k;
            }
            error += bestDistance;
        }
        indices |= best << (2 * i);
    }
    return error;
}

void Store(std::uint8_t* block, std::uint16_t c0, std::uint16_t c1, std::uint32_t indices) {
    block[0] = static_cast<std::uint8_t>(c0), block[1] = static_cast<std::uint8_t>(c0 >> 8);
    block[2] = static_cast<std::uint8_t>(c1), block[3] = static_cast<std::uint8_t>(c1 >> 8);
    for (int b = 0; b < 4; ++b) block[4 + b] = static_cast<std::uint8_t>(indices >> (8 * b));
}

// Where along the ends each index lies, for the least-squares fit.
constexpr float kWeight4[4] = {0.0f, 1.0f, 1.0f / 3.0f, 2.0f / 3.0f};
constexpr float kWeight3[3] = {0.0f, 1.0f, 0.5f};

// The ends that fit the pixels best for the indices they have.
bool FitEnds(const std::uint8_t* bgra, const bool* used, std::uint32_t indices, bool three, float* end0,
             float* end1) {
    // Sums of the normal equations for pixel = a * end0 + b * end1. With 8 pixels on index 0 and 8
    // on index 1, aa and bb are 8, ab is 0, and each end comes out as the mean of its group.
    float aa = 0, bb = 0, ab = 0, ax[3] = {}, bx[3] = {};
    for (int i = 0; i < 16; ++i) {
        if (!used[i]) continue;
        const unsigned k = indices >> (2 * i) & 3u;
        const float t = three ? kWeight3[k] : kWeight4[k];
        const float a = 1.0f - t, b = t;
        aa += a * a, bb += b * b, ab += a * b;
        for (int c = 0; c < 3; ++c) ax[c] += a * bgra[i * 4 + c], bx[c] += b * bgra[i * 4 + c];
    }
    const float det = aa * bb - ab * ab;
    // When the pixels in use share one index the two ends cannot be told apart and the determinant
    // is about 0; the caller then keeps the ends it has.
    if (det < 1e-6f) return false;
    for (int c = 0; c < 3; ++c) {
        end0[c] = std::clamp((ax[c] * bb - bx[c] * ab) / det, 0.0f, 255.0f);
        end1[c] = std::clamp((bx[c] * aa - ax[c] * ab) / det, 0.0f, 255.0f);
    }
    return true;
}

// Orders the ends as the block's mode needs them, remapping the indices.
void Order(std::uint16_t& c0, std::uint16_t& c1, std::uint32_t& indices, bool three) {
    // The decoder reads the mode from this order: c0 <= c1 for three colours, c0 > c1 for four.
    if (three ? c0 <= c1 : c0 > c1) return;
    // Equal ends cannot announce four colours, and a DXT1 reader would take index 3 as
    // transparent. Index 0 names the same colour in both modes.
    if (!three && c0 == c1) {
        indices = 0;
        return;
    }
    std::swap(c0, c1);
    std::uint32_t swapped = 0;
    for (int i = 0; i < 16; ++i) {
        unsigned k = indices >> (2 * i) & 3u;
        if (three) {
            k = k == 0 ? 1u : k == 1 ? 0u : k;
        } else {
            k ^= 1u;
        }
        swapped |= k << (2 * i);
    }
    indices = swapped;
}

}  // namespace

// Reads 64 bytes of BGRA and writes 8. The ends are placed at the extremes of the pixels along
// their main axis, then refitted by FitEnds up to twice. With punchThrough set, alpha under 128
// makes a pixel transparent and forces the three-colour mode; without it alpha is not looked at.
void CompressColourBlock(const std::uint8_t* bgra, bool punchThrough, std::uint8_t* block) noexcept {
    bool used[16];
    bool three = false;
    int count = 0;
    float mean[3] = {};
    for (int i = 0; i < 16; ++i) {
        used[i] = !punchThrough || bgra[i * 4 + 3] >= 128;
        if (!used[i]) {
            three = true;
            continue;
        }
        ++count;
        for (int c = 0; c < 3; ++c) mean[c] += bgra[i * 4 + c];
    }
    if (count == 0) {
        // Ends 0 and 0xFFFF are in ascending order, so the block reads as three colours, where
        // index 3 is transparent. Returning here also keeps the mean from being divided by 0.
        Store(block, 0, 0xFFFF, 0xFFFFFFFFu);  // every pixel transparent
        return;
    }
    for (float& m : mean) m /= static_cast<float>(count);
    // The axis along which the colours spread most, by a few power steps.
    float cov[6] = {};
    for (int i = 0; i < 16; ++i) {
        if (!used[i]) continue;
        const float d[3] = {bgra[i * 4] - mean[0], bgra[i * 4 + 1] - mean[1], bgra[i * 4 + 2] - mean[2]};
        // The upper triangle of a symmetric matrix, in the order bb, bg, br, gg, gr, rr. It is not
        // divided by the count, since just its direction is used.
        cov[0] += d[0] * d[0], cov[1] += d[0] * d[1], cov[2] += d[0] * d[2];
        cov[3] += d[1] * d[1], cov[4] += d[1] * d[2], cov[5] += d[2] * d[2];
    }
    float axis[3] = {0.35f, 0.6f, 0.72f};
    for (int step = 0; step < 6; ++step) {
        const float next[3] = {cov[0] * axis[0] + cov[1] * axis[1] + cov[2] * axis[2],
                               cov[1] * axis[0] + cov[3] * axis[1] + cov[4] * axis[2],
                               cov[2] * axis[0] + cov[4] * axis[1] + cov[5] * axis[2]};
        // Scaling by the largest part keeps the numbers from growing from step to step; the length
        // is made good through norm below.
        const float most = std::max({std::abs(next[0]), std::abs(next[1]), std::abs(next[2])});
        // A block of one colour has no spread. The start axis then stays, t is about 0 for its
        // pixels and both ends land on the mean.
        if (most < 1e-6f) break;
        for (int c = 0; c < 3; ++c) axis[c] = next[c] / most;
    }
    float low = 1e9f, high = -1e9f;
    for (int i = 0; i < 16; ++i) {
        if (!used[i]) continue;
        const float t = (bgra[i * 4] - mean[0]) * axis[0] + (bgra[i * 4 + 1] - mean[1]) * axis[1] +
                        (bgra[i * 4 + 2] - mean[2]) * axis[2];
        low = std::min(low, t), high = std::max(high, t);
    }
    // The axis is not of unit length, so t has to be divided by its squared length. With axis (1,
    // 1, 1) a pixel 10 above the mean in each channel has t = 30, and 30 * 1 / 3 gives the 10
    // back.
    const float norm = axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2];
    float end0[3], end1[3];
    for (int c = 0; c < 3; ++c) {
        const float scale = norm > 1e-6f ? axis[c] / norm : 0.0f;
        end0[c] = std::clamp(mean[c] + high * scale, 0.0f, 255.0f);
        end1[c] = std::clamp(mean[c] + low * scale, 0.0f, 255.0f);
    }
    std::uint16_t c0 = To565(end0), c1 = To565(end1);
    std::uint32_t indices = 0;
    // The ends are ordered before Assign so that the indices refer to the order that is stored.
    // Swapping later would mean remapping them.
    if (!three && c0 < c1) std::swap(c0, c1);
    if (three && c0 > c1) std::swap(c0, c1);
    long error = Assign(bgra, used, c0, c1, three || c0 == c1, indices);
    // Refits the ends to the indices chosen, as long as that helps.
    for (int round = 0; round < 2 && error > 0; ++round) {
        if (!FitEnds(bgra, used, indices, three || c0 == c1, end0, end1)) break;
        std::uint16_t n0 = To565(end0), n1 = To565(end1);
        if (!three && n0 < n1) std::swap(n0, n1);
        if (three && n0 > n1) std::swap(n0, n1);
        std::uint32_t nextIndices = 0;
        const long nextError = Assign(bgra, used, n0, n1, three || n0 == n1, nextIndices);
        // Rounding to 565 can undo the gain of a fit, so a result is taken only if its error is
        // strictly smaller.
        if (nextError >= error) break;
        c0 = n0, c1 = n1, indices = nextIndices, error = nextError;
    }
    if (!three && c0 == c1) indices = 0;
    Order(c0, c1, indices, three);
    Store(block, c0, c1, indices);
}

namespace {

// The alpha values of a DXT5 block's palette, as the decoder makes them.
std::array<int, 8> AlphaPalette(int a0, int a1) noexcept {
    std::array<int, 8> levels{a0, a1};
    // The same two forms and rounding as DecodeInterpolatedAlphaBlock; a change to either has to
    // be made in both, or the search below picks indices for levels the reader does not produce.
    if (a0 > a1) {
        for (int i = 1; i < 7; ++i) levels[static_cast<std::size_t>(i) + 1] = ((7 - i) * a0 + i * a1 + 3) / 7;
    } else {
        for (int i = 1; i < 5; ++i) levels[static_cast<std::size_t>(i) + 1] = ((5 - i) * a0 + i * a1 + 2) / 5;
        levels[6] = 0;
        levels[7] = 255;
    }
    return levels;
}

}  // namespace

void CompressAlphaBlock(const std::uint8_t* bgra, std::uint8_t* block) noexcept {
    // The inner pair starts crossed, so innerLow > innerHigh afterwards means no alpha other than
    // 0 and 255 was met.
    int low = 255, high = 0, innerLow = 255, innerHigh = 0;
    for (int i = 0; i < 16; ++i) {
        const int a = bgra[i * 4 + 3];
        low = std::min(low, a), high = std::max(high, a);
        if (a != 0 && a != 255) innerLow = std::min(innerLow, a), innerHigh = std::max(innerHigh, a);
    }
    std::memset(block, 0, 8);
    block[0] = static_cast<std::uint8_t>(high);
    block[1] = static_cast<std::uint8_t>(low);
    // One alpha value: both ends hold it and the zeroed indices point to the first.
    if (high == low) return;
    if (innerLow > innerHigh) innerLow = innerHigh = low;  // only 0 and 255
    // The eight levels between the extremes (a0 > a1), or six between the values
    // other than 0 and 255, which that form has of its own (a0 <= a1).
    const int ends[2][2] = {{high, low}, {innerLow, innerHigh}};
    std::uint64_t bestIndices = 0;
    long bestError = -1;
    int best = 0;
    // With alphas 0, 100, 101 and 255 the first form offers 109 as the nearest to both middle
    // values, an error of 81 + 64; the second has the ends 100 and 101 and its own 0 and 255, so
    // the error is 0.
    for (int form = 0; form < 2; ++form) {
        const auto levels = AlphaPalette(ends[form][0], ends[form][1]);
        std::uint64_t indices = 0;
        long error = 0;
        for (int i = 0; i < 16; ++i) {
            const int a = bgra[i * 4 + 3];
            unsigned nearest = 0;
            int distance = 256;
            for (unsigned k = 0; k < 8; ++k) {
                const int d = std::abs(levels[k] - a);
                if (d < distance) distance = d, nearest = k;
            }
            error += distance * distance;
            indices |= std::uint64_t{nearest} << (3 * i);
        }
        if (bestError < 0 || error < bestError) bestError = error, bestIndices = indices, best = form;
    }
    block[0] = static_cast<std::uint8_t>(ends[best][0]);
    block[1] = static_cast<std::uint8_t>(ends[best][1]);
    for (int b = 0; b < 6; ++b) block[2 + b] = static_cast<std::uint8_t>(bestIndices >> (8 * b));
}

void CompressExplicitAlphaBlock(const std::uint8_t* bgra, std::uint8_t* block) noexcept {
    for (int i = 0; i < 16; i += 2) {
        // Rounds to the nearest of 16 steps: 128 gives 2047 / 255 = 8, which reads back as 8 * 17
        // = 136. The + 7 below is the alpha of the following pixel.
        const int low = (bgra[i * 4 + 3] * 15 + 127) / 255;
        const int high = (bgra[i * 4 + 7] * 15 + 127) / 255;
        block[i / 2] = static_cast<std::uint8_t>(low | high << 4);
    }
}

DdsFormat ChooseDdsFormat(std::span<const std::uint8_t> pixels, std::size_t pixelSize,
                          std::optional<std::size_t> alphaOffset) noexcept {
    if (!alphaOffset || pixelSize == 0 || *alphaOffset >= pixelSize) return DdsFormat::Dxt1;
    // A single alpha between the extremes is enough for DXT5. If there are just 0 and 255, the one
    // transparent entry of DXT1 can hold them in half the space.
    for (std::size_t at = *alphaOffset; at < pixels.size(); at += pixelSize) {
        if (pixels[at] != 0 && pixels[at] != 255) return DdsFormat::Dxt5;
    }
    return DdsFormat::Dxt1;
}

DdsFormat ChooseDdsFormat(const Picture& picture) {
    switch (picture.layout) {
        case PixelLayout::Bgra:
            return ChooseDdsFormat(picture.pixels, 4, 3);
        case PixelLayout::LuminanceAlpha:
            return ChooseDdsFormat(picture.pixels, 2, 1);
        case PixelLayout::Indexed:
            return picture.paletteAlpha ? ChooseDdsFormat(ToBgra(picture), 4, 3) : DdsFormat::Dxt1;
        case PixelLayout::Bgr:
        case PixelLayout::Luminance:
            return DdsFormat::Dxt1;
    }
    return DdsFormat::Dxt1;
}

namespace {

// The next mip level: each pixel the mean of the (up to) four it covers, its
// colour weighted by their alpha, so that the colour of transparent pixels does
// not bleed into the visible ones (a fully transparent pixel keeps the plain mean).
std::vector<std::uint8_t> HalfSize(const std::vector<std::uint8_t>& bgra, std::uint32_t width,
                                   std::uint32_t height, std::uint32_t& nextWidth,
                                   std::uint32_t& nextHeight) {
    // Rounds down but not below 1: width 5 becomes 2, and the fifth column is left out of the
    // result.
    nextWidth = std::max<std::uint32_t>(1, width / 2);
    nextHeight = std::max<std::uint32_t>(1, height / 2);
    std::vector<std::uint8_t> next(std::size_t{nextWidth} * nextHeight * 4);
    for (std::uint32_t y = 0; y < nextHeight; ++y) {
        const std::uint32_t y0 = std::min(2 * y, height - 1), y1 = std::min(2 * y + 1, height - 1);
        for (std::uint32_t x = 0; x < nextWidth; ++x) {
            const std::uint32_t x0 = std::min(2 * x, width - 1), x1 = std::min(2 * x + 1, width - 1);
            const std::uint8_t* p[4] = {
                &bgra[(std::size_t{y0} * width + x0) * 4], &bgra[(std::size_t{y0} * width + x1) * 4],
                &bgra[(std::size_t{y1} * width + x0) * 4], &bgra[(std::size_t{y1} * width + x1) * 4]};
            std::uint8_t* to = &next[(std::size_t{y} * nextWidth + x) * 4];
            const std::uint32_t alpha = std::uint32_t{p[0][3]} + p[1][3] + p[2][3] + p[3][3];
            for (int c = 0; c < 3; ++c) {
                if (alpha == 0) {
                    to[c] = static_cast<std::uint8_t>((p[0][c] + p[1][c] + p[2][c] + p[3][c] + 2) / 4);
                    continue;
                }
                std::uint32_t weighted = 0;
                // One opaque pixel of 200 beside three fully transparent ones gives (200 * 255 +
                // 127) / 255 = 200, whatever colour the others hold, while the alpha becomes (255
                // + 2) / 4 = 64.
                for (const std::uint8_t* q : p) weighted += std::uint32_t{q[c]} * q[3];
                to[c] = static_cast<std::uint8_t>((weighted + alpha / 2) / alpha);
            }
            to[3] = static_cast<std::uint8_t>((alpha + 2) / 4);
        }
    }
    return next;
}

std::size_t LevelSize(DdsFormat format, std::uint32_t width, std::uint32_t height) {
    // Sides round up to whole blocks: 5x5 takes 4 blocks, and even 1x1 takes one. WriteDds both
    // sizes the file and advances by this result, so it must equal what EncodeLevel writes.
    const std::size_t blocks = std::size_t{(width + 3) / 4} * ((height + 3) / 4);
    switch (format) {
        case DdsFormat::Dxt1:
            return blocks * 8;
        case DdsFormat::Dxt3:
        case DdsFormat::Dxt5:
            return blocks * 16;
        case DdsFormat::Argb8888:
            return std::size_t{width} * height * 4;
        case DdsFormat::Rgb888:
            return std::size_t{width} * height * 3;
    }
    return 0;
}

void EncodeLevel(DdsFormat format, const std::vector<std::uint8_t>& bgra, std::uint32_t width,
                 std::uint32_t height, std::uint8_t* out) {
    if (format == DdsFormat::Argb8888) {
        std::memcpy(out, bgra.data(), bgra.size());
        return;
    }
    if (format == DdsFormat::Rgb888) {
        for (std::size_t i = 0; i < bgra.size() / 4; ++i) std::memcpy(out + i * 3, &bgra[i * 4], 3);
        return;
    }
    std::uint8_t block[64];
    for (std::uint32_t by = 0; by < (height + 3) / 4; ++by) {
        for (std::uint32_t bx = 0; bx < (width + 3) / 4; ++bx) {
            // Pixels past the edge repeat the last row or column.
            for (std::uint32_t y = 0; y < 4; ++y) {
                const std::uint32_t sy = std::min(by * 4 + y, height - 1);
                for (std::uint32_t x = 0; x < 4; ++x) {
                    const std::uint32_t sx = std::min(bx * 4 + x, width - 1);
                    std::memcpy(block + (y * 4 + x) * 4, &bgra[(std::size_t{sy} * width + sx) * 4], 4);
                }
            }
            if (format == DdsFormat::Dxt1) {
                CompressColourBlock(block, true, out);
                out += 8;
            } else if (format == DdsFormat::Dxt3) {
                CompressExplicitAlphaBlock(block, out);
                CompressColourBlock(block, false, out + 8);
                out += 16;
            } else {
                CompressAlphaBlock(block, out);
                CompressColourBlock(block, false, out + 8);
                out += 16;
            }
        }
    }
}

void Put32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

std::uint32_t FullMipCount(std::uint32_t width, std::uint32_t height) noexcept {
    std::uint32_t levels = 1;
    // Halves as HalfSize does, rounding down: for 5x3 the larger side runs 5, 2, 1, which makes 3
    // levels.
    for (std::uint32_t side = std::max(width, height); side > 1; side /= 2) ++levels;
    return levels;
}

bool WriteDds(const Picture& picture, DdsFormat format, std::vector<std::uint8_t>& file, bool mipmaps) {
    const std::uint32_t width = picture.width;
    const std::uint32_t height = picture.height;
    if (width == 0 || height == 0 || std::uint64_t{width} * height > kMaxPixels) return false;
    if (picture.pixels.size() < std::size_t{width} * height * BytesPerPixel(picture.layout)) return false;
    const std::uint32_t levels = mipmaps ? FullMipCount(width, height) : 1;
    std::size_t total = 128;
    for (std::uint32_t level = 0; level < levels; ++level) {
        // The shift gives the same sizes as repeated halving in HalfSize, so the sum is the room
        // the loop below fills: 8x2 runs 8x2, 4x1, 2x1, 1x1.
        total += LevelSize(format, std::max<std::uint32_t>(1, width >> level),
                           std::max<std::uint32_t>(1, height >> level));
    }
    // Covers the level buffers as well as the file, so running out of memory midway leaves an
    // empty file and not half of one.
    try {
        file.assign(total, 0);
        std::uint8_t* header = file.data();
        std::memcpy(header, "DDS ", 4);
        const bool compressed =
            format == DdsFormat::Dxt1 || format == DdsFormat::Dxt3 || format == DdsFormat::Dxt5;
        Put32(header + 4, 124);
        // Caps, height, width, pixel format, mipmap count, and pitch or linear size.
        Put32(header + 8, 0x1 | 0x2 | 0x4 | 0x1000 | (mipmaps ? 0x20000 : 0) | (compressed ? 0x80000 : 0x8));
        Put32(header + 12, height);
        Put32(header + 16, width);
        Put32(header + 20, static_cast<std::uint32_t>(
                               compressed ? LevelSize(format, width, height)
                                          : std::size_t{width} * (format == DdsFormat::Rgb888 ? 3 : 4)));
        Put32(header + 28, mipmaps ? levels : 0);
        Put32(header + 76, 32);
        if (compressed) {
            Put32(header + 80, 0x4);
            std::memcpy(header + 84,
                        format == DdsFormat::Dxt1   ? "DXT1"
                        : format == DdsFormat::Dxt3 ? "DXT3"
                                                    : "DXT5",
                        4);
        } else {
            const bool alpha = format == DdsFormat::Argb8888;
            Put32(header + 80, 0x40 | (alpha ? 0x1 : 0));
            Put32(header + 88, alpha ? 32 : 24);
            Put32(header + 92, 0xFF0000);
            Put32(header + 96, 0xFF00);
            Put32(header + 100, 0xFF);
            Put32(header + 104, alpha ? 0xFF000000u : 0);
        }
        Put32(header + 108, 0x1000 | (levels > 1 ? 0x8 | 0x400000 : 0));  // texture, complex, mipmaps

        std::vector<std::uint8_t> level = ToBgra(picture);
        std::uint8_t* out = file.data() + 128;
        for (std::uint32_t w = width, h = height, done = 1;; ++done) {
            EncodeLevel(format, level, w, h, out);
            out += LevelSize(format, w, h);
            // Leaving before HalfSize saves a level that has no room in the file; levels is at
            // least 1.
            if (done == levels) break;
            std::uint32_t nw = 0, nh = 0;
            level = HalfSize(level, w, h, nw, nh);
            w = nw, h = nh;
        }
    } catch (const std::bad_alloc&) {
        file.clear();
        return false;
    }
    return true;
}

}  // namespace velmora::codec
