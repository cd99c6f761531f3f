#pragma once
// The program's name and version, defined once for every target.

namespace kolvaro {

inline constexpr const char* APP_NAME = "Kolvaro";
inline constexpr const char* APP_VERSION = "1.6.0";

}  // namespace kolvaro
