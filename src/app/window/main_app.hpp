#pragma once
// Start-up of the viewer: crash log, application object, DPI awareness, window, event loop.

namespace kolvaro::app {

// Returns the event loop's exit code once the window is gone, or 1 when the window could not be
// built (that failure is written to the crash log as "Unbehandelter Programmfehler").
int main(int argc, char** argv);

}  // namespace kolvaro::app
