#pragma once
// The files of a document as a flat table: display name, size text, kind. Row i stands for the
// document's attachment i; after the PDF's files come the attachments inside the invoice XML,
// then the external documents it points to. The rows' texts are made once, when the list is
// filled.

#include <QAbstractTableModel>

#include <string>
#include <vector>

#include "reader/invoice_document.hpp"

namespace kolvaro::app {

class AttachmentsModel : public QAbstractTableModel {
public:
    enum Columns { Name, Size, Kind, ColumnsCount };

    enum class Origin { Pdf, Xml, Link };

    struct Row {
        std::string name;  // display_filename of the stored name; the address of a link
        std::string size;
        std::string kind;
        Origin origin = Origin::Pdf;
        std::size_t index = 0;  // into attachments, xml_attachments.files or .links by origin
        std::string tooltip;    // empty: the cell's own text
    };

    explicit AttachmentsModel(QObject* parent = nullptr);

    // One row per embedded file, in the document's order.
    void populate(const reader::InvoiceDocument& document);
    void clear();
    const std::vector<Row>& rows() const { return rows_; }
    const Row* row(std::size_t position) const { return position < rows_.size() ? &rows_[position] : nullptr; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<Row> rows_;
};

}  // namespace kolvaro::app
