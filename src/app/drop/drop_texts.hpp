#pragma once
// What the window says about dropping files. Explorer and Outlook are the words of Windows; on
// other systems files come from the file manager or a mail program, and the texts say so.

namespace kolvaro::app {

#ifdef _WIN32
inline constexpr const char* HINT_SETTING_UP = "Drag-and-drop: wird eingerichtet …";
inline constexpr const char* HINT_NATIVE = "Drag-and-drop: aktiv · Outlook nativ";
inline constexpr const char* HINT_TOOLKIT = "Drag-and-drop: aktiv · Explorer/Outlook";
inline constexpr const char* HINT_TOOLKIT_REST = "Drag-and-drop: aktiv · Explorer/Outlook";
inline constexpr const char* HINT_UNAVAILABLE = "Drag-and-drop: nicht verfügbar";
inline constexpr const char* DROP_ZONE_TEXT = "PDF oder XML aus dem Explorer oder direkt aus Outlook hier ablegen";
inline constexpr const char* DROP_WELCOME_TEXT =
    "XML/PDF aus dem Explorer oder direkt als Outlook-Anhang auf der Ablagefläche ablegen.";
#else
inline constexpr const char* HINT_SETTING_UP = "Hineinziehen: wird eingerichtet …";
inline constexpr const char* HINT_NATIVE = "Hineinziehen: bereit";
inline constexpr const char* HINT_TOOLKIT = "Hineinziehen: bereit";
inline constexpr const char* HINT_TOOLKIT_REST = "Hineinziehen: bereit";
inline constexpr const char* HINT_UNAVAILABLE = "Hineinziehen: nicht verfügbar";
inline constexpr const char* DROP_ZONE_TEXT = "PDF oder XML aus dem Dateimanager oder aus einer E-Mail hierher ziehen";
inline constexpr const char* DROP_WELCOME_TEXT =
    "XML/PDF aus dem Dateimanager oder aus einer E-Mail auf die Ablagefläche ziehen.";
#endif
inline constexpr const char* HINT_RELEASE = "Datei jetzt loslassen";

}  // namespace kolvaro::app
