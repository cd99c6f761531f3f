#pragma once
// What keeps a hostile container harmless: bounds on the whole opening, on top of the reader's
// own bounds per file.

#include <cstddef>
#include <cstdint>

#include "common/error.hpp"

namespace kolvaro::inbox {

inline constexpr std::size_t MAX_ENTRIES = 10'000;
inline constexpr std::uint64_t MAX_TOTAL_BYTES = 2'147'483'648;  // unpacked, over everything opened
inline constexpr int MAX_DEPTH = 8;                              // containers inside containers
// A ZIP, mail or Outlook message inside another container, and a winmail.dat (read whole).
inline constexpr std::uint64_t MAX_NESTED_CONTAINER_BYTES = 524'288'000;
inline constexpr std::uint64_t MAX_TNEF_BYTES = 104'857'600;

struct Limits {
    std::size_t entries = MAX_ENTRIES;
    std::uint64_t total_bytes = MAX_TOTAL_BYTES;
    int depth = MAX_DEPTH;
};

// A container that cannot be read, or a bound that was reached; the message is final German.
class ContainerError : public kolvaro::Error {
public:
    using kolvaro::Error::Error;
};

// A bound of the whole opening: nothing more is read after it.
class ScanStopped : public ContainerError {
public:
    using ContainerError::ContainerError;
};

}  // namespace kolvaro::inbox
