#pragma once
// What an administrator decides about the updater, read where the system keeps such policies.

namespace kolvaro::updater {

// Where the policy lives on Windows; the installer's /NOUPDATECHECK writes it.
inline constexpr const wchar_t* POLICY_KEY = L"Software\\Policies\\Kolvaro";
inline constexpr const wchar_t* AUTOMATIC_CHECK_POLICY_VALUE = L"AutomaticUpdateCheck";

// False when the administrator has switched the automatic update check off: on Windows the
// DWORD AutomaticUpdateCheck = 0 under HKEY_LOCAL_MACHINE\Software\Policies\Kolvaro. A missing
// value, another type or any other number leaves the check to the user. Elsewhere always true.
// The manual check is never affected. Never throws.
bool automatic_update_check_allowed();

}  // namespace kolvaro::updater
