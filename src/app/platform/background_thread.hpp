#pragma once
// Threads that never hold the process open: detached, so that the end of main ends them too.

#include <functional>
#include <string>

namespace kolvaro::app {

// Runs `work` on a new detached thread named `name` (ASCII). Where the system limits thread
// names (15 bytes on Linux), the name is cut to fit. `work` must not throw and must not touch
// anything that may be gone before it ends. Throws std::system_error when no thread can be made.
void start_background_thread(const std::string& name, std::function<void()> work);

}  // namespace kolvaro::app
