#include "app/inbox/inbox_model.hpp"

#include <algorithm>

#include <QBrush>
#include <QColor>

#include "inbox/duplicates.hpp"
#include "inbox/inbox_texts.hpp"

namespace kolvaro::app {

namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// As the verdict chip of the header shows it.
QColor chip_colour(inbox::VerdictTone tone) {
    switch (tone) {
        case inbox::VerdictTone::passed:
            return QColor(0x2E, 0x7D, 0x32);
        case inbox::VerdictTone::warnings:
            return QColor(0x9A, 0x67, 0x00);
        case inbox::VerdictTone::failed:
            return QColor(0xC6, 0x28, 0x28);
        case inbox::VerdictTone::not_checked:
            break;
    }
    return QColor(0x6B, 0x72, 0x80);
}

}  // namespace

InboxModel::InboxModel(QObject* parent) : QAbstractTableModel(parent) {}

int InboxModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int InboxModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : column_count;
}

QVariant InboxModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const TITLES[column_count] = {"Herkunft",   "Verkäufer", "Rechnungsnummer", "Rechnungsdatum",
                                                     "Brutto",     "Fällig",    "Skonto",          "Prüfergebnis",
                                                     "E-Rechnung", "Doppelt"};
    return section >= 0 && section < column_count ? QString::fromUtf8(TITLES[section]) : QVariant();
}

QVariant InboxModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const inbox::InboxEntry& row = rows_[static_cast<std::size_t>(index.row())];
    const int column = index.column();
    if (role == Qt::DisplayRole || role == SORT_ROLE) {
        switch (column) {
            case origin:
                if (role == SORT_ROLE) return static_cast<qulonglong>(row.source.order);
                return q(inbox::container_text(row.source.container));
            case seller:
                return q(row.seller);
            case number:
                return q(row.invoice_number);
            case issue_date:
                return role == SORT_ROLE ? q(row.issue_date) : q(inbox::date_text(row.issue_date));
            case gross: {
                if (role == SORT_ROLE)
                    return row.gross_value.is_number() ? std::stod(row.gross_value.to_fixed(2)) : -1e300;
                const std::string amount = inbox::amount_text(row);
                return amount.empty() ? QString() : q(amount + (row.currency.empty() ? "" : " " + row.currency));
            }
            case due_date:
                return role == SORT_ROLE ? q(row.due_date) : q(inbox::date_text(row.due_date));
            case discount:
                return q(inbox::discount_text(row.discount));
            case verdict:
                return q(inbox::verdict_cell_text(row));
            case e_invoice:
                return q(inbox::e_invoice_text(row));
            case duplicate:
                return row.duplicate_of ? QStringLiteral("Doppelt") : QString();
            default:
                return {};
        }
    }
    if (column == verdict && role == Qt::BackgroundRole) return QBrush(chip_colour(row.tone));
    if (column == verdict && role == Qt::ForegroundRole) return QBrush(Qt::white);
    if (column == gross && role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::ToolTipRole) return tooltip(row, column);
    return {};
}

QString InboxModel::tooltip(const inbox::InboxEntry& row, int column) const {
    switch (column) {
        case origin: {
            QString text = q(inbox::container_text(row.source.container));
            for (std::size_t depth = row.source.container.size(); depth-- > 1;) {
                const inbox::ContainerPath message(row.source.container.begin(),
                                                   row.source.container.begin() + static_cast<long>(depth));
                if (const auto found = details_.find(message); found != details_.end()) {
                    if (!found->second.subject.empty())
                        text += QStringLiteral("\nBetreff: ") + q(found->second.subject);
                    if (!found->second.sender.empty()) text += QStringLiteral("\nVon: ") + q(found->second.sender);
                    break;
                }
            }
            return text;
        }
        case verdict: {
            QString text = q(row.format);
            for (const std::string& difference : row.pdf_differences) text += QStringLiteral("\n") + q(difference);
            return text;
        }
        case e_invoice:
            return q(row.e_invoice_reason);
        case duplicate:
            return row.duplicate_of ? QStringLiteral("Dieselbe Rechnung wie: ") + origin_of(*row.duplicate_of)
                                    : QString();
        default:
            return {};
    }
}

void InboxModel::clear() {
    beginResetModel();
    rows_.clear();
    details_.clear();
    endResetModel();
}

void InboxModel::add(std::vector<inbox::InboxEntry> entries) {
    for (inbox::InboxEntry& entry : entries) {
        const auto at =
            std::lower_bound(rows_.begin(), rows_.end(), entry.source.order,
                             [](const inbox::InboxEntry& row, std::size_t order) { return row.source.order < order; });
        const int position = static_cast<int>(at - rows_.begin());
        beginInsertRows({}, position, position);
        rows_.insert(at, std::move(entry));
        endInsertRows();
    }
    mark_duplicates();
}

void InboxModel::add_details(const std::vector<std::pair<inbox::ContainerPath, MessageDetails>>& details) {
    for (const auto& [container, found] : details) details_[container] = found;
}

QString InboxModel::origin_of(std::size_t order) const {
    const auto at = std::lower_bound(rows_.begin(), rows_.end(), order,
                                     [](const inbox::InboxEntry& row, std::size_t o) { return row.source.order < o; });
    if (at == rows_.end() || at->source.order != order) return {};
    return q(inbox::container_text(at->source.container));
}

void InboxModel::mark_duplicates() {
    inbox::DuplicateIndex index;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        inbox::InboxEntry& row = rows_[i];
        const auto first = index.add(row.source.order, row.sha256, row.seller, row.invoice_number);
        if (first != row.duplicate_of) {
            row.duplicate_of = first;
            const QModelIndex cell = this->index(static_cast<int>(i), duplicate);
            emit dataChanged(cell, cell);
        }
    }
}

}  // namespace kolvaro::app
