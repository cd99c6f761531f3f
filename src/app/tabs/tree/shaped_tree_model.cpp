#include "app/tabs/tree/shaped_tree_model.hpp"

namespace kolvaro::app {

QModelIndex ShapedTreeModel::index(int row, int column, const QModelIndex& parent) const {
    // Asked once for every row whenever the view lays the tree out: no detour through
    // hasIndex and its two virtual calls.
    if (!shape_ || row < 0 || column < 0 || parent.column() > 0 || column >= columnCount(parent)) return {};
    const auto r = static_cast<std::uint32_t>(row);
    if (!parent.isValid())
        return r < shape_->top_count() ? createIndex(row, column, quintptr{shape_->top(r)}) : QModelIndex();
    const auto p = id_of(parent);
    return r < shape_->child_count(p) ? createIndex(row, column, quintptr{shape_->child(p, r)}) : QModelIndex();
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
    if (!index.isValid() || !shape_) return {};
    const Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    return shape_->child_count(id_of(index)) == 0 ? flags | Qt::ItemNeverHasChildren : flags;
}

QModelIndex ShapedTreeModel::index_of(std::uint32_t id) const {
    if (!shape_ || id >= shape_->size()) return {};
    return createIndex(static_cast<int>(shape_->row(id)), 0, quintptr{id});
}

}  // namespace kolvaro::app
