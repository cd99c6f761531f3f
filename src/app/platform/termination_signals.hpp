#pragma once
// Ending cleanly when the system asks: SIGTERM and SIGHUP (a kill, the end of a session) run the
// window's normal close sequence on the UI thread instead of ending the process on the spot,
// which would leave the drop folder behind. Windows: nothing (the system closes the window).

#include <functional>

class QObject;

namespace kolvaro::app {

// Holds the signals back until close_on_termination_signals is ready for them, so that one that
// comes while the window is being built closes it as soon as it exists. Call first in main,
// before any thread is started.
void hold_termination_signals();

// `close` runs on the UI thread once per signal that arrives while `owner` lives; held signals
// arrive now. Call once, on the UI thread, after the window exists.
void close_on_termination_signals(QObject* owner, std::function<void()> close);

}  // namespace kolvaro::app
