#pragma once
// The main window's size, position and maximised state, remembered between starts.

class QSettings;
class QWidget;

namespace kolvaro::app {

// Leaves the window as it is when nothing was stored or the stored data is unusable; Qt moves a
// window that would lie off every screen back onto one.
void restore_window_geometry(QWidget& window, const QSettings& settings);
void save_window_geometry(const QWidget& window, QSettings& settings);

}  // namespace kolvaro::app
