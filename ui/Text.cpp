#include "ui/Text.h"

#include "platform/CodePage.h"

namespace velmora {

QString NameToQString(const std::string& name) {
    const std::u16string text = AnsiToUtf16(name);
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::string NameFromQString(const QString& text) {
    return Utf16ToAnsi(std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                                      static_cast<std::size_t>(text.size())));
}

bool IsNameText(const QString& text) {
    return NameToQString(NameFromQString(text)) == text;
}

QString PathToQString(const std::string& path) {
    return QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size()));
}

std::string PathFromQString(const QString& path) {
    return path.toLocal8Bit().toStdString();
}

}  // namespace velmora
