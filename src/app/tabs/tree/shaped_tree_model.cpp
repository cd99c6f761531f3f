#include "app/tabs/tree/shaped_tree_model.hpp"

namespace kolvaro::app {

QModelIndex ShapedTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (!hasIndex(row, column, parent)) return {};
    const auto r = static_cast<std::uint32_t>(row);
    const auto id = parent.isValid() ? shape_->child(id_of(parent), r) : shape_->top(r);
    return createIndex(row, column, quintptr{id});
}

QModelIndex ShapedTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || !shape_) return {};
    const auto p = shape_->parent(id_of(child));
    if (p == TreeShape::NONE) return {};
    return createIndex(static_cast<int>(shape_->row(p)), 0, quintptr{p});
}

int ShapedTreeModel::rowCount(const QModelIndex& parent) const {
    if (!shape_ || parent.column() > 0) return 0;
    return static_cast<int>(parent.isValid() ? shape_->child_count(id_of(parent)) : shape_->top_count());
}

Qt::ItemFlags ShapedTreeModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractItemModel::flags(index);
    if (index.isValid() && shape_ && shape_->child_count(id_of(index)) == 0) flags |= Qt::ItemNeverHasChildren;
    return flags;
}

QModelIndex ShapedTreeModel::index_of(std::uint32_t id) const {
    if (!shape_ || id >= shape_->size()) return {};
    return createIndex(static_cast<int>(shape_->row(id)), 0, quintptr{id});
}

}  // namespace kolvaro::app
