#include "app/window/elided_tooltips.hpp"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QObject>
#include <QToolTip>

namespace kolvaro::app {
namespace {

class ElidedCellToolTips : public QObject {
public:
    explicit ElidedCellToolTips(QAbstractItemView* view) : QObject(view), view_(view) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The type first: the view may be half destroyed when its viewport's last events come.
        if (event->type() != QEvent::ToolTip || watched != view_->viewport()) return false;
        const auto* const help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = view_->indexAt(help->pos());
        if (!index.isValid() || !index.data(Qt::ToolTipRole).toString().isEmpty()) return false;
        const QString text = index.data(Qt::DisplayRole).toString();
        const QRect cell = view_->visualRect(index);
        QStyleOptionViewItem option;
        option.initFrom(view_);
        option.rect = cell;
        option.font = view_->font();
        if (const QVariant font = index.data(Qt::FontRole); font.isValid()) option.font = font.value<QFont>();
        option.fontMetrics = QFontMetrics(option.font);
        const int needed = view_->itemDelegateForIndex(index)->sizeHint(option, index).width();
        if (text.isEmpty() || needed <= cell.width()) {
            QToolTip::hideText();
            return true;
        }
        QToolTip::showText(help->globalPos(), text, view_->viewport(), cell);
        return true;
    }

private:
    QAbstractItemView* view_;
};

}  // namespace

void show_whole_text_of_elided_cells(QAbstractItemView* view) {
    view->viewport()->installEventFilter(new ElidedCellToolTips(view));
}

}  // namespace kolvaro::app
