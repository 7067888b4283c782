#pragma once

#include <QImage>

#include "core/TextureList.h"

namespace velmora {

// The 16 by 16 picture of the list's icon for a state: empty, a hand pointing to
// the right, a red cross over an exclamation mark. Drawn from pixels compiled into
// the program, so that showing the list needs no image reader.
QImage RowIconImage(TTextureState state);

}  // namespace velmora
