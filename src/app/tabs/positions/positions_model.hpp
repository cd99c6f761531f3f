#pragma once
// The invoice lines as a flat table, one row per LineItem in the reader's order. The texts are
// made when a cell is painted, so tens of thousands of lines cost nothing until they are seen.

#include <vector>

#include <QAbstractTableModel>

#include "reader/line_items.hpp"

namespace kolvaro::app {

class PositionsModel : public QAbstractTableModel {
public:
    enum Columns {
        Position,
        ItemId,
        Name,
        Description,
        Quantity,
        Unit,
        UnitPrice,
        PriceBasis,
        TaxRate,
        LineTotal,
        DeliveryNote,
        ColumnsCount
    };

    explicit PositionsModel(QObject* parent = nullptr);

    // Replaces every row; the rows keep the order of `items`.
    void set_items(std::vector<reader::LineItem> items);
    void clear();
    const std::vector<reader::LineItem>& items() const { return items_; }

    // The cell's display text: the field as written, the unit with its explanation.
    QString cell_text(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<reader::LineItem> items_;
};

}  // namespace kolvaro::app
