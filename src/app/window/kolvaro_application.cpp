#include "app/window/kolvaro_application.hpp"

#include <utility>

#include <QLibraryInfo>
#include <QLocale>

#include "common/version.hpp"
#include "diagnostics/crash_log.hpp"

namespace kolvaro::app {

KolvaroApplication::KolvaroApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // Also where QSettings keeps the user's settings: ~/.config/Kolvaro/Kolvaro.conf, or
    // HKEY_CURRENT_USER\Software\Kolvaro\Kolvaro on Windows.
    setOrganizationName(QString::fromUtf8(APP_NAME));
    setApplicationName(QString::fromUtf8(APP_NAME));
    // Ties the window to the desktop entry (Wayland's app id, the task bar's icon).
    setDesktopFileName(QString::fromUtf8(APP_ID));
    setApplicationVersion(QString::fromUtf8(APP_VERSION));
    if (qt_texts_.load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        installTranslator(&qt_texts_);
    }
}

void KolvaroApplication::set_exception_handler(const QObject* owner, ExceptionHandler handler) {
    handler_owner_ = owner;
    exception_handler_ = std::move(handler);
}

void KolvaroApplication::clear_exception_handler(const QObject* owner) {
    if (handler_owner_ == owner) {
        handler_owner_ = nullptr;
        exception_handler_ = nullptr;
    }
}

bool KolvaroApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        const auto error = std::current_exception();
        if (exception_handler_) {
            try {
                exception_handler_(error);
            } catch (...) {
                // A failing report must not take the event loop down with it.
            }
        } else {
            diagnostics::append_exception_log("Unbehandelter Fehler in der Oberfläche", error);
        }
        return true;  // reported: nothing else should act on this event
    }
}

}  // namespace kolvaro::app
