#include "app/window/resources.hpp"

#include <QFile>

namespace kolvaro::app {
namespace {

QString resource_text(const QString& name) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

}  // namespace

QIcon window_icon() {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128}) {
        icon.addFile(QStringLiteral(":/kolvaro/assets/hicolor/Kolvaro-%1.png").arg(size), QSize(size, size));
    }
    icon.addFile(QStringLiteral(":/kolvaro/assets/Kolvaro.png"), QSize(256, 256));
    return icon;
}

QString licence_text() {
    return resource_text(QStringLiteral(":/kolvaro/LICENSE"));
}

QString third_party_notices() {
    return resource_text(QStringLiteral(":/kolvaro/THIRD-PARTY-NOTICES.txt"));
}

}  // namespace kolvaro::app
