#include "app/platform/background_thread.hpp"

#include <pthread.h>

#include <thread>
#include <utility>

namespace kolvaro::app {
namespace {

void name_this_thread(const std::string& name) {
#if defined(__APPLE__)
    pthread_setname_np(name.c_str());
#else
    // The kernel keeps 15 bytes and refuses a longer name altogether.
    constexpr std::size_t LIMIT = 15;
    pthread_setname_np(pthread_self(), name.substr(0, LIMIT).c_str());
#endif
}

}  // namespace

void start_background_thread(const std::string& name, std::function<void()> work) {
    std::thread([name, work = std::move(work)] {
        name_this_thread(name);
        work();
    }).detach();
}

}  // namespace kolvaro::app
