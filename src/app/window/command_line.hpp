#pragma once
// The program's command line: "kolvaro [Optionen] [Datei]". Read before the application object
// exists, so that --help and --version work without a display.

#include <filesystem>
#include <iosfwd>
#include <optional>

#include <QStringList>

namespace kolvaro::app {

// Exit code for a command line the program does not understand, as getopt-style programs use it.
inline constexpr int EXIT_USAGE = 2;

struct CommandLine {
    // Set when the program is done already: help or version printed (0) or an unknown option
    // reported (EXIT_USAGE).
    std::optional<int> exit_code;
    // The positional arguments, in their order; Qt's own options (-platform, -style …) are
    // neither reported nor kept here, the application object takes them.
    QStringList files;
};

// `arguments` with the program's name first, as the system passed them. Help and version go to
// `out`, an unknown option or a missing option value to `err`, each in German.
CommandLine read_command_line(const QStringList& arguments, std::ostream& out, std::ostream& err);

// The one thing to open at start: the first positional argument made absolute (relative to the
// current folder), whatever it names. Whether it exists and can be read is for the opening to
// find out and report, as it does for a file chosen in the open dialog. None without argument.
std::optional<std::filesystem::path> startup_path(const QStringList& files);

}  // namespace kolvaro::app
