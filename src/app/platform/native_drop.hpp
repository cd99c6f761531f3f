#pragma once
// The native OLE drop target as the window sees it. Only the Windows build has one
// (native_drop_windows.cpp); elsewhere creating it fails, and the window never tries.

#include <filesystem>
#include <memory>
#include <vector>

#include "outlook_drop/toolkit_host.hpp"

class QWidget;

namespace kolvaro::app {

class NativeDropTarget {
public:
    virtual ~NativeDropTarget() = default;
    // Stops the poll, revokes the targets, uninitialises OLE. Idempotent.
    virtual void close() noexcept = 0;
};

// A WindowsDropManager on the native windows of `widgets` (in this order), writing virtual files
// into `directory` and logging to `drop_log`. `window` and the widgets must outlive the result.
// The callbacks come from the manager's poll on the UI thread. Throws what stopped the manager.
std::unique_ptr<NativeDropTarget> create_native_drop_target(QWidget& window, const std::vector<QWidget*>& widgets,
                                                            const std::filesystem::path& directory,
                                                            outlook_drop::DropCallbacks callbacks,
                                                            const std::filesystem::path& drop_log);

}  // namespace kolvaro::app
