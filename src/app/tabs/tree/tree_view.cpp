#include "app/tabs/tree/tree_view.hpp"

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <utility>

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>

#include "app/tabs/content/content_tree_model.hpp"
#include "app/tabs/tree/cell_text.hpp"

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
    for (const auto& column : columns_) widths_.push_back(column.width);

    QHeaderView* const head = header();
    head->setStretchLastSection(false);
    head->setSectionsMovable(false);
    int smallest = 0;
    for (const auto& column : columns_) {
        smallest = smallest == 0 ? column.minimum_width : std::min(smallest, column.minimum_width);
    }
    head->setMinimumSectionSize(std::max(smallest, 20));
    connect(head, &QHeaderView::sectionResized, this, &InvoiceTreeView::section_resized);
    // A new model brings new sections.
    connect(head, &QHeaderView::sectionCountChanged, this, &InvoiceTreeView::fit_columns);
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

void InvoiceTreeView::doItemsLayout() {
    QTreeView::doItemsLayout();
    if (painting_held_) {
        painting_held_ = false;
        update();
        viewport()->update();
        emit held_rows_laid_out();
    }
}

bool InvoiceTreeView::event(QEvent* event) {
    // The view's own paint lays its rows out first, as the viewport's does.
    if (painting_held_ && event->type() == QEvent::Paint) return true;
    if (event->type() == QEvent::Hide) painting_held_ = false;
    return QTreeView::event(event);
}

void InvoiceTreeView::paintEvent(QPaintEvent* event) {
    // Painting would lay the rows out first; the viewport's background stands in until then.
    if (!painting_held_) QTreeView::paintEvent(event);
}

void InvoiceTreeView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const {
    const QVariant background = index.data(Qt::BackgroundRole);
    if (background.canConvert<QBrush>() && !selectionModel()->isSelected(index)) {
        painter->fillRect(rect, qvariant_cast<QBrush>(background));
    }
    QTreeView::drawBranches(painter, rect, index);
}

void InvoiceTreeView::fit_columns() {
    QHeaderView* const head = header();
    const int count = std::min(head->count(), static_cast<int>(columns_.size()));
    if (count == 0 || fitting_) return;
    std::vector<int> sizes(widths_.begin(), widths_.begin() + count);
    int spare = viewport()->width() - std::accumulate(sizes.begin(), sizes.end(), 0);

    // Share the difference out evenly; a column held at its minimum drops out and the others
    // share on.
    std::vector<int> open_columns(static_cast<std::size_t>(count));
    std::iota(open_columns.begin(), open_columns.end(), 0);
    while (spare != 0 && !open_columns.empty()) {
        const int n = static_cast<int>(open_columns.size());
        std::vector<int> still_open;
        int handed_out = 0;
        for (int k = 0; k < n; ++k) {
            const int i = open_columns[static_cast<std::size_t>(k)];
            // The first |spare % n| columns take one pixel more, so that all of it is shared.
            const int step = spare / n + (k < std::abs(spare % n) ? (spare > 0 ? 1 : -1) : 0);
            auto& size = sizes[static_cast<std::size_t>(i)];
            const int minimum = columns_[static_cast<std::size_t>(i)].minimum_width;
            const int taken = std::max(size + step, minimum) - size;
            size += taken;
            handed_out += taken;
            if (size > minimum) still_open.push_back(i);
        }
        spare -= handed_out;
        if (spare > 0 || still_open.size() == open_columns.size()) break;
        open_columns = std::move(still_open);
    }
    fitting_ = true;
    for (int i = 0; i < count; ++i) head->resizeSection(i, sizes[static_cast<std::size_t>(i)]);
    fitting_ = false;
}

void InvoiceTreeView::section_resized(int column, int /*old_size*/, int new_size) {
    if (fitting_ || column < 0 || column >= static_cast<int>(columns_.size())) return;
    // The user dragged a column border: that is the new starting point, within the minimum.
    const int minimum = columns_[static_cast<std::size_t>(column)].minimum_width;
    if (new_size < minimum) {
        fitting_ = true;
        header()->resizeSection(column, minimum);
        fitting_ = false;
    }
    for (int i = 0; i < std::min(header()->count(), static_cast<int>(widths_.size())); ++i) {
        widths_[static_cast<std::size_t>(i)] = header()->sectionSize(i);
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

    // A cell shows at most the start of a long text; the copy has all of it.
    const auto whole = [](const QModelIndex& cell) {
        const QVariant full = cell.data(FULL_TEXT_ROLE);
        return full.isValid() ? full.toString() : cell.data(Qt::DisplayRole).toString();
    };
    QString text = label_column ? whole(first) : QString();
    const QVariant has_values = first.data(ROW_HAS_VALUES_ROLE);
    if (has_values.isValid() && !has_values.toBool()) return text;
    for (int column = label_column ? 1 : 0; column < columns; ++column) {
        if (view->isColumnHidden(column)) continue;  // what is not shown is not copied
        text += QLatin1Char('\t');
        text += whole(model->index(first.row(), column, first.parent()));
    }
    return text;
}

}  // namespace kolvaro::app
