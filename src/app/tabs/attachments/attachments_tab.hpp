#pragma once
// The tab "PDF-Anlagen": every file embedded in the opened PDF with size and kind, then the files
// inside the invoice XML and the external documents it names; the selected file can be saved
// unchanged, a PDF shown in the preview, and a picture (PNG, JPEG, TIFF, GIF, BMP) embedded in the
// PDF or inside the XML is shown below the list.
// Every action takes the first selected row in list order. UI thread only.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include <QWidget>

#include "reader/invoice_document.hpp"

#include <QImage>

class QLabel;
class QModelIndex;
class QPushButton;
class QScrollArea;
class QSplitter;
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
    QPushButton* copy_link_button() const { return copy_link_button_; }
    // The picture of the selected attachment inside the XML; hidden for every other row.
    QScrollArea* image_area() const { return image_area_; }
    const QImage& shown_image() const { return image_; }
    // Why the selected picture is not shown (too large, undecodable); empty otherwise.
    const QString& image_problem() const { return image_problem_; }
    // Puts the selected link's address on the clipboard; it is never opened or fetched.
    void copy_selected_link();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

signals:
    void preview_requested(std::size_t attachment_index);
    // The same for the attachment at this position in the document's xml_attachments.files.
    void xml_preview_requested(std::size_t xml_attachment_index);
    void status_reported(const QString& text);

private:
    void show_image_of(std::optional<std::size_t> row);
    void fit_image();
    using PieceSink = std::function<void(std::string_view)>;
    // Hands the content to the sink, in one piece or in many; may throw InvoiceReadError.
    using ContentReader = std::function<void(const PieceSink&)>;
    void write_file(const QString& title, const QString& proposed_name, const ContentReader& read);

    Dialogs& dialogs_;
    std::shared_ptr<const reader::InvoiceDocument> document_;
    AttachmentsModel* model_ = nullptr;
    QTreeView* view_ = nullptr;
    QPushButton* save_button_ = nullptr;
    QPushButton* preview_button_ = nullptr;
    QPushButton* copy_link_button_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QLabel* heading_ = nullptr;
    QScrollArea* image_area_ = nullptr;
    QLabel* image_label_ = nullptr;
    QImage image_;
    QString image_problem_;
    bool left_double_click_ = false;  // the button of the double-click being handled
};

}  // namespace kolvaro::app
