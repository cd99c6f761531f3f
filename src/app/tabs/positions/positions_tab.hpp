#pragma once
// The tab "Positionen": the invoice lines in a flat, unsorted table over PositionsModel.
// "Bezeichnung" and "Beschreibung" alone take up width beyond the columns' own and give it back
// first when the tab narrows, down to the 50 px every column keeps.

#include <QWidget>

#include "reader/invoice_document.hpp"
#include "app/tabs/positions/positions_model.hpp"

class QTreeView;

namespace kolvaro::app {

class PositionsTab : public QWidget {
    Q_OBJECT

public:
    explicit PositionsTab(QWidget* parent);

    // The lines of the document's XML root in the reader's order, packed beforehand.
    void populate_positions(PositionRows rows);
    // Removes every row.
    void clear_tree();

    // The selected row as copied: an empty label, then each of the eleven values after a tab.
    // Empty when no row is selected.
    QString selected_row_text() const;
    // Ctrl+C in the table: puts selected_row_text on the clipboard; nothing without a selection.
    void copy_selected_row();

    QTreeView* positions_tree() const { return view_; }
    PositionsModel* model() const { return model_; }

signals:
    void row_copied();
    // A double click on a row: its line element, to be shown in the content tree.
    void reveal_requested(reader::Element element);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fit_stretching_columns();
    int first_width(int column) const;

    PositionsModel* model_ = nullptr;
    QTreeView* view_ = nullptr;
};

}  // namespace kolvaro::app
