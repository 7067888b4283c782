#include "ui/PreviewPane.h"

#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>

#include "platform/Error.h"
#include "platform/NativePath.h"
#include "ui/Text.h"

namespace velmora {

QImage LoadBitmapFile(const std::string& path) {
    QFile file(PathToQString(ToNativePath(path)));
    if (!file.open(QIODevice::ReadOnly)) throw Error("Cannot open file " + path);
    // The extension names the picture type: a ".bmp" file must hold a bitmap.
    QImageReader reader(&file, "bmp");
    const QImage image = reader.read();
    if (image.isNull()) throw Error("Bitmap image is not valid");
    return image;
}

void PreviewPane::SetPictureVisible(bool visible) {
    picture_->setVisible(visible);
}

void PreviewPane::SetStatusText(const std::string& text) {
    statusLine_->setText(QString::fromStdString(text));
}

void PreviewPane::LoadPicture(const std::string& path) {
    const QImage image = LoadBitmapFile(path);
    picture_->setPixmap(QPixmap::fromImage(image));
    picture_->resize(image.size());
}

}  // namespace velmora
