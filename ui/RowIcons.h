#pragma once

#include "core/TextureList.h"
#include "ui/controls/Controls.h"

namespace velmora {

// The 16 by 16 picture of the list's icon for a state: empty, a hand pointing to
// the right, a red cross over an exclamation mark. Drawn from pixels compiled into
// the program, so that showing the list needs no image reader.
TSmallIcon RowIcon(TTextureState state);

}  // namespace velmora
