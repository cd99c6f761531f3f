#pragma once
// How the checks' verdict looks in the header.

#include "checks/checks.hpp"

namespace kolvaro::app {

enum class VerdictTone { none, running, passed, warnings, failed, not_checked };

// passed: no finding; warnings: warnings only; failed: at least one error.
VerdictTone verdict_tone(const checks::ValidationResult& result);

}  // namespace kolvaro::app
