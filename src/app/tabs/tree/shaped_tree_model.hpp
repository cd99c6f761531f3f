#pragma once
// The part of a tree model that only knows the tree's shape: rows are numbered in pre-order and
// an index's internal id is that number, so index, parent and rowCount are table look-ups and no
// item object exists per row.

#include <cstdint>
#include <memory>

#include <QAbstractItemModel>

#include "app/tabs/tree/tree_shape.hpp"

namespace kolvaro::app {

class ShapedTreeModel : public QAbstractItemModel {
public:
    using QAbstractItemModel::QAbstractItemModel;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    // Leaves say so: the view then skips its expanded-state look-ups for them, which is most of
    // its layout time on a tree with many open rows.
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The row with pre-order number `id`, in the first column.
    QModelIndex index_of(std::uint32_t id) const;
    static std::uint32_t id_of(const QModelIndex& index) { return static_cast<std::uint32_t>(index.internalId()); }
    std::uint32_t total_rows() const { return shape_ ? shape_->size() : 0; }
    const TreeShape* shape() const { return shape_.get(); }

protected:
    // Called between beginResetModel and endResetModel by the subclasses.
    void set_shape(std::shared_ptr<const TreeShape> shape) { shape_ = std::move(shape); }

private:
    std::shared_ptr<const TreeShape> shape_;
};

}  // namespace kolvaro::app
