#include "app/tabs/attachments/attachments_tab.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/print/save_beside.hpp"
#include "app/tabs/attachments/attachment_image.hpp"
#include "app/tabs/attachments/attachment_texts.hpp"
#include "app/tabs/attachments/attachments_model.hpp"
#include "app/window/dialogs.hpp"
#include "app/window/qt_text.hpp"
#include "common/version.hpp"
#include "pdf_preview/preview_sources.hpp"
#include "reader/errors.hpp"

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
    heading_ = new QLabel(QStringLiteral("Alle in der PDF eingebetteten Dateien"), bar);
    heading_->setObjectName(QStringLiteral("attachments_heading"));
    row->addWidget(heading_);
    row->addStretch(1);
    preview_button_ = new QPushButton(QStringLiteral("Ausgewählte PDF anzeigen"), bar);
    preview_button_->setObjectName(QStringLiteral("preview_attachment_button"));
    row->addWidget(preview_button_);
    row->addSpacing(6);
    copy_link_button_ = new QPushButton(QStringLiteral("Verweis kopieren"), bar);
    copy_link_button_->setObjectName(QStringLiteral("copy_link_button"));
    copy_link_button_->setToolTip(
        QStringLiteral("Kopiert die Adresse des externen Dokuments; Kolvaro ruft sie nicht ab."));
    copy_link_button_->hide();
    row->addWidget(copy_link_button_);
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
    image_label_ = new QLabel;
    image_label_->setObjectName(QStringLiteral("attachment_image"));
    image_label_->setAlignment(Qt::AlignCenter);
    image_area_ = new QScrollArea;
    image_area_->setObjectName(QStringLiteral("attachment_image_area"));
    image_area_->setWidget(image_label_);
    image_area_->setWidgetResizable(true);
    image_area_->setAlignment(Qt::AlignCenter);
    image_area_->hide();
    image_area_->viewport()->installEventFilter(this);
    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->setChildrenCollapsible(false);
    splitter_->addWidget(view_);
    splitter_->addWidget(image_area_);
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 2);
    layout->addWidget(splitter_, 1);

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
    connect(copy_link_button_, &QPushButton::clicked, this, &AttachmentsTab::copy_selected_link);
    disable_buttons();
}

bool AttachmentsTab::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        left_double_click_ = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    }
    if (watched == image_area_->viewport() && event->type() == QEvent::Resize) {
        fit_image();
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
    const bool inside =
        document_ && (!document_->xml_attachments.files.empty() || !document_->xml_attachments.links.empty());
    const bool embedded = document_ && !document_->attachments.empty();
    heading_->setText(!inside ? QStringLiteral("Alle in der PDF eingebetteten Dateien")
                      : embedded
                          ? QStringLiteral("Alle in der PDF eingebetteten Dateien, dann die Anlagen der Rechnungs-XML")
                          : QStringLiteral("Alle Anlagen der Rechnungs-XML"));
    attachment_selection_changed();
}

void AttachmentsTab::clear_tree() {
    model_->clear();
    document_.reset();
    show_image_of(std::nullopt);
}

void AttachmentsTab::disable_buttons() {
    save_button_->setEnabled(false);
    preview_button_->setEnabled(false);
    copy_link_button_->hide();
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
    const auto position = first_selected_row();
    const AttachmentsModel::Row* row = position ? model_->row(*position) : nullptr;
    using Origin = AttachmentsModel::Origin;
    const reader::XmlAttachment* inside =
        document_ && row && row->origin == Origin::Xml ? &document_->xml_attachments.files[row->index] : nullptr;
    bool previews = false;
    const reader::EmbeddedFile* embedded =
        document_ && row && row->origin == Origin::Pdf ? &document_->attachments[row->index] : nullptr;
    if (embedded && !embedded->unreadable.empty()) {
        save_button_->setEnabled(false);
        emit status_reported(to_qstring(embedded->unreadable));
    } else if (!row || row->origin == Origin::Pdf) {
        save_button_->setEnabled(position.has_value());
        previews = document_ && row && named_like_pdf(row->name);
    } else {
        // What does not decode is never written; a link has nothing to save.
        save_button_->setEnabled(inside && inside->data);
        previews = inside && pdf_preview::is_pdf_attachment(*inside);
    }
    preview_button_->setEnabled(previews);
    // A button that stays grey says why.
    if (previews) {
        preview_button_->setToolTip(QStringLiteral("Die PDF in der PDF-Ansicht zeigen"));
    } else if (!row) {
        preview_button_->setToolTip(QStringLiteral("Zuerst eine Anlage in der Liste auswählen."));
    } else if (row->origin == Origin::Link) {
        preview_button_->setToolTip(
            QStringLiteral("Ein externes Dokument wird nicht abgerufen, nur sein Verweis gezeigt."));
    } else if (inside && !inside->data) {
        preview_button_->setToolTip(QStringLiteral("Die Anlage lässt sich nicht lesen: ") + to_qstring(inside->error));
    } else if (embedded && !embedded->unreadable.empty()) {
        preview_button_->setToolTip(to_qstring(embedded->unreadable));
    } else if (named_like_image(row->name, inside ? std::string_view(inside->mime) : std::string_view())) {
        preview_button_->setToolTip(
            QStringLiteral("Bilder erscheinen unter der Liste; die PDF-Ansicht zeigt nur PDFs."));
    } else {
        preview_button_->setToolTip(QStringLiteral(
            "Für diese Anlage gibt es keine Vorschau: angezeigt werden PDFs und Bilder (PNG, JPEG, TIFF, GIF)."));
    }
    copy_link_button_->setVisible(row && row->origin == Origin::Link);
    show_image_of(position);
    if (inside && !inside->data) {
        emit status_reported(to_qstring(inside->name + ": " + inside->error));
    }
}

void AttachmentsTab::show_selected_attachment() {
    const auto position = first_selected_row();
    const AttachmentsModel::Row* row = position ? model_->row(*position) : nullptr;
    if (!row) {
        return;
    }
    switch (row->origin) {
        case AttachmentsModel::Origin::Pdf:
            if (const auto& file = document_->attachments[row->index]; !file.unreadable.empty()) {
                emit status_reported(to_qstring(file.unreadable));
                break;
            }
            emit preview_requested(row->index);
            break;
        case AttachmentsModel::Origin::Xml:
            emit xml_preview_requested(row->index);
            break;
        case AttachmentsModel::Origin::Link:
            break;
    }
}

void AttachmentsTab::copy_selected_link() {
    const auto position = first_selected_row();
    const AttachmentsModel::Row* row = position ? model_->row(*position) : nullptr;
    if (!row || row->origin != AttachmentsModel::Origin::Link) {
        return;
    }
    QGuiApplication::clipboard()->setText(to_qstring(row->name));
    emit status_reported(QStringLiteral("Verweis kopiert: ") + to_qstring(row->name));
}

void AttachmentsTab::show_image_of(std::optional<std::size_t> position) {
    image_ = QImage();
    image_problem_.clear();
    const AttachmentsModel::Row* row = position ? model_->row(*position) : nullptr;
    bool picture = false;
    if (document_ && row && row->origin == AttachmentsModel::Origin::Xml) {
        const reader::XmlAttachment& file = document_->xml_attachments.files[row->index];
        if (file.data && named_like_image(file.name, file.mime)) {
            picture = true;
            PreviewImage decoded = decode_preview_image(*file.data);
            image_ = std::move(decoded.image);
            image_problem_ = decoded.problem;
        }
    } else if (document_ && row && row->origin == AttachmentsModel::Origin::Pdf &&
               row->index < document_->attachments.size() && named_like_image(row->name)) {
        const reader::EmbeddedFile& file = document_->attachments[row->index];
        picture = true;
        if (file.size > MAX_PREVIEW_IMAGE_BYTES) {
            image_problem_ = QStringLiteral("Das Bild ist für die Vorschau zu groß.");
        } else {
            try {
                PreviewImage decoded = decode_preview_image(*file.bytes());
                image_ = std::move(decoded.image);
                image_problem_ = decoded.problem;
            } catch (const reader::InvoiceReadError& failure) {
                image_problem_ = to_qstring(failure.what());
            }
        }
    }
    const bool was_hidden = image_area_->isHidden();
    image_area_->setVisible(picture);
    if (was_hidden && picture) {
        // The picture gets the larger part; the list keeps room for a few rows.
        const int total = splitter_->height();
        splitter_->setSizes({total * 2 / 5, total - total * 2 / 5});
    }
    fit_image();
}

void AttachmentsTab::fit_image() {
    if (image_.isNull()) {
        image_label_->clear();
        // A picture that is not shown says why, where it would be.
        if (!image_problem_.isEmpty()) image_label_->setText(image_problem_);
        return;
    }
    // Shrunk to the visible area, never enlarged beyond the picture's own pixels.
    const QSize room = image_area_->viewport()->size() * devicePixelRatioF();
    QPixmap pixmap = QPixmap::fromImage(image_);
    if (pixmap.width() > room.width() || pixmap.height() > room.height()) {
        pixmap = pixmap.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    pixmap.setDevicePixelRatio(devicePixelRatioF());
    image_label_->setPixmap(pixmap);
}

void AttachmentsTab::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fit_image();
}

void AttachmentsTab::save_selected_attachment() {
    const auto position = first_selected_row();
    const AttachmentsModel::Row* row = position ? model_->row(*position) : nullptr;
    if (!document_ || !row) {
        return;
    }
    if (row->origin == AttachmentsModel::Origin::Pdf) {
        if (row->index < document_->attachments.size()) {
            const reader::EmbeddedFile& file = document_->attachments[row->index];
            write_file(QStringLiteral("PDF-Anlage speichern"), to_qstring(row->name),
                       [&file](const PieceSink& sink) { file.read(sink); });
        }
        return;
    }
    if (row->origin != AttachmentsModel::Origin::Xml) {
        return;
    }
    const reader::XmlAttachment& file = document_->xml_attachments.files[row->index];
    if (!file.data) {
        dialogs_.show_error(QString::fromUtf8(APP_NAME),
                            QStringLiteral("Die Anlage konnte nicht gespeichert werden:\n") + to_qstring(file.error));
        return;
    }
    write_file(QStringLiteral("Anlage speichern"), to_qstring(file.name),
               [&file](const PieceSink& sink) { sink(*file.data); });
}

void AttachmentsTab::write_file(const QString& title, const QString& proposed_name, const ContentReader& read) {
    const auto target = dialogs_.ask_save_path(title, proposed_name, QString(), {});
    if (!target) {
        return;
    }
    // Written beside the target and renamed over it, so that a failed write leaves an earlier
    // file as it was; where renaming is impossible the file is written in place.
    SaveBeside out(*target, true);
    // Content read from the PDF comes piece by piece; it is never held whole for saving.
    struct WriteFailed {};
    try {
        if (out.ok()) {
            read([&](std::string_view piece) {
                if (!out.write(piece)) throw WriteFailed{};
            });
        }
    } catch (const WriteFailed&) {
    } catch (const reader::InvoiceReadError& failure) {
        out.fail(to_qstring(failure.what()));
    }
    if (!out.commit()) {
        dialogs_.show_error(QString::fromUtf8(APP_NAME),
                            QStringLiteral("Die Anlage konnte nicht gespeichert werden:\n") + out.problem());
        return;
    }
    emit status_reported(QStringLiteral("Anlage gespeichert: ") + path_to_qstring(*target));
}

}  // namespace kolvaro::app
