#pragma once
// How the checks' verdict looks in the header.

#include "checks/checks.hpp"

namespace kolvaro::app {

enum class VerdictTone { none, running, passed, warnings, failed, not_checked };

// failed: not conformant; warnings: conformant, with warnings; passed: conformant otherwise
// (information-level findings included).
VerdictTone verdict_tone(const checks::ValidationResult& result);

}  // namespace kolvaro::app
