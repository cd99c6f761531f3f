#include "app/platform/native_drop.hpp"

#include <string>

#include "common/error.hpp"

namespace kolvaro::app {

std::unique_ptr<NativeDropTarget> create_native_drop_target(QWidget& /*window*/,
                                                            const std::vector<QWidget*>& /*widgets*/,
                                                            const std::filesystem::path& /*directory*/,
                                                            outlook_drop::DropCallbacks /*callbacks*/,
                                                            const std::filesystem::path& /*drop_log*/) {
    throw Error(std::string("Die Windows-OLE-Unterstützung ist nicht verfügbar: ") +
                outlook_drop::WINDOWS_OLE_IMPORT_ERROR);
}

}  // namespace kolvaro::app
