#include "app/tabs/paths/paths_tab.hpp"

#include <utility>

#include <QVBoxLayout>

#include "app/tabs/paths/path_tree_model.hpp"
#include "app/tabs/tree/tree_view.hpp"

namespace kolvaro::app {

PathsTab::PathsTab(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("paths_tab"));
    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tree_ = new InvoiceTreeView({{220, 120}, {520, 250}, {350, 150}, {260, 120}}, this);
    tree_->setObjectName(QStringLiteral("paths_tree"));
    model_ = new PathTreeModel(tree_);
    tree_->setModel(model_);
    layout->addWidget(tree_);
    open_timer_.setSingleShot(true);
    open_timer_.setInterval(0);
    connect(&open_timer_, &QTimer::timeout, this, &PathsTab::open_initial_rows);
}

void PathsTab::insert_path_element(std::shared_ptr<const reader::XmlTree> tree, std::shared_ptr<const TreeShape> shape,
                                   const InvoiceTreeView* after) {
    disconnect(after_layout_);
    open_timer_.stop();
    model_->show_elements(std::move(tree), std::move(shape));
    open_pending_ = true;
    // Rows opened after the view has laid them out closed would each shift the rows below.
    if (isVisible()) {
        open_initial_rows();
        return;
    }
    if (after && after->painting_held()) {
        // A timer started as that layout ends fires only after the timers that waited for it.
        after_layout_ = connect(after, &InvoiceTreeView::held_rows_laid_out, this, [this] {
            disconnect(after_layout_);
            open_timer_.start();
        });
        return;
    }
    // Two turns on: in the next one the tree on screen lays its new rows out, and the two together
    // would hold the thread twice as long.
    QMetaObject::invokeMethod(
        this, [this] { QMetaObject::invokeMethod(this, &PathsTab::open_initial_rows, Qt::QueuedConnection); },
        Qt::QueuedConnection);
}

void PathsTab::clear_tree() {
    disconnect(after_layout_);
    open_timer_.stop();
    open_pending_ = false;
    model_->clear();
}

void PathsTab::showEvent(QShowEvent* event) {
    open_initial_rows();
    QWidget::showEvent(event);
}

void PathsTab::open_initial_rows() {
    if (!std::exchange(open_pending_, false)) return;
    for (const auto id : model_->initially_open_rows()) tree_->expand(model_->index_of(id));
}

}  // namespace kolvaro::app
