#pragma once

#include <QString>
#include <string>

namespace velmora {

// Mesh and texture names: the game's code page, so that a name shown in a
// control and read back gives the same bytes.
QString NameToQString(const std::string& name);
std::string NameFromQString(const QString& text);
// True when every character of the text has a byte in the game's code page.
bool IsNameText(const QString& text);

// Paths of the operating system: its local 8-bit encoding.
QString PathToQString(const std::string& path);
std::string PathFromQString(const QString& path);

}  // namespace velmora
