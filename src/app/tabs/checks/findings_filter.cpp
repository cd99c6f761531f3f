#include "app/tabs/checks/findings_filter.hpp"

#include "app/tabs/checks/findings_model.hpp"

namespace kolvaro::app {

FindingsFilter::FindingsFilter(FindingsModel* source, QObject* parent)
    : QSortFilterProxyModel(parent), source_(source) {
    setSourceModel(source);
    setSortLocaleAware(true);
    setSortCaseSensitivity(Qt::CaseInsensitive);
}

void FindingsFilter::set_level_shown(checks::Level level, bool shown) {
    bool& slot = shown_[static_cast<int>(level)];
    if (slot == shown) return;
    slot = shown;
    invalidateRowsFilter();
}

bool FindingsFilter::level_shown(checks::Level level) const {
    return shown_[static_cast<int>(level)];
}

void FindingsFilter::set_text(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed == text_) return;
    text_ = trimmed;
    invalidateRowsFilter();
}

bool FindingsFilter::filterAcceptsRow(int source_row, const QModelIndex& source_parent) const {
    if (source_parent.isValid()) return false;
    const auto& findings = source_->findings();
    if (source_row < 0 || static_cast<std::size_t>(source_row) >= findings.size()) return false;
    if (!shown_[static_cast<int>(findings[static_cast<std::size_t>(source_row)].level)]) return false;
    if (text_.isEmpty()) return true;
    for (int column = 0; column < FindingsModel::ColumnsCount; ++column) {
        if (source_->index(source_row, column).data().toString().contains(text_, Qt::CaseInsensitive)) return true;
    }
    return false;
}

bool FindingsFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const auto& findings = source_->findings();
    const auto level = [&](const QModelIndex& index) {
        return static_cast<int>(findings[static_cast<std::size_t>(index.row())].level);
    };
    if (left.column() == FindingsModel::Severity) {
        if (level(left) != level(right)) return level(left) < level(right);
    } else if (const int order = QString::localeAwareCompare(left.data().toString(), right.data().toString());
               order != 0) {
        return order < 0;
    }
    return left.row() < right.row();  // equal keys keep the result's order
}

}  // namespace kolvaro::app
