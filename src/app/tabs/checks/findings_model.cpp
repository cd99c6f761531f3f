#include "app/tabs/checks/findings_model.hpp"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QStringList>

#include "app/window/qt_text.hpp"

namespace kolvaro::app {
namespace {

const QColor ERROR_COLOUR(0xB4, 0x23, 0x18);
const QColor WARNING_COLOUR(0x8A, 0x5A, 0x00);

}  // namespace

void FindingsModel::set_findings(std::vector<checks::Finding> findings) {
    beginResetModel();
    findings_ = std::move(findings);
    endResetModel();
}

void FindingsModel::clear() {
    set_findings({});
}

int FindingsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(findings_.size());
}

int FindingsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnsCount;
}

QString FindingsModel::text(const checks::Finding& finding, int column) const {
    switch (column) {
        case Severity:
            return to_qstring(checks::level_text(finding.level));
        case Rule:
            return to_qstring(finding.rule);
        case Message:
            return to_qstring(finding.message);
        case BusinessTerms: {
            QStringList terms;
            for (const std::string& term : finding.business_terms) terms << to_qstring(term);
            return terms.join(QStringLiteral(", "));
        }
        default:
            return {};
    }
}

QVariant FindingsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const checks::Finding& finding = findings_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
            return text(finding, index.column());
        case Qt::ToolTipRole:
            // The message may be longer than its cell; the path says where the value is.
            if (index.column() == Message) {
                return finding.path.empty()
                           ? text(finding, Message)
                           : text(finding, Message) + QStringLiteral("\n\n") + to_qstring(finding.path);
            }
            return {};
        case Qt::ForegroundRole:
            if (index.column() == Severity) {
                if (finding.level == checks::Level::error) return QBrush(ERROR_COLOUR);
                if (finding.level == checks::Level::warning) return QBrush(WARNING_COLOUR);
                return {};
            }
            return {};
        case Qt::FontRole:
            if (index.column() == Severity) {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            return {};
        default:
            return {};
    }
}

QVariant FindingsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
        case Severity:
            return QStringLiteral("Stufe");
        case Rule:
            return QStringLiteral("Regel");
        case Message:
            return QStringLiteral("Meldung");
        case BusinessTerms:
            return QStringLiteral("Geschäftsbegriff");
        default:
            return {};
    }
}

QString FindingsModel::row_text(int row) const {
    if (row < 0 || row >= rowCount()) {
        return {};
    }
    const checks::Finding& finding = findings_[static_cast<std::size_t>(row)];
    QStringList cells;
    for (int column = 0; column < ColumnsCount; ++column) cells << text(finding, column);
    return cells.join(QLatin1Char('\t'));
}

}  // namespace kolvaro::app
