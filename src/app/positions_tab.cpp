#include "app/positions_tab.hpp"

#include <algorithm>
#include <array>

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/positions_model.hpp"
#include "reader/line_items.hpp"

namespace kolvaro::app {
namespace {

constexpr int MINIMUM_COLUMN_WIDTH = 50;

constexpr std::array<int, PositionsModel::ColumnsCount> COLUMN_WIDTHS = {55, 110, 260, 420, 90, 140,
                                                                          100, 90, 75, 110, 140};

constexpr std::array<int, 2> STRETCHING_COLUMNS = {PositionsModel::Name, PositionsModel::Description};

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
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    QHeaderView* const header = view_->header();
    header->setSectionsClickable(false);
    header->setSectionsMovable(false);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(MINIMUM_COLUMN_WIDTH);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int column = 0; column < PositionsModel::ColumnsCount; ++column) {
        header->resizeSection(column, COLUMN_WIDTHS[static_cast<std::size_t>(column)]);
    }

    view_->installEventFilter(this);
    view_->viewport()->installEventFilter(this);
}

void PositionsTab::populate_positions(const reader::InvoiceDocument& document) {
    model_->set_items(reader::extract_line_items(document.root()));
}

void PositionsTab::clear_tree() { model_->clear(); }

QString PositionsTab::selected_row_text() const {
    const QModelIndexList rows = view_->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        return {};
    }
    const int row = rows.constFirst().row();
    QString text;
    for (int column = 0; column < PositionsModel::ColumnsCount; ++column) {
        text += QLatin1Char('\t') + model_->cell_text(row, column);
    }
    return text;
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

// Widens or narrows the two stretching columns by the same amount until the columns fill the
// visible width, never below the minimum; what they cannot give back scrolls horizontally.
void PositionsTab::fit_stretching_columns() {
    QHeaderView* const header = view_->header();
    int total = 0;
    for (int column = 0; column < PositionsModel::ColumnsCount; ++column) {
        total += header->sectionSize(column);
    }
    int slack = view_->viewport()->width() - total;
    if (slack == 0) {
        return;
    }
    for (std::size_t i = 0; i < STRETCHING_COLUMNS.size(); ++i) {
        const int column = STRETCHING_COLUMNS[i];
        const int share = slack / static_cast<int>(STRETCHING_COLUMNS.size() - i);
        const int width = std::max(MINIMUM_COLUMN_WIDTH, header->sectionSize(column) + share);
        slack -= width - header->sectionSize(column);
        header->resizeSection(column, width);
    }
}

}  // namespace kolvaro::app
