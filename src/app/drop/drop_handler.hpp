#pragma once
// Drag and drop in the window: the native OLE manager on Windows, else Qt's own drag and drop on
// the window and the drop zone; what the window shows while a drag is over it; how a drop
// becomes an opened file; the window's own lines in the drop log. Everything runs on the UI
// thread.
//
// A Qt drop is examined after a short delay and then again, up to LAST_DROP_ATTEMPT, because a
// drag source may write the dropped file into the drop folder only after the drop has returned.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QString>

#include "app/drop/drop_texts.hpp"
#include "outlook_drop/drop_files.hpp"

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QMimeData;
class QWidget;

namespace kolvaro::app {

class Dialogs;
class DropZone;
class NativeDropTarget;

// The delays of a Qt drop's examination and of the missing-component warning; tests shorten them.
struct DropTimings {
    std::chrono::milliseconds first_attempt{120};
    std::chrono::milliseconds next_attempt{180};
    std::chrono::milliseconds missing_warning{300};
};
// Attempts are counted from 0, so a drop is examined nine times.
inline constexpr int LAST_DROP_ATTEMPT = 8;

// What a Qt drop brought: its data as text (for the log), the type of that data, and the paths:
// the local files of its URLs, else its plain text split by parse_drop_paths.
struct DropPayload {
    std::string data;
    std::string type;
    std::vector<std::filesystem::path> paths;
};
DropPayload drop_payload(const QMimeData& mime);
// File URLs, text, or a file-group descriptor: what a drop may turn into a file.
bool offers_drop_data(const QMimeData& mime);

class DropHandler : public QObject {
    Q_OBJECT

public:
    // What the handler does to the window; each is called on the UI thread.
    struct WindowAccess {
        // Reads and shows the file; `then` runs once that is done (shown or refused).
        std::function<void(const std::filesystem::path&, std::function<void()> then)> load_path;
        std::function<void(const QString&)> set_status;
        std::function<void(const QString&)> set_drop_hint;
    };

    // `window`, `zone` and `dialogs` must outlive the handler. `drop_log` empty: the drop log in
    // the log folder, computed anew at each use.
    DropHandler(QWidget& window, DropZone& zone, Dialogs& dialogs, std::filesystem::path drop_folder,
                std::filesystem::path drop_log, DropTimings timings, WindowAccess access);
    ~DropHandler() override;

    // Chooses once between the native manager and Qt's drag and drop.
    void enable_drag_and_drop();
    void show_missing_drag_drop_warning();
    bool native_active() const { return static_cast<bool>(native_); }

    // The native manager's callbacks, from its poll.
    void on_windows_drop_enter();
    void on_windows_drop_leave();
    void on_windows_drop_files(const std::vector<std::filesystem::path>& paths);
    void on_windows_drop_error(const QString& message);

    // One examination of a Qt drop; arms the next while nothing is found.
    void complete_drop(const DropPayload& payload, int attempt);
    // Appends the window's line to the drop log; gives the log's path, or the drop folder's
    // when the line could not be written.
    std::filesystem::path write_drop_diagnostic(std::string_view type, std::string_view data);
    std::filesystem::path drop_diagnostic_path() const;

    // Closes the native manager and stops pending examinations. Idempotent.
    void close();

signals:
    // After each examination of a Qt drop, before the next is armed or the result is used.
    void drop_examined(int attempt);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool is_inner_widget(QObject* watched) const;
    void on_drop_enter(QDragEnterEvent& event);
    void on_drop_move(QDragMoveEvent& event);
    void on_drop_leave();
    void on_drop(QDropEvent& event);
    void rest(const char* hint);
    void open_dropped(const std::vector<std::filesystem::path>& files);
    void report_unopened(const std::vector<std::filesystem::path>& files);

    QWidget& window_;
    DropZone& zone_;
    Dialogs& dialogs_;
    std::filesystem::path drop_folder_;
    std::filesystem::path drop_log_;
    DropTimings timings_;
    WindowAccess access_;
    outlook_drop::DropSnapshot drop_snapshot_;
    std::unique_ptr<NativeDropTarget> native_;
    bool closed_ = false;
    bool inner_drag_ = false;  // a file drag is over a widget inside the window
};

}  // namespace kolvaro::app
