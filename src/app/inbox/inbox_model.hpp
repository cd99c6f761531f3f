#pragma once
// The rows of the inbox, one per invoice, in the order they were found; duplicates are marked
// against the first copy in that order, whenever rows arrive.

#include <cstddef>
#include <map>
#include <vector>

#include <QAbstractTableModel>

#include "app/inbox/inbox_run.hpp"
#include "inbox/inbox_entry.hpp"

namespace kolvaro::app {

class InboxModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column {
        origin,
        seller,
        number,
        issue_date,
        gross,
        due_date,
        discount,
        verdict,
        e_invoice,
        duplicate,
        column_count
    };
    // The value to sort by: ISO dates, amounts as numbers, texts as shown.
    static constexpr int SORT_ROLE = Qt::UserRole;

    explicit InboxModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void clear();
    void add(std::vector<inbox::InboxEntry> entries);
    void add_details(const std::vector<std::pair<inbox::ContainerPath, MessageDetails>>& details);
    const inbox::InboxEntry& entry(int row) const { return rows_[static_cast<std::size_t>(row)]; }
    // The origin text of the row found as `order`, for a duplicate's first copy.
    QString origin_of(std::size_t order) const;

private:
    void mark_duplicates();
    QString tooltip(const inbox::InboxEntry& row, int column) const;

    std::vector<inbox::InboxEntry> rows_;  // by order
    std::map<inbox::ContainerPath, MessageDetails> details_;
};

}  // namespace kolvaro::app
