#include "app/update/automatic_update_check.hpp"

#include <QSettings>

namespace kolvaro::app {

AutomaticUpdateCheck::AutomaticUpdateCheck(QSettings& settings, bool allowed_by_policy)
    : settings_(settings), allowed_by_policy_(allowed_by_policy) {}

bool AutomaticUpdateCheck::chosen() const {
    // A DWORD 0 from the installer reads as false as well as the "false" that Qt writes.
    return settings_.value(QString::fromLatin1(AUTOMATIC_UPDATE_CHECK_KEY), true).toBool();
}

void AutomaticUpdateCheck::set_chosen(bool on) {
    settings_.setValue(QString::fromLatin1(AUTOMATIC_UPDATE_CHECK_KEY), on);
    settings_.sync();
}

}  // namespace kolvaro::app
