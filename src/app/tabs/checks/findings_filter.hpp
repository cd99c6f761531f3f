#pragma once
// What the tab "Prüfung" shows of its findings: the levels the user ticked and the rows that
// contain the filter text, sorted by the column clicked. Unsorted, the rows keep the order of
// the result (errors first); sorted by "Schwere", errors come before warnings and notes.

#include <QSortFilterProxyModel>

#include "checks/checks.hpp"

namespace kolvaro::app {

class FindingsModel;

class FindingsFilter : public QSortFilterProxyModel {
    Q_OBJECT

public:
    FindingsFilter(FindingsModel* source, QObject* parent);

    void set_level_shown(checks::Level level, bool shown);
    bool level_shown(checks::Level level) const;
    // Case-insensitive, in every column; empty shows every row.
    void set_text(const QString& text);

protected:
    bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    FindingsModel* source_;
    bool shown_[3] = {true, true, true};  // by Level
    QString text_;
};

}  // namespace kolvaro::app
