#pragma once

#include <string>

#include "save/SaveWorkflow.h"

namespace velmora {

// What the status line says once a save is done, from the save's report:
// "Saved <mesh>: 3 textures placed, 1 already present, script <file>.LOG", with
// the textures that could not be placed where there are any.
std::string SavedStatusText(const std::string& savedMesh, const SaveReport& report);

}  // namespace velmora
