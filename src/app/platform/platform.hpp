#pragma once
// The few services that differ between Windows and the other systems. Each system has its own
// source file (platform_windows.cpp, platform_posix.cpp); only one of them is built.

#include <filesystem>

#include <QStringList>

namespace kolvaro::app {

// Windows: makes a process that is not DPI-aware yet system-aware; every failure is ignored.
// Elsewhere: nothing.
void enable_windows_dpi_awareness();

// Hands the file to the program the system associates with it and returns without waiting.
// Throws kolvaro::Error with a German message when that program cannot be started.
void open_with_associated_program(const std::filesystem::path& path);

// The process's arguments, the program's name first, before the application object exists.
// Windows: from the wide command line, so that no name outside the code page is lost. Elsewhere:
// argv in the locale's encoding, as QCoreApplication reads it.
QStringList command_line_arguments(int argc, char** argv);

// Makes standard output and standard error reach the terminal the program was started from
// (Windows: the console of the parent process, in UTF-8, for a program built without one; left
// alone when they are redirected). Elsewhere: nothing.
void attach_to_console_for_output();

}  // namespace kolvaro::app
