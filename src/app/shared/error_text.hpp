#pragma once
// The message of any exception, for a message box.

#include <exception>
#include <string>

namespace kolvaro::app {

// what() of a standard exception; for an operating-system error the system's own text with the
// affected path; "Unbekannter Fehler" for anything that is not a std::exception.
std::string exception_message(const std::exception_ptr& error);

}  // namespace kolvaro::app
