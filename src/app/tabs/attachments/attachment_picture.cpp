#include "app/tabs/attachments/attachment_picture.hpp"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

namespace kolvaro::app {

QImage decode_picture(std::string_view bytes) {
    // Read in place: the attachment's bytes outlive the reader.
    const QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&buffer);
    reader.setAllocationLimit(static_cast<int>(MAX_PICTURE_PIXELS * 4 / (1024 * 1024)));
    const QSize size = reader.size();
    if (size.isValid() && static_cast<qint64>(size.width()) * size.height() > MAX_PICTURE_PIXELS) return {};
    QImage image;
    if (!reader.read(&image)) return {};
    return image;
}

}  // namespace kolvaro::app
