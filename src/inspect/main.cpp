// kolvaro-inspect: the command-line companion of the viewer; see --help.

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "inspect/console.hpp"
#include "inspect/describe.hpp"
#include "inspect/inspect_cli.hpp"

int main(int argc, char** argv) {
    kolvaro::inspect::use_utf8_console();
    try {
        const std::vector<std::string> args = kolvaro::inspect::utf8_arguments(argc, argv);
        return kolvaro::inspect::run_inspect(args, std::cout, std::cerr);
    } catch (const std::exception& error) {
        std::cerr << kolvaro::inspect::unexpected_error_text(error.what()) << '\n';
    } catch (...) {
        std::cerr << kolvaro::inspect::unexpected_error_text("unbekannte Ausnahme") << '\n';
    }
    return kolvaro::inspect::EXIT_SOME_FAILED;
}
