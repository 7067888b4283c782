/*
 * Converts between the program's byte strings and QString along two routes: names through the
 * functions of platform/CodePage.h, paths through the local 8-bit encoding. TTextKind picks the
 * route, and a text must return by the route it came.
 */
#include "ui/qt/QtText.h"

#include <QLocale>

#include "platform/CodePage.h"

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
    // A character the code page lacks does not survive the round trip, so the comparison fails.
    return NameToQString(NameFromQString(text)) == text;
}

QString ShownNameCut(std::string_view name) {
    if (name.size() <= kLongestShownName) return {};
    // The English locale groups digits with commas whatever the user's settings: 262108 bytes give
    // "… (262,108 bytes)".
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

QString ToQString(const std::string& text, TTextKind kind) {
    return kind == TTextKind::Name ? NameToQString(text) : PathToQString(text);
}

std::string FromQString(const QString& text, TTextKind kind) {
    return kind == TTextKind::Name ? NameFromQString(text) : PathFromQString(text);
}

}  // namespace velmora
