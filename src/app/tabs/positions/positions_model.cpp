#include "app/tabs/positions/positions_model.hpp"

#include <QColor>

#include "app/tabs/tree/cell_text.hpp"
#include "app/window/qt_text.hpp"
#include "app/window/window_style.hpp"
#include "labels/labels.hpp"

namespace kolvaro::app {
namespace {

const char* const HEADINGS[PositionsModel::ColumnsCount] = {
    "Pos.",        "Artikelnummer", "Bezeichnung", "Beschreibung",   "Menge",        "Einheit",
    "Einzelpreis", "Preisbasis",    "USt. %",      "Positionssumme", "Lieferschein",
};

const std::string& field(const reader::LineItem& item, int column) {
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
        default:
            return item.delivery_note;
    }
}

}  // namespace

PositionsModel::PositionsModel(QObject* parent) : QAbstractTableModel(parent) {}

void PositionsModel::set_items(std::vector<reader::LineItem> items) {
    beginResetModel();
    items_ = std::move(items);
    endResetModel();
}

void PositionsModel::clear() {
    set_items({});
}

QString PositionsModel::cell_text(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= ColumnsCount) {
        return {};
    }
    const std::string& text = field(items_[static_cast<std::size_t>(row)], column);
    if (column == Unit) {
        return text.empty() ? QString() : to_qstring(labels::explain_code(text));
    }
    return to_qstring(text);
}

int PositionsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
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
