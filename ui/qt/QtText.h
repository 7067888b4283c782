#pragma once

#include <QString>
#include <cstddef>
#include <string>
#include <string_view>

#include "ui/controls/Controls.h"
#include "ui/controls/ShownName.h"

namespace velmora {

// Mesh and texture names: the game's code page, so that a name shown in a
// control and read back gives the same bytes.
QString NameToQString(std::string_view name);
std::string NameFromQString(const QString& text);
// True when every character of the text has a byte in the game's code page.
bool IsNameText(const QString& text);

// What a control shows for a name (see ShownNameLength), and what follows the
// bytes shown (empty for a name shown whole).
QString ShownName(std::string_view name);
QString ShownNameCut(std::string_view name);

// Paths of the operating system: its local 8-bit encoding.
QString PathToQString(const std::string& path);
std::string PathFromQString(const QString& path);

// Text of either kind.
QString ToQString(const std::string& text, TTextKind kind);
std::string FromQString(const QString& text, TTextKind kind);

}  // namespace velmora
