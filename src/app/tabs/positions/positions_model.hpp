#pragma once
// The invoice lines as a flat table, one row per LineItem in the model's order. The texts are
// made when a cell is painted, so tens of thousands of lines cost nothing until they are seen.
// The fields are kept back to back in one buffer: a LineItem costs some 350 bytes besides its
// texts, a row here 48.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <QAbstractTableModel>

#include "model/summary.hpp"

namespace kolvaro::app {

// The fields of every line back to back, a fixed number of fields per line, as the model keeps
// them. Toolkit-free, so that a large invoice's lines are packed, and their records freed, off
// the UI thread.
struct PositionRows {
    std::string texts;
    std::vector<std::uint32_t> ends;  // where each field ends in `texts`
    const reader::XmlTree* tree = nullptr;
    std::vector<std::uint32_t> lines;  // each row's line element in `tree`; NO_LINE without one
    static constexpr std::uint32_t NO_LINE = static_cast<std::uint32_t>(-1);
};
PositionRows pack_position_rows(const std::vector<model::LineItem>& items);
// Every line of the invoice under `root`, read one at a time and packed as it comes.
PositionRows position_rows_of(reader::Element root);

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
        OrderLine,  // shown only when a line has one (PositionsTab)
        ColumnsCount
    };

    explicit PositionsModel(QObject* parent = nullptr);

    // Replaces every row; the rows keep the order of `items`.
    void set_items(const std::vector<model::LineItem>& items);
    void set_rows(PositionRows rows);
    void clear();

    // Whether any row has text in `column`.
    bool column_filled(int column) const;

    // The cell's display text: the field as written, the unit with its explanation.
    QString cell_text(int row, int column) const;
    // The row's line element, to reveal it; absent for a row that is not there.
    reader::Element line_element(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::string_view field(int row, int column) const;

    PositionRows rows_;  // ColumnsCount fields per row
};

}  // namespace kolvaro::app
