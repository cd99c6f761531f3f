#pragma once
// Progress and cancellation of one load, shared between the thread that reads and whoever
// watches it: bytes done of a total that the reader sets, and a flag that the reader checks
// between pieces of work. The reader throws LoadCancelled at the next check after the flag is set.

#include <atomic>
#include <cstdint>
#include <exception>

namespace kolvaro::reader {

// Not an InvoiceReadError: a load the user called off is no failure of the file.
class LoadCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "load cancelled"; }
};

struct LoadControl {
    std::atomic<std::uint64_t> done{0};
    std::atomic<std::uint64_t> total{0};
    std::atomic<bool> cancelled{false};

    void advance(std::uint64_t bytes) { done.fetch_add(bytes, std::memory_order_relaxed); }
    void check() const {
        if (cancelled.load(std::memory_order_relaxed)) throw LoadCancelled();
    }
};

}  // namespace kolvaro::reader
