/*
 * Converts names and paths between the program's byte strings and Qt's text, and shortens names
 * too long to show.
 */
#include "ui/Text.h"

#include <QLocale>

#include "platform/CodePage.h"
#include "platform/PathRules.h"

namespace velmora {

QString NameToQString(std::string_view name) {
    const std::u16string text = AnsiToUtf16(std::string(name));
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::string NameFromQString(const QString& text) {
    return Utf16ToAnsi(std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                                      static_cast<std::size_t>(text.size())));
}

// A character the code page lacks does not survive the way to bytes and back, so the result
// differs from the text.
bool IsNameText(const QString& text) {
    return NameToQString(NameFromQString(text)) == text;
}

// The cut passes one byte beyond kShownNameStart, so that CharacterStart has the byte at that
// index to look at.
std::size_t ShownNameLength(std::string_view name) {
    if (name.size() <= kLongestShownName) return name.size();
    // Never half a double-byte character.
    return CharacterStart(std::string(name.substr(0, kShownNameStart + 1)), kShownNameStart,
                          NativePathStyle());
}

// The English locale keeps the comma grouping the same whatever the user's system: 262108 shows as
// "262,108".
QString ShownNameCut(std::string_view name) {
    if (name.size() <= kLongestShownName) return {};
    return QChar(0x2026) + QStringLiteral(" (") +
           QLocale(QLocale::English).toString(static_cast<qulonglong>(name.size())) +
           QStringLiteral(" bytes)");
}

QString ShownName(std::string_view name) {
    return NameToQString(name.substr(0, ShownNameLength(name))) + ShownNameCut(name);
}

QString PathToQString(const std::string& path) {
    return QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size()));
}

std::string PathFromQString(const QString& path) {
    return path.toLocal8Bit().toStdString();
}

}  // namespace velmora
