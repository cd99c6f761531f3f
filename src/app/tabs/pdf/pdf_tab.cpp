#include "app/tabs/pdf/pdf_tab.hpp"

#include <cmath>
#include <cstdlib>
#include <utility>

#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "app/tabs/pdf/elided_combo_box.hpp"
#include "app/tabs/pdf/pdf_canvas.hpp"
#include "app/tabs/pdf/pdf_geometry.hpp"
#include "app/window/qt_text.hpp"
#include "pdf_preview/errors.hpp"

namespace kolvaro::app {
namespace {

const QString BUILT_PLACEHOLDER = QStringLiteral("PDF-Rechnung oder eingebettete PDF-Anlage auswählen");
const QString EMPTY_PLACEHOLDER = QStringLiteral("Für diese Datei ist keine PDF-Ansicht verfügbar.");
const QString NO_PDF = QStringLiteral("Keine PDF");

constexpr int TOOLBAR_MARGIN = 6;
constexpr int MIN_SOURCE_CHARACTERS = 12;
constexpr int BUTTON_PADDING = 14;  // beyond the button's characters, for its frame
// A page that comes back sooner than this shows no sign of waiting, so typical pages never flicker.
constexpr int BUSY_DELAY_MS = 200;
const QString BUSY_TEXT = QStringLiteral("Seite wird gezeichnet …");

// The page's pixels become the image's without a copy; the image frees them when its last copy
// goes. `device_pixel_ratio` gives it its logical size, so that it is drawn 1:1 on the screen.
QImage to_qimage(pdf_preview::PageImage&& page, qreal device_pixel_ratio) {
    auto pixels = std::make_unique<std::vector<std::uint8_t>>(std::move(page.pixels));
    QImage image(
        pixels->data(), page.width, page.height, static_cast<qsizetype>(page.stride),
        QImage::Format_ARGB32_Premultiplied, [](void* owned) { delete static_cast<std::vector<std::uint8_t>*>(owned); },
        pixels.get());
    if (!image.isNull()) {
        pixels.release();  // now the image's
    }
    image.setDevicePixelRatio(device_pixel_ratio);
    return image;
}

}  // namespace

PdfTab::PdfTab(QWidget* parent, PageSourceFactory page_sources)
    : QWidget(parent), page_sources_(std::move(page_sources)) {
    setObjectName(QStringLiteral("pdf_tab"));
    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    build_toolbar();

    notice_ = new QLabel(this);
    notice_->setObjectName(QStringLiteral("pdf_notice"));
    notice_->setWordWrap(false);
    notice_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    notice_->setStyleSheet(QStringLiteral(
        "QLabel#pdf_notice { background-color: #FFF7ED; color: #9A3412; font-family: \"Segoe UI Semibold\", "
        "\"Segoe UI\"; font-size: 9pt; font-weight: 600; padding: 5px 9px; }"));
    notice_->hide();
    layout->addWidget(notice_);

    canvas_ = new PdfCanvas(this);
    layout->addWidget(canvas_, 1);
    connect(canvas_, &PdfCanvas::resized, this, &PdfTab::schedule_pdf_render);
    canvas_->set_wheel_handler([this](QWheelEvent* event) { return pdf_mousewheel(event); });

    pdf_render_job_.setSingleShot(true);
    pdf_render_job_.setInterval(RENDER_DELAY_MS);
    connect(&pdf_render_job_, &QTimer::timeout, this, &PdfTab::render_pdf_page);
    busy_timer_.setSingleShot(true);
    busy_timer_.setInterval(BUSY_DELAY_MS);
    connect(&busy_timer_, &QTimer::timeout, this, [this] {
        if (rendering()) canvas_->set_busy_text(BUSY_TEXT);
    });
    relief_timer_.setSingleShot(true);
    connect(&relief_timer_, &QTimer::timeout, this, &PdfTab::check_relief);

    show_pdf_placeholder(BUILT_PLACEHOLDER);
}

// The worker may still be drawing; it delivers nothing once abandoned.
PdfTab::~PdfTab() {
    worker_.reset();
}

void PdfTab::build_toolbar() {
    auto* const bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("pdf_toolbar"));
    auto* const row = new QHBoxLayout(bar);
    row->setContentsMargins(TOOLBAR_MARGIN, TOOLBAR_MARGIN, TOOLBAR_MARGIN, TOOLBAR_MARGIN);
    row->setSpacing(0);
    static_cast<QVBoxLayout*>(layout())->addWidget(bar);

    const int char_width = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const auto add = [row](QWidget* widget, int left, int right, int stretch = 0) {
        row->addSpacing(left);
        row->addWidget(widget, stretch);
        row->addSpacing(right);
    };
    const auto button = [&](const QString& text, const char* name, int characters) {
        auto* const b = new QPushButton(text, bar);
        b->setObjectName(QString::fromUtf8(name));
        b->setEnabled(false);
        if (characters > 0) {
            b->setFixedWidth(characters * char_width + BUTTON_PADDING);
        }
        return b;
    };
    const auto centred_label = [&](const QString& text, const char* name, int characters) {
        auto* const label = new QLabel(text, bar);
        label->setObjectName(QString::fromUtf8(name));
        label->setAlignment(Qt::AlignCenter);
        // A floor, not a cap: "Seite 100 von 120" still fits.
        label->setMinimumWidth(characters * char_width);
        return label;
    };

    add(new QLabel(QStringLiteral("Dokument:"), bar), 0, 0);
    source_combo_ = new ElidedComboBox(bar);
    source_combo_->setObjectName(QStringLiteral("pdf_source_combo"));
    source_combo_->setEditable(false);
    source_combo_->setPlaceholderText(QStringLiteral("Keine PDF verfügbar"));
    // Wide when there is room, down to a short stub at the window's minimum width: the long
    // names are cut in the middle instead of pushing the paging controls over the box.
    source_combo_->setMinimumContentsLength(MIN_SOURCE_CHARACTERS);
    source_combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    source_combo_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    source_combo_->view()->setTextElideMode(Qt::ElideMiddle);
    source_combo_->setEnabled(false);
    add(source_combo_, 6, 14, 1);

    previous_button_ = button(QStringLiteral("◀"), "pdf_previous_button", 4);
    add(previous_button_, 2, 2);
    page_label_ = centred_label(NO_PDF, "pdf_page_label", 16);
    add(page_label_, 4, 4);
    next_button_ = button(QStringLiteral("▶"), "pdf_next_button", 4);
    add(next_button_, 2, 2);

    auto* const separator = new QFrame(bar);
    separator->setFrameShape(QFrame::VLine);
    separator->setFrameShadow(QFrame::Sunken);
    add(separator, 8, 8);

    zoom_out_button_ = button(QStringLiteral("−"), "pdf_zoom_out_button", 4);
    add(zoom_out_button_, 2, 2);
    zoom_label_ = centred_label(QStringLiteral("100 %"), "pdf_zoom_label", 8);
    add(zoom_label_, 0, 0);
    zoom_in_button_ = button(QStringLiteral("+"), "pdf_zoom_in_button", 4);
    add(zoom_in_button_, 2, 2);
    fit_button_ = button(QStringLiteral("Breite anpassen"), "pdf_fit_button", 0);
    add(fit_button_, 6, 0);

    // The symbols say nothing to a screen reader, nor does a bare symbol as a tooltip.
    const auto name = [](QPushButton* button, const QString& text) {
        button->setAccessibleName(text);
        button->setToolTip(text);
    };
    name(previous_button_, QStringLiteral("Vorherige Seite"));
    name(next_button_, QStringLiteral("Nächste Seite"));
    name(zoom_out_button_, QStringLiteral("Verkleinern"));
    name(zoom_in_button_, QStringLiteral("Vergrößern"));
    source_combo_->setAccessibleName(QStringLiteral("Dokument"));

    connect(source_combo_, &QComboBox::activated, this, &PdfTab::pdf_source_changed);
    connect(previous_button_, &QPushButton::clicked, this, [this] { change_pdf_page(-1); });
    connect(next_button_, &QPushButton::clicked, this, [this] { change_pdf_page(+1); });
    connect(zoom_out_button_, &QPushButton::clicked, this, [this] { change_pdf_zoom(ZOOM_OUT_FACTOR); });
    connect(zoom_in_button_, &QPushButton::clicked, this, [this] { change_pdf_zoom(ZOOM_IN_FACTOR); });
    connect(fit_button_, &QPushButton::clicked, this, &PdfTab::fit_pdf_width);
}

// --- states -------------------------------------------------------------------------------------

void PdfTab::show_pdf_placeholder(const QString& text) {
    canvas_->show_placeholder(text);
}

void PdfTab::set_pdf_notice(const QString& text) {
    notice_->setText(text);
    notice_->setVisible(!text.isEmpty());
}

QString PdfTab::pdf_notice() const {
    return notice_->text();
}

void PdfTab::close_pdf_renderer() {
    // The worker closes its renderer on its own thread when it is done; nothing it draws after
    // this reaches the canvas.
    worker_.reset();
    ++session_;
    opening_ = false;
    relieving_ = false;
    relief_timer_.stop();
    awaited_serial_ = 0;
    page_count_ = 0;
    set_busy(false);
    canvas_->drop_image();
}

void PdfTab::set_busy(bool busy) {
    if (busy) {
        if (!busy_timer_.isActive() && canvas_->busy_text().isEmpty()) busy_timer_.start();
        return;
    }
    busy_timer_.stop();
    canvas_->set_busy_text(QString());
}

void PdfTab::clear_pdf_preview() {
    pdf_render_job_.stop();
    close_pdf_renderer();
    pdf_sources_.clear();
    pdf_page_index_ = 0;
    pdf_zoom_ = 1.0;
    source_combo_->clear();
    source_combo_->setEnabled(false);
    page_label_->setText(NO_PDF);
    set_zoom_text();
    for (QPushButton* const b : {previous_button_, next_button_, zoom_out_button_, zoom_in_button_, fit_button_}) {
        b->setEnabled(false);
    }
    show_pdf_placeholder(EMPTY_PLACEHOLDER);
}

void PdfTab::populate_pdf_preview(const std::shared_ptr<const reader::InvoiceDocument>& document) {
    pdf_sources_ = pdf_preview::preview_sources(document);
    if (pdf_sources_.empty()) {
        clear_pdf_preview();
        return;
    }
    source_combo_->clear();
    for (const auto& source : pdf_sources_) {
        source_combo_->addItem(to_qstring(source.label));
    }
    source_combo_->setEnabled(true);
    source_combo_->setCurrentIndex(0);
    open_pdf_source(0);
    // The window reports the opened document, which a preview error of its first page must not
    // overwrite when it comes after; the canvas still shows it.
    quiet_first_answer_ = true;
}

void PdfTab::pdf_source_changed(int combo_index) {
    if (combo_index >= 0) {
        open_pdf_source(combo_index);
    }
}

void PdfTab::open_pdf_source(int source_index) {
    if (source_index < 0 || static_cast<std::size_t>(source_index) >= pdf_sources_.size()) {
        return;
    }
    close_pdf_renderer();
    pdf_page_index_ = 0;
    pdf_zoom_ = 1.0;
    quiet_first_answer_ = false;
    set_zoom_text();
    start_worker(source_index);
    opening_ = true;
    set_busy(true);
}

void PdfTab::start_worker(int source_index) {
    source_index_ = source_index;
    const std::uint64_t session = session_;
    // The sink runs on the worker's thread; the answer is handed to this tab's thread, and the
    // worker is abandoned (no more answers) before this tab goes.
    worker_ = std::make_unique<PageRenderWorker>(
        pdf_sources_[static_cast<std::size_t>(source_index)], page_sources_, [this, session](RenderEvent event) {
            QMetaObject::invokeMethod(
                this, [this, session, event = std::move(event)]() mutable { render_event(session, std::move(event)); },
                Qt::QueuedConnection);
        });
}

// The library cannot stop a drawing, so a page that takes seconds would hold every page turn
// and zoom step behind it. The newest request goes to a fresh worker instead; the old one draws
// on unseen and ends on its own. At most one drains at a time, so clicking on through a slow
// document never keeps more than two pages drawing.
bool PdfTab::relieve_worker() {
    if (draining_ && draining_->ended()) draining_.reset();
    if (draining_ || !worker_ || awaited_serial_ == 0) return false;
    worker_->abandon();
    draining_ = std::move(worker_);
    ++session_;  // what the old worker had posted already is dropped too
    start_worker(source_index_);
    relieving_ = true;
    return true;
}

void PdfTab::render_event(std::uint64_t session, RenderEvent event) {
    if (session != session_) return;  // of a source closed since
    if (event.kind == RenderEvent::PAGE) {
        page_drawn(std::move(event));
    } else {
        opened(std::move(event));
    }
}

void PdfTab::opened(RenderEvent event) {
    opening_ = false;
    if (std::exchange(relieving_, false) && event.kind == RenderEvent::OPENED) {
        return;  // the same source again: the request it was started for waits in it already
    }
    if (event.kind == RenderEvent::OPEN_FAILED) {
        worker_.reset();
        set_busy(false);
        if (event.failure) std::rethrow_exception(event.failure);
        const QString message = to_qstring(event.open_error);
        show_pdf_placeholder(message);
        page_label_->setText(QStringLiteral("PDF nicht verfügbar"));
        if (!std::exchange(quiet_first_answer_, false)) emit status_reported(message);
        return;
    }
    page_count_ = event.page_count;
    update_pdf_controls();
    render_pdf_page();
}

bool PdfTab::show_attachment(std::size_t attachment_index) {
    for (std::size_t position = 0; position < pdf_sources_.size(); ++position) {
        if (pdf_sources_[position].attachment_index == attachment_index) {
            source_combo_->setCurrentIndex(static_cast<int>(position));
            open_pdf_source(static_cast<int>(position));
            return true;
        }
    }
    return false;
}

bool PdfTab::show_xml_attachment(std::size_t xml_attachment_index) {
    for (std::size_t position = 0; position < pdf_sources_.size(); ++position) {
        if (pdf_sources_[position].xml_attachment_index == xml_attachment_index) {
            source_combo_->setCurrentIndex(static_cast<int>(position));
            open_pdf_source(static_cast<int>(position));
            return true;
        }
    }
    return false;
}

void PdfTab::update_pdf_controls() {
    if (!has_renderer()) {
        return;
    }
    const int count = page_count_;
    page_label_->setText(to_qstring(kolvaro::app::page_label(pdf_page_index_, count)));
    previous_button_->setEnabled(pdf_page_index_ > 0);
    next_button_->setEnabled(pdf_page_index_ + 1 < count);
    // Not disabled at the zoom limits: pressing there only renders again.
    zoom_out_button_->setEnabled(true);
    zoom_in_button_->setEnabled(true);
    fit_button_->setEnabled(true);
}

void PdfTab::set_zoom_text() {
    zoom_label_->setText(to_qstring(kolvaro::app::zoom_label(pdf_zoom_)));
}

// --- rendering ----------------------------------------------------------------------------------

void PdfTab::schedule_pdf_render() {
    if (!has_renderer()) {
        return;
    }
    pdf_render_job_.start();  // restarting cancels the pending one
}

void PdfTab::render_pdf_page() {
    if (!has_renderer()) {
        return;
    }
    RenderRequest request;
    request.serial = ++last_serial_;
    request.page_index = pdf_page_index_;
    request.canvas_width = canvas_->canvas_width();
    request.zoom = pdf_zoom_;
    // On a high-density screen the page is drawn with as many pixels as the screen has, and the
    // image says so; its logical size is the one the fitting rules compute.
    request.device_pixel_ratio = canvas_->devicePixelRatioF();
    awaited_serial_ = request.serial;
    awaited_request_ = request;
    worker_->request(request);
    check_relief();
    set_busy(true);
}

// Called for every request and then by the relief timer while the awaited page waits behind an
// older one still drawing.
void PdfTab::check_relief() {
    relief_timer_.stop();
    if (awaited_serial_ == 0 || !worker_ || relieving_) return;
    const std::uint64_t drawing = worker_->drawing_serial();
    if (drawing == 0 || drawing == awaited_serial_) return;  // idle, or drawing the awaited page
    const auto waited = worker_->drawing_for();
    if (waited > relief_after_ && relieve_worker()) {
        worker_->request(awaited_request_);
        return;
    }
    // Not yet, or another worker still drains: look again later.
    const auto later = waited > relief_after_ ? std::chrono::milliseconds(250) : relief_after_ - waited;
    relief_timer_.start(static_cast<int>(later.count()) + 1);
}

void PdfTab::page_drawn(RenderEvent event) {
    if (event.serial != awaited_serial_) return;  // overtaken by a newer request
    awaited_serial_ = 0;
    set_busy(false);
    const bool quiet = std::exchange(quiet_first_answer_, false);
    // A page that cannot be loaded goes to the window's handler for failed callbacks; the canvas
    // keeps what it showed.
    if (event.failure) std::rethrow_exception(event.failure);
    if (!event.image) {
        const QString message = to_qstring(event.preview_error);
        show_pdf_placeholder(message);
        // The failed page is the current one: the label names it and paging goes on from it.
        update_pdf_controls();
        if (!quiet) emit status_reported(message);
        return;
    }
    const qreal ratio = awaited_request_.device_pixel_ratio;
    QImage image = to_qimage(std::move(*event.image), ratio);
    const int logical_width = static_cast<int>(std::lround(image.width() / ratio));
    const int logical_height = static_cast<int>(std::lround(image.height() / ratio));
    const CanvasPlacement placement = place_image(awaited_request_.canvas_width, logical_width, logical_height);
    canvas_->show_image(std::move(image), QPoint(placement.x, placement.y),
                        QSize(placement.scroll_width, placement.scroll_height));
    update_pdf_controls();
    emit page_rendered();
}

// --- commands -----------------------------------------------------------------------------------

void PdfTab::change_pdf_page(int delta) {
    if (!has_renderer()) {
        return;
    }
    const int index = step_page(pdf_page_index_, delta, page_count_);
    if (index == pdf_page_index_) {
        return;
    }
    pdf_page_index_ = index;
    // The label and the buttons follow at once, so that clicks while a page draws count from
    // the page asked for.
    update_pdf_controls();
    render_pdf_page();
}

void PdfTab::change_pdf_zoom(double factor) {
    if (!has_renderer()) {
        return;
    }
    pdf_zoom_ = step_zoom(pdf_zoom_, factor);
    set_zoom_text();
    render_pdf_page();
}

void PdfTab::fit_pdf_width() {
    if (!has_renderer()) {
        return;
    }
    pdf_zoom_ = 1.0;
    set_zoom_text();
    render_pdf_page();
}

bool PdfTab::pdf_mousewheel(QWheelEvent* event) {
    if (!has_renderer()) {
        return false;
    }
    const QPoint angle = event->angleDelta();
    const int delta = angle.y();
    if (event->modifiers() & Qt::ControlModifier) {
        change_pdf_zoom(delta > 0 ? ZOOM_IN_FACTOR : ZOOM_OUT_FACTOR);
    } else if (std::abs(angle.x()) > std::abs(angle.y())) {
        // A tilted wheel or a sideways swipe on a touchpad.
        canvas_->scroll_one_unit_sideways(angle.x() > 0);
    } else {
        canvas_->scroll_one_unit(delta > 0);
    }
    return true;
}

}  // namespace kolvaro::app
