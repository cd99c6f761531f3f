#pragma once
// What the native drop manager needs of the widget toolkit, and whether the native manager
// exists on this system. Toolkit-free, so the manager builds and is tested without Qt.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kolvaro::outlook_drop {

#if defined(_WIN32)
inline constexpr bool WINDOWS_OLE_AVAILABLE = true;
inline constexpr const char* WINDOWS_OLE_IMPORT_ERROR = "";
#else
inline constexpr bool WINDOWS_OLE_AVAILABLE = false;
inline constexpr const char* WINDOWS_OLE_IMPORT_ERROR = "Windows OLE drag-and-drop is only available on Windows";
#endif

// The window side, called on the UI thread only.
class ToolkitHost {
public:
    using Widget = const void*;  // a toolkit widget, opaque to the manager
    using NativeWindow = void*;  // its HWND
    using TimerId = std::uint64_t;

    virtual ~ToolkitHost() = default;
    // Runs pending layout work so that every widget has its native window.
    virtual void flush_pending_layout() = 0;
    // The widget's native window, or nullptr when it has none.
    virtual NativeWindow native_window(Widget widget) = 0;
    // Runs `callback` once on the UI thread after `delay`, unless cancelled first.
    virtual TimerId start_timer(std::chrono::milliseconds delay, std::function<void()> callback) = 0;
    // Cancels a pending timer; an id that already ran or is unknown is ignored.
    virtual void cancel_timer(TimerId timer) = 0;
};

// The window's four callbacks, called from the manager's poll on the UI thread, never from
// inside an OLE callback. May show dialogs and open files; may throw (the poll logs it).
struct DropCallbacks {
    std::function<void(const std::vector<std::filesystem::path>& paths)> on_files;
    std::function<void()> on_enter;
    std::function<void()> on_leave;
    std::function<void(const std::string& message)> on_error;
};

}  // namespace kolvaro::outlook_drop
