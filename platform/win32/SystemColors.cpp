/*
 * Reads the system's current inactive border colour and splits its packed value into bytes.
 */
#include "platform/SystemColors.h"

#include <windows.h>

namespace velmora {

RgbColor InactiveBorderColor() {
    const COLORREF colour = GetSysColor(COLOR_INACTIVEBORDER);
    return {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
}

}  // namespace velmora
