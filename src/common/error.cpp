#include "error.hpp"

#include "stacktrace.hpp"

namespace kolvaro {

Error::Error(const std::string& message) : std::runtime_error(message), frames_(capture_stack(1)) {}

std::vector<std::string> Error::stack_frames() const {
    return describe_stack(frames_);
}

}  // namespace kolvaro
