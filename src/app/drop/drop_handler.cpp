#include "app/drop/drop_handler.hpp"

#include <exception>
#include <system_error>
#include <utility>

#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFrame>
#include <QLabel>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include "app/drop/drop_zone.hpp"
#include "app/platform/native_drop.hpp"
#include "app/shared/dialogs.hpp"
#include "app/shared/qt_text.hpp"
#include "common/version.hpp"
#include "outlook_drop/drop_log.hpp"
#include "outlook_drop/text.hpp"
#include "outlook_drop/toolkit_host.hpp"

namespace kolvaro::app {
namespace {

namespace fs = std::filesystem;

const QString MESSAGE_TITLE = QString::fromUtf8(APP_NAME);
const QString NO_INVOICE_DROPPED = QStringLiteral("Keine geeignete XML- oder PDF-Datei abgelegt");
constexpr const char* NOTHING_READABLE = "Die abgelegten Daten enthalten keine lesbare PDF- oder XML-Datei.";

QString shown_path(const fs::path& path) {
    return QDir::toNativeSeparators(path_to_qstring(path));
}

// A move would let the source delete its file once we have it; copy whenever the source allows.
void accept_as_copy(QDropEvent& event) {
    if (event.possibleActions().testFlag(Qt::CopyAction) || event.proposedAction() == Qt::IgnoreAction) {
        event.setDropAction(Qt::CopyAction);
        event.accept();
    } else {
        event.acceptProposedAction();
    }
}

}  // namespace

DropPayload drop_payload(const QMimeData& mime) {
    DropPayload payload;
    if (mime.hasUrls()) {
        for (const QUrl& url : mime.urls()) {
            if (url.isLocalFile()) {
                payload.paths.push_back(to_path(url.toLocalFile()));
            }
        }
        if (!payload.paths.empty() || !mime.hasText()) {
            payload.type = "text/uri-list";
            payload.data = mime.data(QStringLiteral("text/uri-list")).toStdString();
            return payload;
        }
    }
    if (mime.hasText()) {
        payload.type = "text/plain";
        payload.data = to_utf8(mime.text());
        payload.paths = outlook_drop::parse_drop_paths(payload.data);
        return payload;
    }
    const QStringList formats = mime.formats();
    payload.type = formats.isEmpty() ? std::string("unbekannt") : to_utf8(formats.join(QStringLiteral(", ")));
    return payload;
}

bool offers_drop_data(const QMimeData& mime) {
    if (mime.hasUrls() || mime.hasText()) {
        return true;
    }
    // Outlook's attachments, which Qt does not turn into files: the drop is taken all the same,
    // and the drop folder is searched for what the source may write there.
    for (const QString& format : mime.formats()) {
        if (format.contains(QStringLiteral("FileGroupDescriptor"))) {
            return true;
        }
    }
    return false;
}

DropHandler::DropHandler(QWidget& window, DropZone& zone, Dialogs& dialogs, fs::path drop_folder, fs::path drop_log,
                         DropTimings timings, WindowAccess access)
    : window_(window),
      zone_(zone),
      dialogs_(dialogs),
      drop_folder_(std::move(drop_folder)),
      drop_log_(std::move(drop_log)),
      timings_(timings),
      access_(std::move(access)) {}

DropHandler::~DropHandler() {
    close();
}

fs::path DropHandler::drop_diagnostic_path() const {
    return drop_log_.empty() ? outlook_drop::drop_log_path() : drop_log_;
}

// --- choosing the path ----------------------------------------------------------------------

void DropHandler::enable_drag_and_drop() {
    if constexpr (outlook_drop::WINDOWS_OLE_AVAILABLE) {
        std::string failure;
        try {
            outlook_drop::DropCallbacks callbacks;
            callbacks.on_files = [this](const std::vector<fs::path>& paths) { on_windows_drop_files(paths); };
            callbacks.on_enter = [this] { on_windows_drop_enter(); };
            callbacks.on_leave = [this] { on_windows_drop_leave(); };
            callbacks.on_error = [this](const std::string& message) { on_windows_drop_error(to_qstring(message)); };
            native_ = create_native_drop_target(window_, {&window_, zone_.frame(), zone_.label()}, drop_folder_,
                                                std::move(callbacks), drop_diagnostic_path());
            access_.set_drop_hint(QString::fromUtf8(HINT_NATIVE));
            return;
        } catch (const std::exception& error) {
            failure = outlook_drop::error_detail(error);
        } catch (...) {
            failure = "unbekannter Fehler";
        }
        native_.reset();
        write_drop_diagnostic("Native Windows OLE", failure);
    }

    // The label needs no registration of its own: Qt hands a drag over it on to the frame.
    int registered = 0;
    for (QWidget* const widget : {&window_, static_cast<QWidget*>(zone_.frame())}) {
        widget->setAcceptDrops(true);
        widget->installEventFilter(this);
        registered += widget->acceptDrops() ? 1 : 0;
    }
    // Text fields inside the window take drags of their own and would type a dropped file's URL
    // into themselves; file drags anywhere in the window are the window's.
    QCoreApplication::instance()->installEventFilter(this);
    if (registered > 0) {
        access_.set_drop_hint(QString::fromUtf8(HINT_TOOLKIT));
    } else {
        access_.set_drop_hint(QString::fromUtf8(HINT_UNAVAILABLE));
        QTimer::singleShot(timings_.missing_warning, this, &DropHandler::show_missing_drag_drop_warning);
    }
}

void DropHandler::show_missing_drag_drop_warning() {
    dialogs_.show_warning(MESSAGE_TITLE,
                          QStringLiteral("Die Drag-and-drop-Komponente ist in der Laufzeitumgebung des Programms "
                                         "nicht verfügbar.\n\nBitte schließen Sie das Programm, führen Sie "
                                         "„installieren.bat“ erneut aus und starten Sie das Programm danach mit "
                                         "„starten.bat“."));
}

void DropHandler::close() {
    closed_ = true;
    if (native_) {
        native_->close();
        native_.reset();
    }
}

// --- the native manager's callbacks ---------------------------------------------------------

void DropHandler::on_windows_drop_enter() {
    zone_.set_highlighted(true);
    access_.set_drop_hint(QString::fromUtf8(HINT_RELEASE));
    access_.set_status(QStringLiteral("XML oder PDF zum Öffnen loslassen"));
}

void DropHandler::on_windows_drop_leave() {
    zone_.set_highlighted(false);
    access_.set_drop_hint(QString::fromUtf8(HINT_NATIVE));
}

void DropHandler::on_windows_drop_files(const std::vector<fs::path>& paths) {
    on_windows_drop_leave();
    const auto files = outlook_drop::supported_invoice_paths(paths);
    if (files.empty()) {
        on_windows_drop_error(QString::fromUtf8(NOTHING_READABLE));
        return;
    }
    const std::string first = outlook_drop::text::path_to_utf8(files.front());
    write_drop_diagnostic("Native Windows OLE – vor load_path", first);
    access_.load_path(files.front(), [this, first, files] {
        write_drop_diagnostic("Native Windows OLE – nach load_path", first);
        report_unopened(files);
    });
}

void DropHandler::on_windows_drop_error(const QString& message) {
    on_windows_drop_leave();
    dialogs_.show_warning(MESSAGE_TITLE,
                          QStringLiteral("Der abgelegte Outlook-Anhang konnte nicht als PDF- oder XML-Datei "
                                         "übernommen werden.\n\nUrsache: %1\n\nDiagnose: %2")
                              .arg(message, shown_path(drop_diagnostic_path())));
    access_.set_status(NO_INVOICE_DROPPED);
}

// --- Qt's drag and drop -----------------------------------------------------------------------

namespace {

// Files, as opposed to text dragged between fields: a URL list or Outlook's attachments.
bool carries_files(const QMimeData* mime) {
    if (mime == nullptr) {
        return false;
    }
    if (mime->hasUrls()) {
        return true;
    }
    for (const QString& format : mime->formats()) {
        if (format.contains(QStringLiteral("FileGroupDescriptor"))) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool DropHandler::is_inner_widget(QObject* watched) const {
    if (!watched->isWidgetType()) {
        return false;
    }
    auto* const widget = static_cast<QWidget*>(watched);
    return widget != &window_ && widget != zone_.frame() && window_.isAncestorOf(widget);
}

bool DropHandler::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::DragLeave && type != QEvent::Drop) {
        return QObject::eventFilter(watched, event);
    }
    if (is_inner_widget(watched)) {
        // Seen here as the application's filter: a drag over a widget inside the window.
        const bool files =
            type == QEvent::DragLeave ? inner_drag_ : carries_files(static_cast<QDropEvent*>(event)->mimeData());
        if (!files) {
            return false;
        }
        inner_drag_ = type == QEvent::DragEnter || type == QEvent::DragMove;
    } else if (watched != &window_ && watched != zone_.frame()) {
        return false;
    }
    switch (type) {
        case QEvent::DragEnter:
            on_drop_enter(static_cast<QDragEnterEvent&>(*event));
            return true;
        case QEvent::DragMove:
            on_drop_move(static_cast<QDragMoveEvent&>(*event));
            return true;
        case QEvent::DragLeave:
            on_drop_leave();
            return true;
        case QEvent::Drop:
            on_drop(static_cast<QDropEvent&>(*event));
            return true;
        default:
            return QObject::eventFilter(watched, event);
    }
}

void DropHandler::on_drop_enter(QDragEnterEvent& event) {
    if (event.mimeData() == nullptr || !offers_drop_data(*event.mimeData())) {
        event.ignore();
        return;
    }
    drop_snapshot_ = outlook_drop::snapshot_drop_directory(drop_folder_);
    zone_.set_highlighted(true);
    access_.set_drop_hint(QString::fromUtf8(HINT_RELEASE));
    access_.set_status(QStringLiteral("XML oder PDF zum Öffnen loslassen"));
    accept_as_copy(event);
}

void DropHandler::on_drop_move(QDragMoveEvent& event) {
    if (event.mimeData() != nullptr && offers_drop_data(*event.mimeData())) {
        accept_as_copy(event);
    } else {
        event.ignore();
    }
}

void DropHandler::on_drop_leave() {
    rest(HINT_TOOLKIT_REST);
}

void DropHandler::on_drop(QDropEvent& event) {
    rest(HINT_TOOLKIT_REST);
    DropPayload payload =
        event.mimeData() != nullptr ? drop_payload(*event.mimeData()) : DropPayload{{}, "unbekannt", {}};
    accept_as_copy(event);
    // The event's data lives only as long as the event; the payload is a copy.
    QTimer::singleShot(timings_.first_attempt, this,
                       [this, payload = std::move(payload)] { complete_drop(payload, 0); });
}

void DropHandler::rest(const char* hint) {
    zone_.set_highlighted(false);
    access_.set_drop_hint(QString::fromUtf8(hint));
}

void DropHandler::complete_drop(const DropPayload& payload, int attempt) {
    if (closed_) {
        return;
    }
    auto files = outlook_drop::supported_invoice_paths(payload.paths);
    if (files.empty()) {
        files = outlook_drop::new_drop_files(drop_folder_, drop_snapshot_);
    }
    emit drop_examined(attempt);
    if (files.empty() && attempt < LAST_DROP_ATTEMPT) {
        QTimer::singleShot(timings_.next_attempt, this,
                           [this, payload, attempt] { complete_drop(payload, attempt + 1); });
        return;
    }
    if (files.empty()) {
        const fs::path shown = write_drop_diagnostic(payload.type, payload.data);
        dialogs_.show_warning(MESSAGE_TITLE,
                              QStringLiteral("Der abgelegte Outlook-Anhang konnte noch nicht als PDF- oder XML-Datei "
                                             "übernommen werden.\n\nEin Diagnoseeintrag wurde gespeichert unter:\n%1")
                                  .arg(shown_path(shown)));
        access_.set_status(NO_INVOICE_DROPPED);
        return;
    }
    open_dropped(files);
}

void DropHandler::open_dropped(const std::vector<fs::path>& files) {
    access_.load_path(files.front(), [this, files] { report_unopened(files); });
}

// Also after a failed load_path: the others were not opened either way.
void DropHandler::report_unopened(const std::vector<fs::path>& files) {
    if (files.size() > 1) {
        access_.set_status(QStringLiteral("%1 geöffnet; %2 weitere Datei(en) wurden nicht geöffnet")
                               .arg(path_to_qstring(files.front().filename()))
                               .arg(files.size() - 1));
    }
}

// --- the drop log ---------------------------------------------------------------------------

fs::path DropHandler::write_drop_diagnostic(std::string_view type, std::string_view data) {
    const fs::path log = drop_diagnostic_path();
    std::error_code error;
    fs::create_directories(log.parent_path(), error);
    if (error) {
        return drop_folder_;
    }
    // append_drop_log swallows its failures; whether the log grew tells whether the line arrived.
    const auto size_of = [&log] {
        std::error_code ignored;
        const auto size = fs::file_size(log, ignored);
        return ignored ? std::uintmax_t{0} : size;
    };
    const auto before = size_of();
    outlook_drop::append_drop_log(log, outlook_drop::drop_diagnostic_message(type, data, drop_folder_));
    return size_of() > before ? log : drop_folder_;
}

}  // namespace kolvaro::app
