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

bool IsNameText(const QString& text) {
    return NameToQString(NameFromQString(text)) == text;
}

QString ShownName(std::string_view name) {
    if (name.size() <= kLongestShownName) return NameToQString(name);
    // Never half a double-byte character.
    const std::string start(name.substr(0, kShownNameStart + 1));
    const std::size_t cut = CharacterStart(start, kShownNameStart, NativePathStyle());
    return NameToQString(start.substr(0, cut)) + QChar(0x2026) + " (" +
           QLocale(QLocale::English).toString(static_cast<qulonglong>(name.size())) + " bytes)";
}

QString PathToQString(const std::string& path) {
    return QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size()));
}

std::string PathFromQString(const QString& path) {
    return path.toLocal8Bit().toStdString();
}

}  // namespace velmora
