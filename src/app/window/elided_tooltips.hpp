#pragma once
// A tooltip with the whole text for every cell of a tree or table that shows its text cut
// ("Lindenhof Bürom…"). Cells whose model gives a tooltip of its own keep that one.

class QAbstractItemView;

namespace kolvaro::app {

// Watches the view's viewport; the watcher is a child of the view and goes with it.
void show_whole_text_of_elided_cells(QAbstractItemView* view);

}  // namespace kolvaro::app
