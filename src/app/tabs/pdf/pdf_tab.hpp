#pragma once
// The tab "PDF-Ansicht": one page at a time of the opened PDF or of a PDF embedded in it, with a
// source choice, paging, zoom relative to the fitted width and a notice strip. Pages are drawn by
// a worker of the open source (PageRenderWorker), which alone holds the renderer; the tab asks for
// pages and shows the newest answer. The tab itself lives on the UI thread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QTimer>
#include <QWidget>

#include "app/tabs/pdf/page_render_worker.hpp"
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
    explicit PdfTab(QWidget* parent, PageSourceFactory page_sources = poppler_page_sources());
    ~PdfTab() override;

    // Fills the tab for a document: its preview sources in the combo box, the first one opened
    // at page 1, fitted to the width. Without sources the tab is cleared.
    void populate_pdf_preview(const std::shared_ptr<const reader::InvoiceDocument>& document);
    // Back to the empty state: no sources, no renderer, controls disabled.
    void clear_pdf_preview();
    // Closes and forgets the renderer (its worker finishes on its own) and drops the page image;
    // the canvas is left to whatever comes next.
    void close_pdf_renderer();
    // An empty text hides the notice strip.
    void set_pdf_notice(const QString& text);
    QString pdf_notice() const;
    void show_pdf_placeholder(const QString& text);

    // Opens one source at page 1 with zoom 1.0 on a new worker; an index out of range does
    // nothing. A source that cannot be opened shows its error in the canvas and reports it.
    void open_pdf_source(int source_index);
    // The first source of the embedded file at `attachment_index`, selected and opened. False,
    // and nothing changed, when that file is no preview source.
    bool show_attachment(std::size_t attachment_index);
    // The same for the attachment at this position inside the invoice XML.
    bool show_xml_attachment(std::size_t xml_attachment_index);

    void change_pdf_page(int delta);
    void change_pdf_zoom(double factor);
    void fit_pdf_width();
    // Asks for the shown page now; a pending delayed render stays pending. The page comes when the
    // worker has drawn it; an answer to an older request is dropped.
    void render_pdf_page();
    // Renders 180 ms after the last call.
    void schedule_pdf_render();
    // A request kept waiting this long by the drawing of an older one goes to a fresh worker of
    // the same source, and the old one finishes unseen; only one such at a time. Default 500 ms.
    void set_relief_after(std::chrono::milliseconds after) { relief_after_ = after; }
    // Ctrl zooms, otherwise one scroll step. False (event not consumed) without a renderer.
    bool pdf_mousewheel(QWheelEvent* event);

    const std::vector<pdf_preview::PdfPreviewSource>& pdf_sources() const { return pdf_sources_; }
    // A source is open: its page count is known.
    bool has_renderer() const { return page_count_ > 0; }
    // A source is being opened or a page drawn that has not come back yet.
    bool rendering() const { return opening_ || awaited_serial_ != 0; }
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
    void render_event(std::uint64_t session, RenderEvent event);
    void opened(RenderEvent event);
    void page_drawn(RenderEvent event);
    void set_busy(bool busy);
    void start_worker(int source_index);
    bool relieve_worker();
    void check_relief();

    PageSourceFactory page_sources_;
    std::vector<pdf_preview::PdfPreviewSource> pdf_sources_;
    std::unique_ptr<PageRenderWorker> worker_;
    std::unique_ptr<PageRenderWorker> draining_;  // abandoned while it draws a page nobody waits for
    std::chrono::milliseconds relief_after_{500};
    QTimer relief_timer_;
    int source_index_ = -1;   // the open one
    bool relieving_ = false;  // worker_ was started for a request already sent to it
    // Answers of an earlier source, or to an earlier request, are dropped by these.
    std::uint64_t session_ = 0;
    std::uint64_t last_serial_ = 0;
    std::uint64_t awaited_serial_ = 0;
    RenderRequest awaited_request_;
    bool opening_ = false;
    bool quiet_first_answer_ = false;
    int page_count_ = 0;
    QTimer busy_timer_;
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
