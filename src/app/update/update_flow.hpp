#pragma once
// The window's side of the updater: the check after start and from the Help menu, the question,
// the verified download and the start of the installer, after which the window closes.
//
// Threads: the network work runs on one detached worker at a time, which reports back only
// through the UpdateQueue; everything else, the in-progress flag included, is the UI thread's.
// Closing or destroying the window never waits for a worker.

#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QString>
#include <QTimer>

#include "updater/updater.hpp"

namespace kolvaro::app {

class Dialogs;
class UpdateClient;
class UpdateQueue;

inline constexpr const char* CHECK_THREAD_NAME = "Viewer-Updatepruefung";
inline constexpr const char* DOWNLOAD_THREAD_NAME = "Viewer-Updatedownload";
// From the installer's start to the close sequence.
inline constexpr std::chrono::milliseconds CLOSE_AFTER_INSTALLER_START{250};

class UpdateFlow {
public:
    // What the flow does to the window; each is called on the UI thread.
    struct WindowAccess {
        std::function<void(const QString&)> set_status;
        std::function<void()> close_application;
    };

    // `dialogs` must outlive the flow.
    UpdateFlow(Dialogs& dialogs, std::shared_ptr<UpdateClient> client, WindowAccess access);
    ~UpdateFlow();
    UpdateFlow(const UpdateFlow&) = delete;
    UpdateFlow& operator=(const UpdateFlow&) = delete;

    void start_update_check(bool manual);
    // Runs the waiting results in their order; the caller re-arms the poll.
    void poll_update_events();
    // `update` absent: the check failed with `error_message`. The failure itself, when given, goes
    // to the crash log for a check the user asked for: its causes hold the library's own texts,
    // which the dialog leaves out.
    void finish_update_check(const std::optional<updater::UpdateInfo>& update, bool manual,
                             const std::string& error_message, const std::exception_ptr& failure = nullptr);
    void start_update_download(const updater::UpdateInfo& update);
    // `installer` absent: the download failed with `error_message`; `failure` goes to the crash log.
    void finish_update_download(const std::optional<std::filesystem::path>& installer,
                                const updater::UpdateInfo& update, const std::string& error_message,
                                const std::exception_ptr& failure = nullptr);

    bool update_in_progress() const { return update_in_progress_; }
    // From now on no result runs and the pending close does not fire. Idempotent.
    void close();

private:
    Dialogs& dialogs_;
    std::shared_ptr<UpdateClient> client_;
    WindowAccess access_;
    std::shared_ptr<UpdateQueue> update_events_;
    bool update_in_progress_ = false;
    bool closed_ = false;
    QTimer close_timer_;
};

}  // namespace kolvaro::app
