#pragma once
// The window's look: its two colours and one style sheet for every styled role. A widget takes a
// role by its "kolvaroRole" property; the style sheet is set once on the main window.

#include <QString>

class QWidget;

namespace kolvaro::app {

inline constexpr const char* BLUE = "#1F4E78";
inline constexpr const char* LIGHT_BLUE = "#EAF2F8";

// Roles of the style sheet.
inline constexpr const char* ROLE_HEADER_BAR = "header-bar";
inline constexpr const char* ROLE_HEADER_TEXT = "header-text";
inline constexpr const char* ROLE_HEADER_TITLE = "header-title";
inline constexpr const char* ROLE_HEADER_BUTTON = "header-button";
inline constexpr const char* ROLE_SUMMARY_CAPTION = "summary-caption";
inline constexpr const char* ROLE_SUMMARY_VALUE = "summary-value";

void set_style_role(QWidget* widget, const char* role);

// Rules for the roles above and for every tree view. Fonts are named as on Windows; elsewhere Qt
// falls back to the system's sans-serif font, the weights staying as given.
QString window_style_sheet();

// Windows: the native "windowsvista" theme when Qt offers it. Elsewhere Qt's default stays.
void use_native_theme();

}  // namespace kolvaro::app
