// kolvaro-inspect: the command-line companion of the viewer; see --help.

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "inspect/describe.hpp"
#include "inspect/inspect_cli.hpp"

int main(int argc, char** argv) {
    try {
        const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
        return kolvaro::inspect::run_inspect(args, std::cout, std::cerr);
    } catch (const std::exception& error) {
        std::cerr << kolvaro::inspect::unexpected_error_text(error.what()) << '\n';
    } catch (...) {
        std::cerr << kolvaro::inspect::unexpected_error_text("unbekannte Ausnahme") << '\n';
    }
    return kolvaro::inspect::EXIT_SOME_FAILED;
}
