#include "app/update/update_flow.hpp"

#include <exception>
#include <utility>

#include "app/platform/background_thread.hpp"
#include "app/shared/dialogs.hpp"
#include "app/shared/error_text.hpp"
#include "app/shared/qt_text.hpp"
#include "app/update/update_client.hpp"
#include "app/update/update_queue.hpp"
#include "common/version.hpp"
#include "diagnostics/crash_log.hpp"

namespace kolvaro::app {
namespace {

const QString MESSAGE_TITLE = QString::fromUtf8(APP_NAME);

// Any failure of the client counts as the updater's: a worker has nobody else to tell.
std::string failure_message(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const updater::UpdateError& error) {
        return error.what();
    } catch (...) {
        return exception_message(std::current_exception());
    }
}

}  // namespace

UpdateFlow::UpdateFlow(Dialogs& dialogs, std::shared_ptr<UpdateClient> client, WindowAccess access)
    : dialogs_(dialogs),
      client_(std::move(client)),
      access_(std::move(access)),
      update_events_(std::make_shared<UpdateQueue>()) {
    close_timer_.setSingleShot(true);
    close_timer_.setInterval(CLOSE_AFTER_INSTALLER_START);
    QObject::connect(&close_timer_, &QTimer::timeout, &close_timer_, [this] { access_.close_application(); });
}

UpdateFlow::~UpdateFlow() = default;

void UpdateFlow::start_update_check(bool manual) {
    if (closed_) {
        return;
    }
    if (update_in_progress_) {
        if (manual) {
            dialogs_.show_information(MESSAGE_TITLE, QStringLiteral("Die Updateprüfung läuft bereits."));
        }
        return;
    }
    update_in_progress_ = true;
    if (manual) {
        access_.set_status(QStringLiteral("Suche nach einer neuen Programmversion …"));
    }
    // The worker holds its own references: it may end after the window, and `this` travels only
    // inside the callback, which runs only while this flow drains the queue.
    try {
        start_background_thread(CHECK_THREAD_NAME, [client = client_, queue = update_events_, flow = this, manual] {
            std::optional<updater::UpdateInfo> update;
            std::string message;
            std::exception_ptr failure;
            try {
                update = client->fetch_update_info();
            } catch (...) {
                failure = std::current_exception();
                message = failure_message(failure);
            }
            queue->push([flow, update = std::move(update), manual, message = std::move(message), failure] {
                flow->finish_update_check(update, manual, message, failure);
            });
        });
    } catch (...) {
        update_in_progress_ = false;
        throw;
    }
}

void UpdateFlow::poll_update_events() {
    while (!closed_) {
        auto callback = update_events_->try_pop();
        if (!callback) {
            return;
        }
        (*callback)();
    }
}

void UpdateFlow::finish_update_check(const std::optional<updater::UpdateInfo>& update, bool manual,
                                     const std::string& error_message, const std::exception_ptr& failure) {
    update_in_progress_ = false;
    if (!update) {
        if (manual) {
            if (failure) {
                diagnostics::append_exception_log("Updateprüfung nicht möglich", failure);
            }
            access_.set_status(QStringLiteral("Updateprüfung nicht möglich"));
            dialogs_.show_warning(MESSAGE_TITLE, QStringLiteral("Die Updateprüfung war nicht möglich. Das Programm "
                                                                "kann normal weiterverwendet werden.\n\n") +
                                                     to_qstring(error_message));
        }
        return;
    }
    const QString current = QString::fromUtf8(APP_VERSION);
    const QString offered = to_qstring(update->version);
    if (!updater::is_newer_version(update->version, APP_VERSION)) {
        if (manual) {
            access_.set_status(QStringLiteral("Das Programm ist aktuell"));
            dialogs_.show_information(MESSAGE_TITLE,
                                      QStringLiteral("Sie verwenden bereits die aktuelle Version %1.").arg(current));
        }
        return;
    }
    const QString notes =
        update->notes.empty() ? QString() : QStringLiteral("\n\nNeu in dieser Version:\n") + to_qstring(update->notes);
    // Built by concatenation: the notes are the server's text and may hold "%1".
    const bool agreed = dialogs_.ask_yes_no(
        MESSAGE_TITLE + QStringLiteral(" – Update verfügbar"),
        QStringLiteral("Die neue Version ") + offered + QStringLiteral(" ist verfügbar.\nInstalliert ist Version ") +
            current + QStringLiteral(".") + notes +
            QStringLiteral("\n\nSoll das geprüfte Update jetzt heruntergeladen und gestartet werden? "
                           "Der Viewer wird danach geschlossen."));
    if (agreed) {
        start_update_download(*update);
    } else {
        access_.set_status(QStringLiteral("Update %1 wurde zurückgestellt").arg(offered));
    }
}

void UpdateFlow::start_update_download(const updater::UpdateInfo& update) {
    if (closed_) {
        return;
    }
    update_in_progress_ = true;
    access_.set_status(QStringLiteral("Lade Update %1 herunter …").arg(to_qstring(update.version)));
    try {
        start_background_thread(DOWNLOAD_THREAD_NAME, [client = client_, queue = update_events_, flow = this, update] {
            std::optional<std::filesystem::path> installer;
            std::string message;
            std::exception_ptr failure;
            try {
                installer = client->download_installer(update);
            } catch (...) {
                failure = std::current_exception();
                message = failure_message(failure);
            }
            queue->push([flow, installer = std::move(installer), update, message = std::move(message), failure] {
                flow->finish_update_download(installer, update, message, failure);
            });
        });
    } catch (...) {
        update_in_progress_ = false;
        throw;
    }
}

void UpdateFlow::finish_update_download(const std::optional<std::filesystem::path>& installer,
                                        const updater::UpdateInfo& update, const std::string& error_message,
                                        const std::exception_ptr& failure) {
    update_in_progress_ = false;
    if (!installer) {
        if (failure) {
            diagnostics::append_exception_log("Update-Download fehlgeschlagen", failure);
        }
        access_.set_status(QStringLiteral("Update konnte nicht geladen werden"));
        dialogs_.show_error(MESSAGE_TITLE, QStringLiteral("Das Update konnte nicht sicher heruntergeladen werden. Das "
                                                          "Programm wurde nicht verändert.\n\n") +
                                               to_qstring(error_message));
        return;
    }
    try {
        client_->launch_installer(*installer);
    } catch (const updater::UpdateError& error) {
        diagnostics::append_exception_log("Start des Installationsprogramms fehlgeschlagen", std::current_exception());
        access_.set_status(QStringLiteral("Installationsprogramm konnte nicht gestartet werden"));
        dialogs_.show_error(MESSAGE_TITLE, to_qstring(error.what()));
        return;
    }
    access_.set_status(QStringLiteral("Installiere Version %1 …").arg(to_qstring(update.version)));
    close_timer_.start();
}

void UpdateFlow::close() {
    closed_ = true;
    close_timer_.stop();
}

}  // namespace kolvaro::app
