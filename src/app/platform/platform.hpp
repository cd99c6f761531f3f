#pragma once
// The few services that differ between Windows and the other systems. Each system has its own
// source file (platform_windows.cpp, platform_posix.cpp); only one of them is built.

#include <filesystem>

namespace kolvaro::app {

// Windows: makes a process that is not DPI-aware yet system-aware; every failure is ignored.
// Elsewhere: nothing.
void enable_windows_dpi_awareness();

// Hands the file to the program the system associates with it and returns without waiting.
// Throws kolvaro::Error with a German message when that program cannot be started.
void open_with_associated_program(const std::filesystem::path& path);

}  // namespace kolvaro::app
