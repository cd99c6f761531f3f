#include "app/platform/termination_signals.hpp"

namespace kolvaro::app {

void close_on_termination_signals(QObject*, std::function<void()>) {}

}  // namespace kolvaro::app
