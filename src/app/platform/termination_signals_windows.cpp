#include "app/platform/termination_signals.hpp"

namespace kolvaro::app {

void hold_termination_signals() {}

void close_on_termination_signals(QObject*, std::function<void()>) {}

}  // namespace kolvaro::app
