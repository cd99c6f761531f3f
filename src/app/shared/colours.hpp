#pragma once
// The program's two colours, for the window's style sheet and for the printed invoice alike; no Qt,
// so that kolvaro_print (also in kolvaro-inspect) takes them without the widgets.

namespace kolvaro::app {

inline constexpr const char* BLUE = "#1F4E78";
inline constexpr const char* LIGHT_BLUE = "#EAF2F8";

}  // namespace kolvaro::app
