#pragma once
// The rows of the tab "Prüfung": one finding each, in the order of the result (errors first).

#include <vector>

#include <QAbstractTableModel>

#include "checks/checks.hpp"

namespace kolvaro::app {

class FindingsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Columns { Severity, Rule, Message, BusinessTerms, ColumnsCount };

    explicit FindingsModel(QObject* parent) : QAbstractTableModel(parent) {}

    void set_findings(std::vector<checks::Finding> findings);
    void clear();
    const std::vector<checks::Finding>& findings() const { return findings_; }

    // The row's four texts, separated by tabs: what Ctrl+C puts on the clipboard.
    QString row_text(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QString text(const checks::Finding& finding, int column) const;

    std::vector<checks::Finding> findings_;
};

}  // namespace kolvaro::app
