// Starts crash logging, then: "start" ends normally, "segv" dies of a fault, "throw" lets an
// exception with a cause escape main.
#include <csignal>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "common/error.hpp"
#include "diagnostics/crash_log.hpp"

namespace {

[[noreturn, gnu::noinline]] void fail_with_cause() {
    try {
        throw std::runtime_error("Ursache im Kern");
    } catch (...) {
        std::throw_with_nested(kolvaro::Error("Fenster konnte nicht erstellt werden"));
    }
}

}  // namespace

int main(int argc, char** argv) {
    kolvaro::diagnostics::install_crash_logging();
    const char* mode = argc > 1 ? argv[1] : "start";
    if (std::strcmp(mode, "segv") == 0) {
        std::raise(SIGSEGV);
    }
    if (std::strcmp(mode, "throw") == 0) {
        fail_with_cause();
    }
    return 0;
}
