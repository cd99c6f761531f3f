#include "app/tabs/attachments/attachments_model.hpp"

#include <QColor>
#include <QFont>

#include "app/tabs/attachments/attachment_texts.hpp"
#include "app/window/qt_text.hpp"
#include "pdf_preview/preview_sources.hpp"

namespace kolvaro::app {

AttachmentsModel::AttachmentsModel(QObject* parent) : QAbstractTableModel(parent) {}

void AttachmentsModel::populate(const reader::InvoiceDocument& document) {
    beginResetModel();
    rows_.clear();
    rows_.reserve(document.attachments.size());
    for (const reader::EmbeddedFile& file : document.attachments) {
        if (!file.unreadable.empty()) {
            // Listed, so that the user knows it is there, but never opened or saved.
            rows_.push_back({pdf_preview::display_filename(file.name), std::string("–"), std::string(TOO_LARGE_KIND),
                             Origin::Pdf, rows_.size(), file.unreadable});
            continue;
        }
        rows_.push_back({pdf_preview::display_filename(file.name),
                         format_size(file.size),
                         pdf_preview::attachment_kind(file.name, document.xml_name),
                         Origin::Pdf,
                         rows_.size(),
                         {}});
    }
    const auto& inside = document.xml_attachments;
    for (std::size_t i = 0; i < inside.files.size(); ++i) {
        const reader::XmlAttachment& file = inside.files[i];
        Row row{file.name, file.data ? format_size(file.data->size()) : std::string("–"), "in der XML", Origin::Xml, i,
                {}};
        if (!file.data) {
            row.tooltip = file.error;
        } else if (!file.description.empty()) {
            row.tooltip = file.name + " · " + file.description;
        }
        rows_.push_back(std::move(row));
    }
    for (std::size_t i = 0; i < inside.links.size(); ++i) {
        const reader::XmlReference& link = inside.links[i];
        std::string tooltip = "Externer Verweis; Kolvaro ruft ihn nicht ab.";
        if (!link.description.empty()) tooltip = link.description + " · " + tooltip;
        rows_.push_back({link.uri, std::string(), "Verweis (extern)", Origin::Link, i, std::move(tooltip)});
    }
    endResetModel();
}

void AttachmentsModel::clear() {
    beginResetModel();
    rows_.clear();
    endResetModel();
}

int AttachmentsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int AttachmentsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnsCount;
}

QVariant AttachmentsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    if (role == Qt::ToolTipRole && !row.tooltip.empty()) {
        return to_qstring(row.tooltip);
    }
    if (role == Qt::ForegroundRole && row.origin == Origin::Link && index.column() == Name) {
        return QColor(0x1F, 0x4E, 0x78);
    }
    if (role == Qt::FontRole && row.origin == Origin::Link && index.column() == Name) {
        QFont font;
        font.setUnderline(true);
        return font;
    }
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        switch (index.column()) {
            case Name:
                return to_qstring(row.name);
            case Size:
                return to_qstring(row.size);
            case Kind:
                return to_qstring(row.kind);
            default:
                return {};
        }
    }
    if (role == Qt::TextAlignmentRole && index.column() == Size) {
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    }
    return {};
}

QVariant AttachmentsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        switch (section) {
            case Name:
                return QStringLiteral("Dateiname");
            case Size:
                return QStringLiteral("Größe");
            case Kind:
                return QStringLiteral("Art");
            default:
                return {};
        }
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(
            Qt::Alignment((section == Size ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    return {};
}

Qt::ItemFlags AttachmentsModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace kolvaro::app
