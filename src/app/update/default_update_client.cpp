#include "app/update/update_client.hpp"

namespace kolvaro::app {

// KOLVARO_UPDATER is defined for this file alone, by the build that links the real client.
std::shared_ptr<UpdateClient> default_update_client() {
#if defined(KOLVARO_UPDATER)
    return make_update_client();
#else
    return nullptr;
#endif
}

}  // namespace kolvaro::app
