#include "app/inbox/inbox_filter.hpp"

#include <map>

#include "app/inbox/inbox_model.hpp"
#include "inbox/inbox_texts.hpp"

namespace kolvaro::app {

InboxFilter::InboxFilter(QObject* parent) : QSortFilterProxyModel(parent), today_(QDate::currentDate()) {
    setSortRole(InboxModel::SORT_ROLE);
    setFilterCaseSensitivity(Qt::CaseInsensitive);
}

void InboxFilter::set_only_failed(bool on) {
    only_failed_ = on;
    invalidateFilter();
}

void InboxFilter::set_only_due_this_week(bool on) {
    only_due_this_week_ = on;
    invalidateFilter();
}

void InboxFilter::set_text(const QString& text) {
    text_ = text.trimmed();
    invalidateFilter();
}

void InboxFilter::set_today(QDate today) {
    today_ = today;
    invalidateFilter();
}

bool InboxFilter::filterAcceptsRow(int source_row, const QModelIndex& source_parent) const {
    const auto* model = qobject_cast<const InboxModel*>(sourceModel());
    if (!model || source_parent.isValid()) return true;
    const inbox::InboxEntry& row = model->entry(source_row);
    if (only_failed_ && row.tone != inbox::VerdictTone::failed) return false;
    if (only_due_this_week_) {
        const QDate due = QDate::fromString(QString::fromStdString(row.due_date), Qt::ISODate);
        const QDate monday = today_.addDays(1 - today_.dayOfWeek());
        if (!due.isValid() || due < monday || due > monday.addDays(6)) return false;
    }
    if (!text_.isEmpty()) {
        for (int column = 0; column < InboxModel::column_count; ++column) {
            if (model->data(model->index(source_row, column)).toString().contains(text_, Qt::CaseInsensitive))
                return true;
        }
        return false;
    }
    return true;
}

QString InboxFilter::sum_text() const {
    const auto* model = qobject_cast<const InboxModel*>(sourceModel());
    if (!model) return {};
    std::map<std::string, model::Decimal> sums;
    for (int r = 0; r < rowCount(); ++r) {
        const inbox::InboxEntry& row = model->entry(mapToSource(index(r, 0)).row());
        if (!row.gross_value.is_number()) continue;
        auto [at, added] = sums.try_emplace(row.currency, row.gross_value);
        if (!added) at->second = at->second + row.gross_value;
    }
    QString text = rowCount() == 1 ? QStringLiteral("Summe der angezeigten Rechnung")
                                   : QStringLiteral("Summe der angezeigten %1 Rechnungen").arg(rowCount());
    QString amounts;
    for (const auto& [currency, sum] : sums) {
        if (!amounts.isEmpty()) amounts += QStringLiteral(" · ");
        inbox::InboxEntry shown;
        shown.gross_value = sum;
        amounts += QString::fromStdString(inbox::amount_text(shown) + (currency.empty() ? "" : " " + currency));
    }
    return amounts.isEmpty() ? text : text + QStringLiteral(": ") + amounts;
}

}  // namespace kolvaro::app
