#include "app/tabs/positions/positions_model.hpp"

#include <algorithm>
#include <utility>

#include <QColor>

#include "app/tabs/tree/cell_text.hpp"
#include "app/window/qt_text.hpp"
#include "app/window/window_style.hpp"
#include "labels/labels.hpp"
#include "text/long_numbers.hpp"

namespace kolvaro::app {
namespace {

const char* const HEADINGS[PositionsModel::ColumnsCount] = {
    "Pos.",        "Artikelnummer", "Bezeichnung", "Beschreibung",   "Menge",        "Einheit",
    "Einzelpreis", "Preisbasis",    "USt. %",      "Positionssumme", "Lieferschein", "Bestellposition",
};

const std::string& item_field(const model::LineItem& item, int column) {
    switch (column) {
        case PositionsModel::Position:
            return item.position;
        case PositionsModel::ItemId:
            return item.item_id;
        case PositionsModel::Name:
            return item.name;
        case PositionsModel::Description:
            return item.description;
        case PositionsModel::Quantity:
            return item.quantity;
        case PositionsModel::Unit:
            return item.unit;
        case PositionsModel::UnitPrice:
            return item.unit_price;
        case PositionsModel::PriceBasis:
            return item.price_basis;
        case PositionsModel::TaxRate:
            return item.tax_rate;
        case PositionsModel::LineTotal:
            return item.line_total;
        case PositionsModel::DeliveryNote:
            return item.delivery_note;
        default:
            return item.order_line;
    }
}

void add_line(PositionRows& rows, reader::Element line) {
    if (line && !rows.tree) rows.tree = line.tree();
    rows.lines.push_back(line && line.tree() == rows.tree ? line.index() : PositionRows::NO_LINE);
}

void append_row(PositionRows& rows, const model::LineItem& item) {
    for (int column = 0; column < PositionsModel::ColumnsCount; ++column) {
        rows.texts += item_field(item, column);
        rows.ends.push_back(static_cast<std::uint32_t>(rows.texts.size()));
    }
    add_line(rows, item.element);
}

}  // namespace

PositionRows pack_position_rows(const std::vector<model::LineItem>& items) {
    PositionRows rows;
    std::size_t size = 0;
    for (const auto& item : items)
        for (int column = 0; column < PositionsModel::ColumnsCount; ++column) size += item_field(item, column).size();
    rows.texts.reserve(size);
    rows.ends.reserve(items.size() * PositionsModel::ColumnsCount);
    rows.lines.reserve(items.size());
    for (const auto& item : items) append_row(rows, item);
    return rows;
}

// Sized once where it can be: after the first lines the texts' buffer is reserved for all of
// them as those lines go, with a margin, so that a huge invoice's buffer seldom grows by copies
// (which the allocator may keep); the margin's pages are never touched.
PositionRows position_rows_of(reader::Element root) {
    PositionRows rows;
    const std::size_t lines = model::line_count(root);
    rows.ends.reserve(lines * PositionsModel::ColumnsCount);
    rows.lines.reserve(lines);
    constexpr std::size_t SAMPLE = 256;
    model::for_each_line_item(root, [&](const model::LineItem& item) {
        append_row(rows, item);
        if (rows.lines.size() == SAMPLE && lines > SAMPLE)
            rows.texts.reserve(rows.texts.size() / SAMPLE * lines / 4 * 5 + PositionsModel::ColumnsCount * lines);
    });
    return rows;
}

PositionsModel::PositionsModel(QObject* parent) : QAbstractTableModel(parent) {}

void PositionsModel::set_items(const std::vector<model::LineItem>& items) {
    set_rows(pack_position_rows(items));
}

void PositionsModel::set_rows(PositionRows rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

bool PositionsModel::column_filled(int column) const {
    for (int row = 0; row < rowCount(); ++row)
        if (!field(row, column).empty()) return true;
    return false;
}

std::string_view PositionsModel::field(int row, int column) const {
    const auto at = static_cast<std::size_t>(row) * ColumnsCount + static_cast<std::size_t>(column);
    const std::uint32_t begin = at == 0 ? 0 : rows_.ends[at - 1];
    return std::string_view(rows_.texts).substr(begin, rows_.ends[at] - begin);
}

void PositionsModel::clear() {
    set_rows({});
}

QString PositionsModel::cell_text(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= ColumnsCount) {
        return {};
    }
    const std::string_view text = field(row, column);
    if (column == Unit) {
        return text.empty() ? QString() : to_qstring(labels::explain_code(text));
    }
    const bool number =
        column == Quantity || column == UnitPrice || column == PriceBasis || column == TaxRate || column == LineTotal;
    return to_qstring(number ? text::shorten_long_numbers(text) : std::string(text));
}

reader::Element PositionsModel::line_element(int row) const {
    if (row < 0 || row >= rowCount()) return {};
    const std::uint32_t line = rows_.lines[static_cast<std::size_t>(row)];
    return line == PositionRows::NO_LINE ? reader::Element() : rows_.tree->element(line);
}

int PositionsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.ends.size() / ColumnsCount);
}

int PositionsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnsCount;
}

QVariant PositionsModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole: {
            const QString text = cell_text(index.row(), index.column());
            return text.size() > CELL_TEXT_LIMIT ? text.left(CELL_TEXT_LIMIT) + QChar(0x2026) : text;
        }
        case FULL_TEXT_ROLE: {
            const QString text = cell_text(index.row(), index.column());
            return text.size() > CELL_TEXT_LIMIT ? QVariant(text) : QVariant();
        }
        case Qt::BackgroundRole:
            // Banded from the first row on: rows 0, 2, 4 … are light blue.
            if (index.row() % 2 == 0) {
                return QColor(QString::fromUtf8(LIGHT_BLUE));
            }
            return {};
        default:
            return {};
    }
}

QVariant PositionsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnsCount) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    return QString::fromUtf8(HEADINGS[section]);
}

Qt::ItemFlags PositionsModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

}  // namespace kolvaro::app
