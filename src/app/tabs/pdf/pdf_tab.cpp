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

// The page's pixels become the image's without a copy; the image frees them when its last copy
// goes. `device_pixel_ratio` gives it its logical size, so that it is drawn 1:1 on the screen.
QImage to_qimage(pdf_preview::PageImage&& page, qreal device_pixel_ratio) {
    auto pixels = std::make_unique<std::vector<std::uint8_t>>(std::move(page.pixels));
    QImage image(
        pixels->data(), page.width, page.height, static_cast<qsizetype>(page.stride),
        QImage::Format_ARGB32_Premultiplied,
        [](void* owned) { delete static_cast<std::vector<std::uint8_t>*>(owned); }, pixels.get());
    if (!image.isNull()) {
        pixels.release();  // now the image's
    }
    image.setDevicePixelRatio(device_pixel_ratio);
    return image;
}

}  // namespace

PdfTab::PdfTab(QWidget* parent) : QWidget(parent) {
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

    show_pdf_placeholder(BUILT_PLACEHOLDER);
}

PdfTab::~PdfTab() = default;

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

    connect(source_combo_, &QComboBox::activated, this, &PdfTab::pdf_source_changed);
    connect(previous_button_, &QPushButton::clicked, this, [this] { change_pdf_page(-1); });
    connect(next_button_, &QPushButton::clicked, this, [this] { change_pdf_page(+1); });
    connect(zoom_out_button_, &QPushButton::clicked, this, [this] { change_pdf_zoom(ZOOM_OUT_FACTOR); });
    connect(zoom_in_button_, &QPushButton::clicked, this, [this] { change_pdf_zoom(ZOOM_IN_FACTOR); });
    connect(fit_button_, &QPushButton::clicked, this, &PdfTab::fit_pdf_width);
}

// --- states -------------------------------------------------------------------------------------

void PdfTab::show_pdf_placeholder(const QString& text) { canvas_->show_placeholder(text); }

void PdfTab::set_pdf_notice(const QString& text) {
    notice_->setText(text);
    notice_->setVisible(!text.isEmpty());
}

QString PdfTab::pdf_notice() const { return notice_->text(); }

void PdfTab::close_pdf_renderer() {
    if (pdf_renderer_) {
        pdf_renderer_->close();  // noexcept: a failing close is already swallowed
        pdf_renderer_.reset();
    }
    canvas_->drop_image();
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
    set_zoom_text();
    try {
        pdf_renderer_.emplace(pdf_sources_[static_cast<std::size_t>(source_index)]);
    } catch (const pdf_preview::PdfPreviewError& error) {
        const QString message = to_qstring(error.what());
        show_pdf_placeholder(message);
        page_label_->setText(QStringLiteral("PDF nicht verfügbar"));
        emit status_reported(message);
        return;
    }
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
    if (!pdf_renderer_) {
        return;
    }
    const int count = pdf_renderer_->page_count();
    page_label_->setText(to_qstring(kolvaro::app::page_label(pdf_page_index_, count)));
    previous_button_->setEnabled(pdf_page_index_ > 0);
    next_button_->setEnabled(pdf_page_index_ + 1 < count);
    // Not disabled at the zoom limits: pressing there only renders again.
    zoom_out_button_->setEnabled(true);
    zoom_in_button_->setEnabled(true);
    fit_button_->setEnabled(true);
}

void PdfTab::set_zoom_text() { zoom_label_->setText(to_qstring(kolvaro::app::zoom_label(pdf_zoom_))); }

// --- rendering ----------------------------------------------------------------------------------

void PdfTab::schedule_pdf_render() {
    if (!pdf_renderer_) {
        return;
    }
    pdf_render_job_.start();  // restarting cancels the pending one
}

void PdfTab::render_pdf_page() {
    if (!pdf_renderer_) {
        return;
    }
    try {
        // A page that cannot be loaded throws the library's own error, which goes to the
        // window's handler for failed callbacks; the canvas keeps what it showed.
        const pdf_preview::PageSize page = pdf_renderer_->page_size(pdf_page_index_);
        const int canvas_width = canvas_->canvas_width();
        const double scale = render_scale(canvas_width, page.width, pdf_zoom_);
        // On a high-density screen the page is drawn with as many pixels as the screen has,
        // and the image says so; its logical size is the one the rules above compute.
        const qreal ratio = canvas_->devicePixelRatioF();
        QImage image = to_qimage(pdf_renderer_->render_page(pdf_page_index_, scale * ratio), ratio);
        const int logical_width = static_cast<int>(std::lround(image.width() / ratio));
        const int logical_height = static_cast<int>(std::lround(image.height() / ratio));
        const CanvasPlacement placement = place_image(canvas_width, logical_width, logical_height);
        canvas_->show_image(std::move(image), QPoint(placement.x, placement.y),
                            QSize(placement.scroll_width, placement.scroll_height));
    } catch (const pdf_preview::PdfPreviewError& error) {
        const QString message = to_qstring(error.what());
        show_pdf_placeholder(message);
        // The failed page is the current one: the label names it and paging goes on from it.
        update_pdf_controls();
        emit status_reported(message);
        return;
    }
    update_pdf_controls();
    emit page_rendered();
}

// --- commands -----------------------------------------------------------------------------------

void PdfTab::change_pdf_page(int delta) {
    if (!pdf_renderer_) {
        return;
    }
    const int index = step_page(pdf_page_index_, delta, pdf_renderer_->page_count());
    if (index == pdf_page_index_) {
        return;
    }
    pdf_page_index_ = index;
    render_pdf_page();
}

void PdfTab::change_pdf_zoom(double factor) {
    if (!pdf_renderer_) {
        return;
    }
    pdf_zoom_ = step_zoom(pdf_zoom_, factor);
    set_zoom_text();
    render_pdf_page();
}

void PdfTab::fit_pdf_width() {
    if (!pdf_renderer_) {
        return;
    }
    pdf_zoom_ = 1.0;
    set_zoom_text();
    render_pdf_page();
}

bool PdfTab::pdf_mousewheel(QWheelEvent* event) {
    if (!pdf_renderer_) {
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
