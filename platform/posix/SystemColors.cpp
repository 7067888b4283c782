/*
 * Supplies a fixed pale blue; no desktop setting is consulted.
 */
#include "platform/SystemColors.h"

namespace velmora {

RgbColor InactiveBorderColor() {
    return {244, 247, 252};
}

}  // namespace velmora
