#include "ui/PreviewPane.h"

#include <QBuffer>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>

#include "platform/Error.h"
#include "platform/File.h"

namespace velmora {

QImage LoadBitmapFile(const std::string& path) {
    // Read through the platform's files, not Qt's: the folder's name is bytes that
    // need not be UTF-8, and in a folder others may write to, a link or a pipe put
    // in the file's place must not be followed or waited on.
    QByteArray bytes;
    try {
        File file = File::OpenRegularForReading(path);
        bytes.resize(static_cast<qsizetype>(file.Size()));
        bytes.resize(static_cast<qsizetype>(file.Read(bytes.data(), static_cast<std::size_t>(bytes.size()))));
    } catch (const Error&) {
        throw Error("Cannot open file " + path);
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // The extension names the picture type: a ".bmp" file must hold a bitmap.
    QImageReader reader(&buffer, "bmp");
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
