#pragma once
// The results of the update workers on their way to the UI thread: the only object that the
// workers and the UI thread share. First in, first out.
//
// Workers hold it through a std::shared_ptr, so that a worker that finishes after the window has
// gone can still add its callback; only a live window takes callbacks out, so such a callback is
// destroyed without ever running.

#include <deque>
#include <functional>
#include <mutex>
#include <optional>

namespace kolvaro::app {

class UpdateQueue {
public:
    using Callback = std::function<void()>;

    // Any thread.
    void push(Callback callback);
    // The oldest callback, or nothing when the queue is empty; never waits. UI thread.
    std::optional<Callback> try_pop();

private:
    std::mutex mutex_;
    std::deque<Callback> callbacks_;
};

}  // namespace kolvaro::app
