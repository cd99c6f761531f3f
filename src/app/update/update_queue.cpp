#include "app/update/update_queue.hpp"

#include <utility>

namespace kolvaro::app {

void UpdateQueue::push(Callback callback) {
    const std::lock_guard lock(mutex_);
    callbacks_.push_back(std::move(callback));
}

std::optional<UpdateQueue::Callback> UpdateQueue::try_pop() {
    const std::lock_guard lock(mutex_);
    if (callbacks_.empty()) {
        return std::nullopt;
    }
    Callback next = std::move(callbacks_.front());
    callbacks_.pop_front();
    return next;
}

}  // namespace kolvaro::app
