#pragma once
// The tree view of every tree in the window: single selection of whole rows, rows of one height
// (so that a tree of hundreds of thousands of rows lays out only what is visible), columns that
// share out the view's width, and Ctrl+C reported rather than handled.

#include <optional>
#include <vector>

#include <QString>
#include <QTreeView>

namespace kolvaro::app {

struct TreeColumn {
    int width = 0;
    int minimum_width = 0;
};

class InvoiceTreeView : public QTreeView {
    Q_OBJECT

public:
    // One entry per column of the model that will be set, the tree column first. Every column
    // stretches: the view's spare width, or its lack, is shared out evenly, no column narrower
    // than its minimum.
    InvoiceTreeView(std::vector<TreeColumn> columns, QWidget* parent);

    // Paints nothing until the view's next layout of its rows, which then runs on a turn of the
    // event loop of its own instead of inside the paint that follows filling the model. For a
    // model just reset, whose layout is due anyway; a hidden view lays out when it is shown.
    void hold_painting_until_laid_out() { painting_held_ = isVisible(); }
    bool painting_held() const { return painting_held_; }
    void doItemsLayout() override;

signals:
    void copy_requested();
    // The layout that painting was held for has run.
    void held_rows_laid_out();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // A row's background reaches under its expand indicator and indentation too.
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;

private:
    void fit_columns();
    void section_resized(int column, int old_size, int new_size);

    std::vector<TreeColumn> columns_;
    std::vector<int> widths_;  // before sharing out: the configured widths, or the user's
    bool fitting_ = false;
    bool painting_held_ = false;
};

// The text that copies the view's (first) selected row: its label followed by each value, each
// value after a tab. A row whose model says ROW_HAS_VALUES_ROLE false copies as its label alone.
// Without a label column the label is empty and every column is a value. Nothing selected: none.
std::optional<QString> selected_row_copy_text(const QTreeView* view, bool label_column = true);

}  // namespace kolvaro::app
