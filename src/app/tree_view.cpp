#include "app/tree_view.hpp"

#include <algorithm>
#include <numeric>
#include <utility>

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScrollBar>

#include "app/content_tree_model.hpp"

namespace kolvaro::app {

InvoiceTreeView::InvoiceTreeView(std::vector<TreeColumn> columns, QWidget* parent)
    : QTreeView(parent), columns_(std::move(columns)) {
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);

    QHeaderView* const head = header();
    head->setStretchLastSection(false);
    head->setSectionsMovable(false);
    int smallest = 0;
    for (const auto& column : columns_) {
        smallest = smallest == 0 ? column.minimum_width : std::min(smallest, column.minimum_width);
    }
    head->setMinimumSectionSize(std::max(smallest, 20));
    connect(head, &QHeaderView::sectionResized, this, &InvoiceTreeView::keep_minimum);
    // A new model brings new sections, which take the configured widths.
    connect(head, &QHeaderView::sectionCountChanged, this, [this] {
        fitting_ = true;
        for (std::size_t i = 0; i < columns_.size() && static_cast<int>(i) < header()->count(); ++i) {
            header()->resizeSection(static_cast<int>(i), columns_[i].width);
        }
        fitting_ = false;
        fit_columns();
    });
}

void InvoiceTreeView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        emit copy_requested();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void InvoiceTreeView::resizeEvent(QResizeEvent* event) {
    QTreeView::resizeEvent(event);
    fit_columns();
}

void InvoiceTreeView::fit_columns() {
    QHeaderView* const head = header();
    const int count = std::min(head->count(), static_cast<int>(columns_.size()));
    if (count == 0 || fitting_) return;
    std::vector<int> sizes(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) sizes[static_cast<std::size_t>(i)] = head->sectionSize(i);
    int spare = viewport()->width() - std::accumulate(sizes.begin(), sizes.end(), 0);

    // Share the difference evenly; a column held at its minimum drops out and the rest share on.
    std::vector<int> free_columns(static_cast<std::size_t>(count));
    std::iota(free_columns.begin(), free_columns.end(), 0);
    while (spare != 0 && !free_columns.empty()) {
        const int n = static_cast<int>(free_columns.size());
        const int share = spare / n;
        int remainder = spare % n;
        std::vector<int> still_free;
        for (const int i : free_columns) {
            auto& size = sizes[static_cast<std::size_t>(i)];
            int step = share;
            if (remainder != 0) {
                step += remainder > 0 ? 1 : -1;
                remainder += remainder > 0 ? -1 : 1;
            }
            const int minimum = columns_[static_cast<std::size_t>(i)].minimum_width;
            const int wanted = size + step;
            const int taken = std::max(wanted, minimum) - size;
            size += taken;
            spare -= taken;
            if (size > minimum || step > 0) still_free.push_back(i);
        }
        if (still_free.size() == free_columns.size() && share == 0 && remainder == 0) break;
        free_columns = std::move(still_free);
    }
    fitting_ = true;
    for (int i = 0; i < count; ++i) head->resizeSection(i, sizes[static_cast<std::size_t>(i)]);
    fitting_ = false;
}

void InvoiceTreeView::keep_minimum(int column, int /*old_size*/, int new_size) {
    if (fitting_ || column < 0 || column >= static_cast<int>(columns_.size())) return;
    const int minimum = columns_[static_cast<std::size_t>(column)].minimum_width;
    if (new_size < minimum) {
        fitting_ = true;
        header()->resizeSection(column, minimum);
        fitting_ = false;
    }
}

std::optional<QString> selected_row_copy_text(const QTreeView* view, bool label_column) {
    const QItemSelectionModel* const selection = view->selectionModel();
    if (selection == nullptr || view->model() == nullptr) return std::nullopt;
    const auto rows = selection->selectedRows(0);
    if (rows.isEmpty()) return std::nullopt;
    const QModelIndex first = rows.constFirst();
    const QAbstractItemModel* const model = view->model();
    const int columns = model->columnCount(first.parent());

    QString text = label_column ? first.data(Qt::DisplayRole).toString() : QString();
    const QVariant has_values = first.data(ROW_HAS_VALUES_ROLE);
    if (has_values.isValid() && !has_values.toBool()) return text;
    for (int column = label_column ? 1 : 0; column < columns; ++column) {
        text += QLatin1Char('\t');
        text += model->index(first.row(), column, first.parent()).data(Qt::DisplayRole).toString();
    }
    return text;
}

}  // namespace kolvaro::app
