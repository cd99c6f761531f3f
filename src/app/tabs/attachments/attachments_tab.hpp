#pragma once
// The tab "PDF-Anlagen": every file embedded in the opened PDF with size and kind; the selected
// one can be saved unchanged, and an embedded PDF shown in the preview. Every action takes the
// first selected row in list order. UI thread only.

#include <cstddef>
#include <memory>
#include <optional>

#include <QWidget>

#include "reader/invoice_document.hpp"

class QModelIndex;
class QPushButton;
class QTreeView;

namespace kolvaro::app {

class AttachmentsModel;
class Dialogs;

class AttachmentsTab : public QWidget {
    Q_OBJECT

public:
    // `dialogs` must outlive the tab.
    AttachmentsTab(Dialogs& dialogs, QWidget* parent);

    // One row per embedded file of the document, nothing selected. Keeps the document, whose
    // bytes a save writes.
    void populate_attachments(std::shared_ptr<const reader::InvoiceDocument> document);
    // Removes every row and forgets the document.
    void clear_tree();
    // Both buttons off, until a row is selected again.
    void disable_buttons();

    void attachment_selection_changed();
    // Asks the window to preview the first selected file; it decides whether that is a PDF.
    void show_selected_attachment();
    void save_selected_attachment();

    // Position of the first selected row in the document's attachments.
    std::optional<std::size_t> first_selected_row() const;

    QTreeView* attachments_tree() const { return view_; }
    AttachmentsModel* model() const { return model_; }
    QPushButton* save_button() const { return save_button_; }
    QPushButton* preview_button() const { return preview_button_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void preview_requested(std::size_t attachment_index);
    void status_reported(const QString& text);

private:
    Dialogs& dialogs_;
    std::shared_ptr<const reader::InvoiceDocument> document_;
    AttachmentsModel* model_ = nullptr;
    QTreeView* view_ = nullptr;
    QPushButton* save_button_ = nullptr;
    QPushButton* preview_button_ = nullptr;
    bool left_double_click_ = false;  // the button of the double-click being handled
};

}  // namespace kolvaro::app
