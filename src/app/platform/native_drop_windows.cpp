// Windows only: the native drop manager behind Qt. The manager sees Qt through ToolkitHost.
#include "app/platform/native_drop.hpp"

#include <cstdint>
#include <map>
#include <utility>

#include <windows.h>

#include <QCoreApplication>
#include <QMainWindow>
#include <QTimer>
#include <QWidget>

#include "outlook_drop/windows_drop_manager.hpp"

namespace kolvaro::app {
namespace {

class QtToolkitHost final : public outlook_drop::ToolkitHost {
public:
    explicit QtToolkitHost(QWidget& window) : window_(window) {
        // Only the widgets asked for get native windows, not every sibling of theirs as well.
        QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    }
    ~QtToolkitHost() override {
        for (auto& [id, timer] : timers_) {
            delete timer;
        }
    }

    void flush_pending_layout() override {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

    NativeWindow native_window(Widget widget) override {
        auto* target = static_cast<QWidget*>(const_cast<void*>(widget));
        // Qt keeps a drop target of its own on every top-level window, so a second registration
        // there would fail; the window's client area below the menu bar gets a handle instead.
        if (target == &window_) {
            if (auto* const main_window = qobject_cast<QMainWindow*>(target);
                main_window && main_window->centralWidget()) {
                target = main_window->centralWidget();
            }
        }
        return reinterpret_cast<HWND>(target->winId());
    }

    TimerId start_timer(std::chrono::milliseconds delay, std::function<void()> callback) override {
        const TimerId id = next_id_++;
        auto* const timer = new QTimer();
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, timer, [this, id, timer, callback = std::move(callback)] {
            // Forgotten before the callback runs: it may arm the next timer or close the manager.
            timers_.erase(id);
            timer->deleteLater();
            callback();
        });
        timers_.emplace(id, timer);
        timer->start(delay);
        return id;
    }

    void cancel_timer(TimerId id) override {
        if (const auto it = timers_.find(id); it != timers_.end()) {
            it->second->stop();
            it->second->deleteLater();
            timers_.erase(it);
        }
    }

private:
    QWidget& window_;
    TimerId next_id_ = 1;
    std::map<TimerId, QTimer*> timers_;
};

class WindowsNativeDropTarget final : public NativeDropTarget {
public:
    WindowsNativeDropTarget(QWidget& window, const std::vector<QWidget*>& widgets,
                            const std::filesystem::path& directory, outlook_drop::DropCallbacks callbacks,
                            const std::filesystem::path& drop_log)
        : host_(window), manager_(host_, as_toolkit_widgets(widgets), directory, std::move(callbacks), drop_log) {}

    void close() noexcept override { manager_.close(); }

private:
    static std::vector<outlook_drop::ToolkitHost::Widget> as_toolkit_widgets(const std::vector<QWidget*>& widgets) {
        return {widgets.begin(), widgets.end()};
    }

    QtToolkitHost host_;  // outlives the manager, which holds it
    outlook_drop::WindowsDropManager manager_;
};

}  // namespace

std::unique_ptr<NativeDropTarget> create_native_drop_target(QWidget& window, const std::vector<QWidget*>& widgets,
                                                            const std::filesystem::path& directory,
                                                            outlook_drop::DropCallbacks callbacks,
                                                            const std::filesystem::path& drop_log) {
    return std::make_unique<WindowsNativeDropTarget>(window, widgets, directory, std::move(callbacks), drop_log);
}

}  // namespace kolvaro::app
