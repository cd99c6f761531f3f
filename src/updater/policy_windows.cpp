#include "updater/policy.hpp"

#include <windows.h>

namespace kolvaro::updater {

bool automatic_update_check_allowed() {
    DWORD value = 0;
    DWORD size = sizeof value;
    // The 64-bit view, which is where a policy for this 64-bit program is written.
    const LSTATUS status = RegGetValueW(HKEY_LOCAL_MACHINE, POLICY_KEY, AUTOMATIC_CHECK_POLICY_VALUE,
                                        RRF_RT_REG_DWORD | RRF_SUBKEY_WOW6464KEY, nullptr, &value, &size);
    return status != ERROR_SUCCESS || value != 0;
}

}  // namespace kolvaro::updater
