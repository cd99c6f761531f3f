#pragma once
// kolvaro-inspect's arguments and output on the system's console: UTF-8 in and out everywhere,
// also on a Windows console, whose own code page is an ANSI or OEM one.

#include <string>
#include <vector>

namespace kolvaro::inspect {

// The arguments after the program name as UTF-8. Windows: from the wide command line, so that a
// file name outside the code page arrives intact; elsewhere argv as it is.
std::vector<std::string> utf8_arguments(int argc, char** argv);

// Windows: the console shows what the program writes as UTF-8 (German texts, names of files).
// Elsewhere nothing. Failures (no console, a redirected stream) are harmless and ignored.
void use_utf8_console();

}  // namespace kolvaro::inspect
