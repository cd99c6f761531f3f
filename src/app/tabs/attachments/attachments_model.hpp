#pragma once
// The embedded files of a document as a flat table: display name, size text, kind. Row i stands
// for the document's attachment i. The rows' texts are made once, when the list is filled.

#include <QAbstractTableModel>

#include <string>
#include <vector>

#include "reader/invoice_document.hpp"

namespace kolvaro::app {

class AttachmentsModel : public QAbstractTableModel {
public:
    enum Columns { Name, Size, Kind, ColumnsCount };

    struct Row {
        std::string name;  // display_filename of the stored name
        std::string size;
        std::string kind;
    };

    explicit AttachmentsModel(QObject* parent = nullptr);

    // One row per embedded file, in the document's order.
    void populate(const reader::InvoiceDocument& document);
    void clear();
    const std::vector<Row>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<Row> rows_;
};

}  // namespace kolvaro::app
