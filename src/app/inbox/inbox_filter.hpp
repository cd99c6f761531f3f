#pragma once
// What the inbox shows of its rows: all, only those that are not conformant, only those due this
// week, and those that hold a text; sorted by the column the user clicked.

#include <QDate>
#include <QSortFilterProxyModel>
#include <QString>

namespace kolvaro::app {

class InboxFilter : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit InboxFilter(QObject* parent = nullptr);

    void set_only_failed(bool on);
    void set_only_due_this_week(bool on);
    void set_text(const QString& text);
    // The day "this week" is taken from; today unless a test sets it.
    void set_today(QDate today);

    // "Summe der angezeigten 3 Rechnungen: 1190,00 EUR · 20,00 USD"
    QString sum_text() const;

protected:
    bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override;

private:
    bool only_failed_ = false;
    bool only_due_this_week_ = false;
    QString text_;
    QDate today_;
};

}  // namespace kolvaro::app
