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
}

void PathsTab::insert_path_element(std::shared_ptr<const reader::XmlTree> tree,
                                   std::shared_ptr<const TreeShape> shape) {
    model_->show_elements(std::move(tree), std::move(shape));
    for (const auto id : model_->initially_open_rows()) tree_->expand(model_->index_of(id));
}

void PathsTab::clear_tree() {
    model_->clear();
}

}  // namespace kolvaro::app
