#include "updater/policy.hpp"

namespace kolvaro::updater {

// No system-wide policy store here: a build with the updater leaves the choice to the user.
bool automatic_update_check_allowed() {
    return true;
}

}  // namespace kolvaro::updater
