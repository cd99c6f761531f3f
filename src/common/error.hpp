#pragma once
// Base of every error the user is meant to read. The message is the finished German text that
// the window shows unchanged; the stack is captured where the error is thrown so that the crash
// log can show how it got there.

#include <stdexcept>
#include <string>
#include <vector>

namespace kolvaro {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message);

    // The frames active at construction, innermost first, one line each ("#0 function+0x12").
    // Resolving symbols is done here, lazily, never at the throw.
    std::vector<std::string> stack_frames() const;

private:
    std::vector<void*> frames_;
};

}  // namespace kolvaro
