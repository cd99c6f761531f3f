#include "app/tabs/attachments/attachments_tab.hpp"

#include <algorithm>
#include <utility>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSaveFile>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/tabs/attachments/attachment_texts.hpp"
#include "app/tabs/attachments/attachments_model.hpp"
#include "app/window/dialogs.hpp"
#include "app/window/qt_text.hpp"
#include "common/version.hpp"

namespace kolvaro::app {
namespace {

constexpr int TOOLBAR_MARGIN = 6;
constexpr int NAME_COLUMN_WIDTH = 720;
constexpr int SIZE_COLUMN_WIDTH = 110;
constexpr int KIND_COLUMN_WIDTH = 160;

}  // namespace

AttachmentsTab::AttachmentsTab(Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), dialogs_(dialogs), model_(new AttachmentsModel(this)) {
    setObjectName(QStringLiteral("attachments_tab"));
    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* const bar = new QWidget(this);
    auto* const row = new QHBoxLayout(bar);
    row->setContentsMargins(TOOLBAR_MARGIN, TOOLBAR_MARGIN, TOOLBAR_MARGIN, TOOLBAR_MARGIN);
    row->setSpacing(0);
    row->addWidget(new QLabel(QStringLiteral("Alle in der PDF eingebetteten Dateien"), bar));
    row->addStretch(1);
    preview_button_ = new QPushButton(QStringLiteral("Ausgewählte PDF anzeigen"), bar);
    preview_button_->setObjectName(QStringLiteral("preview_attachment_button"));
    row->addWidget(preview_button_);
    row->addSpacing(6);
    save_button_ = new QPushButton(QStringLiteral("Ausgewählte Anlage speichern …"), bar);
    save_button_->setObjectName(QStringLiteral("save_attachment_button"));
    row->addWidget(save_button_);
    layout->addWidget(bar);

    view_ = new QTreeView(this);
    view_->setObjectName(QStringLiteral("attachments_tree"));
    view_->setModel(model_);
    view_->setRootIsDecorated(false);
    view_->setItemsExpandable(false);
    view_->setUniformRowHeights(true);
    view_->setSortingEnabled(false);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QHeaderView* const header = view_->header();
    header->setSectionsMovable(false);
    header->setSectionsClickable(false);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->resizeSection(AttachmentsModel::Name, NAME_COLUMN_WIDTH);
    header->resizeSection(AttachmentsModel::Size, SIZE_COLUMN_WIDTH);
    header->resizeSection(AttachmentsModel::Kind, KIND_COLUMN_WIDTH);
    layout->addWidget(view_, 1);

    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &AttachmentsTab::attachment_selection_changed);
    // The view reports a double-click of any button; only the left one previews.
    view_->viewport()->installEventFilter(this);
    connect(view_, &QTreeView::doubleClicked, this, [this] {
        if (left_double_click_) {
            show_selected_attachment();
        }
    });
    connect(preview_button_, &QPushButton::clicked, this, &AttachmentsTab::show_selected_attachment);
    connect(save_button_, &QPushButton::clicked, this, &AttachmentsTab::save_selected_attachment);
    disable_buttons();
}

bool AttachmentsTab::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        left_double_click_ = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    }
    return QWidget::eventFilter(watched, event);
}

void AttachmentsTab::populate_attachments(std::shared_ptr<const reader::InvoiceDocument> document) {
    document_ = std::move(document);
    if (document_) {
        model_->populate(*document_);
    } else {
        model_->clear();
    }
    attachment_selection_changed();
}

void AttachmentsTab::clear_tree() {
    model_->clear();
    document_.reset();
}

void AttachmentsTab::disable_buttons() {
    save_button_->setEnabled(false);
    preview_button_->setEnabled(false);
}

std::optional<std::size_t> AttachmentsTab::first_selected_row() const {
    const QModelIndexList rows = view_->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        return std::nullopt;
    }
    const auto upper = std::min_element(rows.begin(), rows.end(),
                                        [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    return static_cast<std::size_t>(upper->row());
}

void AttachmentsTab::attachment_selection_changed() {
    const auto row = first_selected_row();
    save_button_->setEnabled(row.has_value());
    preview_button_->setEnabled(document_ && row && *row < model_->rows().size() &&
                                named_like_pdf(model_->rows()[*row].name));
}

void AttachmentsTab::show_selected_attachment() {
    if (const auto row = first_selected_row()) {
        emit preview_requested(*row);
    }
}

void AttachmentsTab::save_selected_attachment() {
    const auto row = first_selected_row();
    if (!document_ || !row || *row >= document_->attachments.size()) {
        return;
    }
    const reader::EmbeddedFile& file = document_->attachments[*row];
    const auto target = dialogs_.ask_save_path(QStringLiteral("PDF-Anlage speichern"),
                                               to_qstring(model_->rows()[*row].name), QString(), {});
    if (!target) {
        return;
    }
    // Written beside the target and renamed over it, so that a failed write leaves an earlier
    // file as it was; where renaming is impossible the file is written in place.
    QSaveFile out(path_to_qstring(*target));
    out.setDirectWriteFallback(true);
    const auto size = static_cast<qint64>(file.data.size());
    if (!out.open(QIODevice::WriteOnly) || out.write(file.data.data(), size) != size || !out.commit()) {
        dialogs_.show_error(QString::fromUtf8(APP_NAME),
                            QStringLiteral("Die Anlage konnte nicht gespeichert werden:\n") + out.errorString());
        return;
    }
    emit status_reported(QStringLiteral("Anlage gespeichert: ") + path_to_qstring(*target));
}

}  // namespace kolvaro::app
