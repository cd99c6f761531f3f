#pragma once
// kolvaro-inspect without its main(): argument handling, the JSON lines, --check and
// --extract-xml.

#include <ostream>
#include <string>
#include <vector>

namespace kolvaro::inspect {

inline constexpr int EXIT_ALL_READ = 0;
inline constexpr int EXIT_SOME_FAILED = 1;
inline constexpr int EXIT_USAGE = 2;
inline constexpr int EXIT_FATAL_FINDINGS = 3;  // --check: every file read, a checked one is not conformant

// The German --help text.
std::string usage_text();

// `args` are the command-line arguments without the program name, as the system passed them
// (bytes of the native path encoding on POSIX). JSON lines and extracted XML for "-" go to
// `out`, messages to `err`. Returns the exit status; never throws for any file content.
int run_inspect(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kolvaro::inspect
