/*
 * Decides how many bytes of a name are shown, handing CharacterStart only the 65 bytes needed to
 * place the cut.
 */
#include "ui/controls/ShownName.h"

#include <string>

#include "platform/PathRules.h"

namespace velmora {

std::size_t ShownNameLength(std::string_view name) {
    if (name.size() <= kLongestShownName) return name.size();
    // Never half a double-byte character.
    return CharacterStart(std::string(name.substr(0, kShownNameStart + 1)), kShownNameStart,
                          NativePathStyle());
}

}  // namespace velmora
