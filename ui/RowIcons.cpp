/*
 * Turns a texture's state into a 16 by 16 icon. Each picture is written as 16 strings of 16
 * characters, one character per pixel; RowIcon picks the picture, and InkOf looks up the colour of
 * each character in kInks.
 */
#include "ui/RowIcons.h"

#include <cstddef>
#include <cstdint>

namespace velmora {

namespace {

struct Ink {
    char key;
    std::uint32_t colour;
};

// Packs the parts as 0xAARRGGBB, the order TSmallIcon uses, although alpha is passed last.
// Rgba(40, 80, 200, 255) gives 0xFF2850C8. Nothing is masked, so a part above 255 would spill into
// its neighbour.
constexpr std::uint32_t Rgba(std::uint32_t red, std::uint32_t green, std::uint32_t blue,
                             std::uint32_t alpha) {
    return alpha << 24 | red << 16 | green << 8 | blue;
}

constexpr Ink kInks[] = {
    {'K', Rgba(0, 0, 0, 255)},       {'S', Rgba(255, 224, 189, 255)},  // skin
    {'s', Rgba(222, 178, 140, 255)},                                   // skin shade
    {'B', Rgba(40, 80, 200, 255)},                                     // sleeve
    {'R', Rgba(220, 0, 0, 255)},     {'r', Rgba(150, 0, 0, 255)},
};

using Art = const char* const[16];

constexpr Art kEmpty = {
    "................", "................", "................", "................",
    "................", "................", "................", "................",
    "................", "................", "................", "................",
    "................", "................", "................", "................",
};

constexpr Art kHand = {
    "................", "................", "................", "......KKKK......",
    ".....KSSSSKKKKK.", "KKK.KSSSSSSSSSSK", "KBBKSSSSSSKKKKK.", "KBBKSSSSSSSSSK..",
    "KBBKSsSSSSKKKK..", "KBBKSSSSSSSSSK..", "KBBKSsSSSSKKKK..", "KBBKSSSSSSSSK...",
    "KKK.KSsSSSKKK...", ".....KKKKK......", "................", "................",
};

// The red strokes cover the middle of the black mark; the gap in the twelfth row sets its dot
// apart.
constexpr Art kBadLength = {
    "................", ".RR....KK....RR.", ".RRR...KK...RRR.", "..RRR..KK..RRR..",
    "...RRR.KK.RRR...", "....RRRKKRRR....", ".....RRRRRR.....", "......RRRR......",
    "......RRRR......", ".....RRRRRR.....", "....RRRKKRRR....", "...RRR....RRR...",
    "..RRR..KK..RRR..", ".RRR...KK...RRR.", ".RR..........RR.", "................",
};

// Keys are case-sensitive. One that is not in kInks, such as the '.' of the background, gives a
// fully transparent pixel, and so does a mistyped one.
std::uint32_t InkOf(char key) {
    for (const Ink& ink : kInks) {
        if (ink.key == key) return ink.colour;
    }
    return Rgba(0, 0, 0, 0);
}

}  // namespace

// States other than tsRenamed and tsBadLength get the transparent picture.
TSmallIcon RowIcon(TTextureState state) {
    const Art& art = state == tsRenamed ? kHand : state == tsBadLength ? kBadLength : kEmpty;
    TSmallIcon icon{};
    for (std::size_t y = 0; y < 16; ++y) {
        for (std::size_t x = 0; x < 16; ++x) icon[16 * y + x] = InkOf(art[y][x]);
    }
    return icon;
}

}  // namespace velmora
