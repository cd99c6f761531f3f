#include "app/tabs/attachments/attachment_image.hpp"

#include <algorithm>

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QLocale>

namespace kolvaro::app {
namespace {

bool ends_with_ascii_nocase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                      [](char a, char b) {
                          const auto lower = [](char c) {
                              return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
                          };
                          return lower(a) == lower(b);
                      });
}

}  // namespace

bool named_like_image(std::string_view name, std::string_view mime) {
    const QString type = QString::fromUtf8(mime.data(), static_cast<qsizetype>(mime.size())).trimmed().toLower();
    if (type.startsWith(QStringLiteral("image/"))) return true;
    for (const std::string_view suffix : {".png", ".jpg", ".jpeg", ".tif", ".tiff", ".gif", ".bmp"}) {
        if (ends_with_ascii_nocase(name, suffix)) return true;
    }
    return false;
}

PreviewImage decode_preview_image(std::string_view bytes) {
    PreviewImage result;
    if (bytes.size() > MAX_PREVIEW_IMAGE_BYTES) {
        result.problem = QStringLiteral("Das Bild ist für die Vorschau zu groß.");
        return result;
    }
    // Read in place: the buffer only looks at the attachment's bytes.
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead()) {
        result.problem = QStringLiteral("Die Anlage ist kein Bild, das sich anzeigen lässt.");
        return result;
    }
    const QSize size = reader.size();
    const QLocale german(QLocale::German);
    if (!size.isValid() || size.width() > MAX_PREVIEW_IMAGE_SIDE || size.height() > MAX_PREVIEW_IMAGE_SIDE ||
        static_cast<qint64>(size.width()) * size.height() > MAX_PREVIEW_IMAGE_PIXELS) {
        result.problem = size.isValid() ? QStringLiteral("Das Bild ist für die Vorschau zu groß (%1 × %2 Bildpunkte).")
                                              .arg(german.toString(size.width()), german.toString(size.height()))
                                        : QStringLiteral("Die Größe des Bildes lässt sich nicht lesen.");
        return result;
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        result.problem = QStringLiteral("Das Bild lässt sich nicht lesen: %1").arg(reader.errorString());
        return result;
    }
    result.image = std::move(image);
    return result;
}

}  // namespace kolvaro::app
