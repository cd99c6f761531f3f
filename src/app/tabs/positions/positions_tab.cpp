#include "app/tabs/positions/positions_tab.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/tabs/positions/positions_model.hpp"
#include "app/tabs/tree/tree_view.hpp"

namespace kolvaro::app {
namespace {

constexpr int MINIMUM_COLUMN_WIDTH = 50;

constexpr std::array<int, PositionsModel::ColumnsCount> COLUMN_WIDTHS = {55,  110, 260, 420, 90,  140,
                                                                         100, 90,  75,  110, 140, 120};

}  // namespace

PositionsTab::PositionsTab(QWidget* parent)
    : QWidget(parent), model_(new PositionsModel(this)), view_(new QTreeView(this)) {
    setObjectName(QStringLiteral("positions_tab"));
    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);

    view_->setObjectName(QStringLiteral("positions_tree"));
    view_->setModel(model_);
    view_->setRootIsDecorated(false);
    view_->setItemsExpandable(false);
    view_->setUniformRowHeights(true);  // keeps tens of thousands of rows cheap to lay out
    view_->setSortingEnabled(false);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setTextElideMode(Qt::ElideRight);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    QHeaderView* const header = view_->header();
    header->setSectionsClickable(false);
    header->setSectionsMovable(false);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(MINIMUM_COLUMN_WIDTH);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int column = 0; column < PositionsModel::ColumnsCount; ++column) {
        header->resizeSection(column, first_width(column));
    }
    view_->setColumnHidden(PositionsModel::OrderLine, true);

    view_->installEventFilter(this);
    view_->viewport()->installEventFilter(this);
    connect(view_, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        if (const reader::Element line = model_->line_element(index.row())) emit reveal_requested(line);
    });
}

// The column's planned width, or more where its heading needs it in the font actually used (a
// fallback font can be wider than the one the widths were planned with).
int PositionsTab::first_width(int column) const {
    return std::max(COLUMN_WIDTHS[static_cast<std::size_t>(column)], view_->header()->sectionSizeHint(column));
}

void PositionsTab::populate_positions(PositionRows rows) {
    model_->set_rows(std::move(rows));
    view_->setColumnHidden(PositionsModel::OrderLine, !model_->column_filled(PositionsModel::OrderLine));
    fit_stretching_columns();
}

void PositionsTab::clear_tree() {
    model_->clear();
    view_->setColumnHidden(PositionsModel::OrderLine, true);
}

QString PositionsTab::selected_row_text() const {
    // The trees' copy rule, without their label column.
    return selected_row_copy_text(view_, false).value_or(QString());
}

void PositionsTab::copy_selected_row() {
    if (!view_->selectionModel()->hasSelection()) {
        return;
    }
    QClipboard* const clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(selected_row_text());
    emit row_copied();
}

bool PositionsTab::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_ && event->type() == QEvent::KeyPress) {
        auto* const key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy) ||
            key->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_C)) {
            copy_selected_row();
            return true;
        }
    }
    if (watched == view_->viewport() && event->type() == QEvent::Resize) {
        fit_stretching_columns();
    }
    return QWidget::eventFilter(watched, event);
}

// Gives the two stretching columns the width that the other columns leave, shared in the ratio of
// their first widths, so that they keep their shape over any sequence of resizes; neither goes
// below the minimum, and what they cannot give back scrolls horizontally.
void PositionsTab::fit_stretching_columns() {
    QHeaderView* const header = view_->header();
    int available = view_->viewport()->width();
    for (int column = 0; column < PositionsModel::ColumnsCount; ++column) {
        if (column != PositionsModel::Name && column != PositionsModel::Description) {
            available -= header->sectionSize(column);
        }
    }
    const int name_first = first_width(PositionsModel::Name);
    const int description_first = first_width(PositionsModel::Description);
    const int extra = available - name_first - description_first;
    int name =
        name_first + static_cast<int>(static_cast<long long>(extra) * name_first / (name_first + description_first));
    int description = available - name;
    if (name < MINIMUM_COLUMN_WIDTH) {
        name = MINIMUM_COLUMN_WIDTH;
        description = std::max(MINIMUM_COLUMN_WIDTH, available - name);
    } else if (description < MINIMUM_COLUMN_WIDTH) {
        description = MINIMUM_COLUMN_WIDTH;
        name = std::max(MINIMUM_COLUMN_WIDTH, available - description);
    }
    header->resizeSection(PositionsModel::Name, name);
    header->resizeSection(PositionsModel::Description, description);
}

}  // namespace kolvaro::app
