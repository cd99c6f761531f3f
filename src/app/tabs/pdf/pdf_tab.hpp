#pragma once
// The tab "PDF-Ansicht": one page at a time of the opened PDF or of a PDF embedded in it, with a
// source choice, paging, zoom relative to the fitted width and a notice strip. The tab owns the
// one open PdfRenderer of the window. UI thread only.

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include <QTimer>
#include <QWidget>

#include "pdf_preview/pdf_renderer.hpp"
#include "pdf_preview/preview_sources.hpp"
#include "reader/invoice_document.hpp"

class QComboBox;
class QLabel;
class QPushButton;
class QWheelEvent;

namespace kolvaro::app {

class PdfCanvas;

class PdfTab : public QWidget {
    Q_OBJECT

public:
    explicit PdfTab(QWidget* parent);
    ~PdfTab() override;

    // Fills the tab for a document: its preview sources in the combo box, the first one opened
    // at page 1, fitted to the width. Without sources the tab is cleared.
    void populate_pdf_preview(const std::shared_ptr<const reader::InvoiceDocument>& document);
    // Back to the empty state: no sources, no renderer, controls disabled.
    void clear_pdf_preview();
    // Closes and forgets the renderer and drops the page image; the canvas is left to whatever
    // comes next.
    void close_pdf_renderer();
    // An empty text hides the notice strip.
    void set_pdf_notice(const QString& text);
    QString pdf_notice() const;
    void show_pdf_placeholder(const QString& text);

    // Opens one source at page 1 with zoom 1.0; an index out of range does nothing. A source that
    // cannot be opened shows its error in the canvas and reports it.
    void open_pdf_source(int source_index);
    // The first source of the embedded file at `attachment_index`, selected and opened. False,
    // and nothing changed, when that file is no preview source.
    bool show_attachment(std::size_t attachment_index);
    // The same for the attachment at this position inside the invoice XML.
    bool show_xml_attachment(std::size_t xml_attachment_index);

    void change_pdf_page(int delta);
    void change_pdf_zoom(double factor);
    void fit_pdf_width();
    // Renders the shown page now; a pending delayed render stays pending.
    void render_pdf_page();
    // Renders 180 ms after the last call.
    void schedule_pdf_render();
    // Ctrl zooms, otherwise one scroll step. False (event not consumed) without a renderer.
    bool pdf_mousewheel(QWheelEvent* event);

    const std::vector<pdf_preview::PdfPreviewSource>& pdf_sources() const { return pdf_sources_; }
    bool has_renderer() const { return pdf_renderer_.has_value(); }
    int pdf_page_index() const { return pdf_page_index_; }
    double pdf_zoom() const { return pdf_zoom_; }
    bool render_pending() const { return pdf_render_job_.isActive(); }

    QComboBox* source_combo() const { return source_combo_; }
    QPushButton* previous_button() const { return previous_button_; }
    QPushButton* next_button() const { return next_button_; }
    QPushButton* zoom_out_button() const { return zoom_out_button_; }
    QPushButton* zoom_in_button() const { return zoom_in_button_; }
    QPushButton* fit_button() const { return fit_button_; }
    QLabel* page_label() const { return page_label_; }
    QLabel* zoom_label() const { return zoom_label_; }
    QLabel* notice_label() const { return notice_; }
    PdfCanvas* canvas() const { return canvas_; }

signals:
    // A preview error for the status line.
    void status_reported(const QString& text);
    // A page is on the canvas: after every successful render.
    void page_rendered();

private:
    void build_toolbar();
    void pdf_source_changed(int combo_index);
    void update_pdf_controls();
    void set_zoom_text();

    std::vector<pdf_preview::PdfPreviewSource> pdf_sources_;
    std::optional<pdf_preview::PdfRenderer> pdf_renderer_;
    int pdf_page_index_ = 0;
    double pdf_zoom_ = 1.0;
    QTimer pdf_render_job_;

    QComboBox* source_combo_ = nullptr;
    QPushButton* previous_button_ = nullptr;
    QLabel* page_label_ = nullptr;
    QPushButton* next_button_ = nullptr;
    QPushButton* zoom_out_button_ = nullptr;
    QLabel* zoom_label_ = nullptr;
    QPushButton* zoom_in_button_ = nullptr;
    QPushButton* fit_button_ = nullptr;
    QLabel* notice_ = nullptr;
    PdfCanvas* canvas_ = nullptr;
};

}  // namespace kolvaro::app
