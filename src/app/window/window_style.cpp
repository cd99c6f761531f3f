#include "app/window/window_style.hpp"

#include <QApplication>
#include <QStyleFactory>
#include <QVariant>
#include <QWidget>

namespace kolvaro::app {

void set_style_role(QWidget* widget, const char* role) {
    widget->setProperty("kolvaroRole", QString::fromUtf8(role));
}

QString window_style_sheet() {
    return QStringLiteral(R"(
*[kolvaroRole="header-bar"] { background-color: %1; }
QLabel[kolvaroRole="header-text"] {
    background-color: %1; color: white; font-family: "Segoe UI"; font-size: 10pt;
}
QLabel[kolvaroRole="header-title"] {
    background-color: %1; color: white; font-family: "Segoe UI Semibold", "Segoe UI"; font-size: 13pt;
    font-weight: 600;
}
QPushButton[kolvaroRole="header-button"] {
    background-color: #F4F8FB; color: #1F2937; border: 2px solid #F4F8FB; border-radius: 4px;
    padding: 3px 9px;
}
QPushButton[kolvaroRole="header-button"]:hover { background-color: white; border-color: white; }
QPushButton[kolvaroRole="header-button"]:pressed { background-color: #D6E4F0; border-color: #D6E4F0; }
QPushButton[kolvaroRole="header-button"]:focus { border-color: #FFC94D; }
QPushButton[kolvaroRole="header-button"]:disabled {
    background-color: #4A6F91; color: #B8C9D9; border-color: #4A6F91;
}
QLabel[kolvaroRole="summary-caption"] { color: #4B5563; font-family: "Segoe UI"; font-size: 9pt; }
QLineEdit[kolvaroRole="summary-value"] {
    font-family: "Segoe UI Semibold", "Segoe UI"; font-size: 10pt; font-weight: 600; padding: 3px 4px;
}
QTreeView { font-family: "Segoe UI"; font-size: 9pt; }
QTreeView::item { height: 24px; }
QTreeView::item:selected { background-color: #3478B8; color: white; }
QHeaderView { font-family: "Segoe UI Semibold", "Segoe UI"; font-size: 9pt; font-weight: 600; }
)")
        .arg(QString::fromUtf8(BLUE));
}

void use_native_theme() {
#ifdef Q_OS_WIN
    const QString vista = QStringLiteral("windowsvista");
    if (QStyleFactory::keys().contains(vista, Qt::CaseInsensitive)) {
        QApplication::setStyle(vista);
    }
#endif
}

}  // namespace kolvaro::app
