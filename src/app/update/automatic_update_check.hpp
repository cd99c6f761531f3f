#pragma once
// Whether the window looks for updates on its own after start: the user's choice, kept in the
// settings, under the administrator's policy, which can switch it off for everybody.

#include <QString>

class QSettings;

namespace kolvaro::app {

// The settings key of the user's choice. The installer writes it (as a DWORD 0) for a per-user
// install with /NOUPDATECHECK, so its name is shared with packaging/windows/NSIS.template.in.
inline constexpr const char* AUTOMATIC_UPDATE_CHECK_KEY = "Updates/AutomaticCheck";

class AutomaticUpdateCheck {
public:
    // `settings` must outlive this object.
    AutomaticUpdateCheck(QSettings& settings, bool allowed_by_policy);

    bool allowed_by_policy() const { return allowed_by_policy_; }
    // The user's choice; on unless the user (or the installer for him) switched it off.
    bool chosen() const;
    void set_chosen(bool on);
    // Both: the check after start runs.
    bool enabled() const { return allowed_by_policy_ && chosen(); }

private:
    QSettings& settings_;
    const bool allowed_by_policy_;
};

}  // namespace kolvaro::app
