#pragma once

#include <functional>

#include "ui/AppServices.h"

namespace velmora {

// Makes the program's real services (settings from the system registry, Qt controls and dialogs,
// the image worker, the system's files) and hands them to run; answers what run
// answers. A QApplication must exist.
int WithSystemServices(const std::function<int(AppServices&)>& run);

}  // namespace velmora
