#include "ui/RowIcons.h"

#include <cstddef>

namespace velmora {

namespace {

struct Ink {
    char key;
    QRgb colour;
};

constexpr Ink kInks[] = {
    {'K', qRgba(0, 0, 0, 255)},       {'S', qRgba(255, 224, 189, 255)},  // skin
    {'s', qRgba(222, 178, 140, 255)},                                    // skin shade
    {'B', qRgba(40, 80, 200, 255)},                                      // sleeve
    {'R', qRgba(220, 0, 0, 255)},     {'r', qRgba(150, 0, 0, 255)},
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

constexpr Art kBadLength = {
    "................", ".RR....KK....RR.", ".RRR...KK...RRR.", "..RRR..KK..RRR..",
    "...RRR.KK.RRR...", "....RRRKKRRR....", ".....RRRRRR.....", "......RRRR......",
    "......RRRR......", ".....RRRRRR.....", "....RRRKKRRR....", "...RRR....RRR...",
    "..RRR..KK..RRR..", ".RRR...KK...RRR.", ".RR..........RR.", "................",
};

QRgb InkOf(char key) {
    for (const Ink& ink : kInks) {
        if (ink.key == key) return ink.colour;
    }
    return qRgba(0, 0, 0, 0);
}

}  // namespace

QImage RowIconImage(TTextureState state) {
    const Art& art = state == tsRenamed ? kHand : state == tsBadLength ? kBadLength : kEmpty;
    QImage image(16, 16, QImage::Format_ARGB32);
    for (int y = 0; y < 16; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < 16; ++x) line[x] = InkOf(art[y][x]);
    }
    return image;
}

}  // namespace velmora
