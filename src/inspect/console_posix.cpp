#include "inspect/console.hpp"

namespace kolvaro::inspect {

std::vector<std::string> utf8_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void use_utf8_console() {}

}  // namespace kolvaro::inspect
