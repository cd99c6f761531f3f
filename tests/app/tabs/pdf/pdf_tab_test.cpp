// The tabs "PDF-Ansicht" and "PDF-Anlagen" driven offscreen through the real window, with PDFs
// made here with qpdf and scripted dialogs.
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QDir>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QWheelEvent>

#include "app/tabs/attachments/attachment_texts.hpp"
#include "app/tabs/attachments/attachments_model.hpp"
#include "app/tabs/attachments/attachments_tab.hpp"
#include "app/tabs/pdf/elided_combo_box.hpp"
#include "app/tabs/pdf/pdf_canvas.hpp"
#include "app/tabs/pdf/pdf_geometry.hpp"
#include "app/tabs/pdf/pdf_tab.hpp"
#include "app/window/invoice_viewer.hpp"
#include "app/window/kolvaro_application.hpp"
#include "pdf_preview/pdf_renderer.hpp"
#include "pdf_tab_fixtures.hpp"
#include "reader/invoice_document.hpp"
#include "test_support.hpp"

using namespace kolvaro::app;
using namespace kolvaro::app::testing;
namespace fs = std::filesystem;

namespace {

// A picture in the given format, written by Qt.
std::string picture_bytes(const char* format, QSize size = QSize(40, 30)) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0x1F, 0x4E, 0x78));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

std::uint32_t crc32_of(const char* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= static_cast<unsigned char>(data[i]);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG whose header, checksum and all, claims 100,000 × 100,000 pixels: decoding it would need
// 40 GB.
std::string hostile_png() {
    std::string png = picture_bytes("PNG");
    const auto put = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) png[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
    };
    put(16, 100'000);  // IHDR width, after the signature (8), the length (4) and the type (4)
    put(20, 100'000);
    put(29, crc32_of(png.data() + 12, 17));  // over the type and the 13 bytes of data
    return png;
}

const QString PDF_TAB = QStringLiteral("PDF-Ansicht");
const QString ATTACHMENTS_TAB = QStringLiteral("PDF-Anlagen");
const QString EMPTY_PLACEHOLDER = QStringLiteral("Für diese Datei ist keine PDF-Ansicht verfügbar.");
const QString NO_XML_NOTICE = QStringLiteral(
    "Hinweis: Diese PDF enthält keine eingebettete Rechnungs-XML. Angezeigt wird die normale PDF-Datei.");

const std::string RED_BOX = "1 0 0 rg 10 10 100 100 re f";

// The embedded PDF: two pages of different sizes.
std::string two_page_pdf() {
    return make_pdf({Page{}, Page{300, 300, RED_BOX}});
}

struct Harness : ScriptedViewer {
    PdfTab* pdf() const { return viewer->pdf_tab(); }
    AttachmentsTab* attachments() const { return viewer->attachments_tab(); }
    QString current_tab() const { return viewer->notebook()->tabText(viewer->notebook()->currentIndex()); }
    void show_tab(const QString& title) const {
        for (int i = 0; i < viewer->notebook()->count(); ++i) {
            if (viewer->notebook()->tabText(i) == title) viewer->notebook()->setCurrentIndex(i);
        }
    }
};

Harness make_viewer(std::function<kolvaro::reader::InvoiceDocument(const fs::path&)> loader = {}) {
    ViewerOptions options;
    options.load_invoice = std::move(loader);
    return {make_scripted_viewer(std::move(options))};
}

// Shown and laid out, with no render pending, so that the canvas keeps its width.
Harness shown_viewer(std::function<kolvaro::reader::InvoiceDocument(const fs::path&)> loader = {}) {
    Harness h = make_viewer(std::move(loader));
    h.viewer->resize(1280, 820);
    h.viewer->show();
    if (!QTest::qWaitForWindowExposed(h.viewer.get())) qFatal("window not exposed");
    return h;
}

// Until the PDF tab has no page on its way: the worker draws on a thread of its own.
void settle(const Harness& h) {
    QVERIFY(QTest::qWaitFor([&h] { return !h.pdf()->rendering(); }, 30000));
}

QStringList combo_entries(const QComboBox* combo) {
    QStringList entries;
    for (int i = 0; i < combo->count(); ++i) entries << combo->itemText(i);
    return entries;
}

// What the user does: pick an entry of the source box.
void pick_source(PdfTab* tab, int index) {
    tab->source_combo()->setCurrentIndex(index);
    emit tab->source_combo()->activated(index);
}

// The shown image is the page at the exact size the rules give, drawn 1:1 at their place, from
// the top-left corner.
void expect_page_shown(const PdfTab* tab, double page_width, double page_height, double zoom) {
    const PdfCanvas* canvas = tab->canvas();
    const int width = canvas->canvas_width();
    const double ratio = canvas->devicePixelRatioF();
    const double scale = render_scale(width, page_width, zoom);
    const QImage& image = canvas->image();
    QVERIFY(!image.isNull());
    QCOMPARE(image.width(), kolvaro::pdf_preview::pixel_extent(page_width, scale * ratio));
    QCOMPARE(image.height(), kolvaro::pdf_preview::pixel_extent(page_height, scale * ratio));
    QCOMPARE(image.devicePixelRatio(), ratio);
    const int logical_width = static_cast<int>(std::lround(image.width() / ratio));
    const int logical_height = static_cast<int>(std::lround(image.height() / ratio));
    const CanvasPlacement placement = place_image(width, logical_width, logical_height);
    QCOMPARE(canvas->image_position(), QPoint(placement.x, PAGE_MARGIN));
    QCOMPARE(canvas->scroll_region(), QSize(placement.scroll_width, placement.scroll_height));
    QCOMPARE(canvas->scroll_offset(), QPoint(0, 0));
    QVERIFY(canvas->placeholder_text().isEmpty());
}

// Share of pixels that are not white, on a grid over the image.
double inked_share(const QImage& image) {
    int inked = 0;
    int total = 0;
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3) {
            ++total;
            if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) ++inked;
        }
    }
    return total == 0 ? 0.0 : static_cast<double>(inked) / total;
}

// The colour at a point given in PDF points from the page's lower left corner.
QRgb colour_at(const QImage& image, double page_height, double x, double y) {
    const double per_point = image.height() / page_height;
    return image.pixel(static_cast<int>(x * per_point), static_cast<int>((page_height - y) * per_point)) & 0xFFFFFF;
}

void send_wheel(PdfCanvas* canvas, int delta, Qt::KeyboardModifiers modifiers, int sideways = 0) {
    const QPointF at(50, 50);
    QWheelEvent event(at, canvas->viewport()->mapToGlobal(at), QPoint(), QPoint(sideways, delta), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(canvas->viewport(), &event);
}

QString cell(const AttachmentsTab* tab, int row, int column) {
    return tab->model()->index(row, column).data().toString();
}

void select_rows(const AttachmentsTab* tab, std::initializer_list<int> rows) {
    QItemSelectionModel* selection = tab->attachments_tree()->selectionModel();
    selection->clearSelection();
    for (const int row : rows) {
        selection->select(tab->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// Pages of one colour each that draw only when the test lets them: a render that takes as long as
// the test wants, without a sleep.
struct SlowPages {
    std::mutex mutex;
    std::condition_variable changed;
    int released = 0;          // renders allowed to finish
    std::vector<int> started;  // pages whose drawing began, in order
    int finished = 0;

    static QRgb colour(int page) { return qRgb(10 * page, 0, 200); }

    void release() {
        const std::lock_guard lock(mutex);
        ++released;
        changed.notify_all();
    }
    std::vector<int> started_pages() {
        const std::lock_guard lock(mutex);
        return started;
    }
    int finished_count() {
        const std::lock_guard lock(mutex);
        return finished;
    }
};

class SlowPageSource : public PageSource {
public:
    explicit SlowPageSource(std::shared_ptr<SlowPages> pages) : pages_(std::move(pages)) {}
    int page_count() const override { return 5; }
    kolvaro::pdf_preview::PageSize page_size(int) const override { return {400, 600}; }
    kolvaro::pdf_preview::PageImage render_page(int page_index, double scale) const override {
        std::unique_lock lock(pages_->mutex);
        const int ticket = static_cast<int>(pages_->started.size());
        pages_->started.push_back(page_index);
        pages_->changed.wait(lock, [&] { return pages_->released > ticket; });
        ++pages_->finished;
        kolvaro::pdf_preview::PageImage image;
        image.width = static_cast<int>(kolvaro::pdf_preview::pixel_extent(400, scale));
        image.height = static_cast<int>(kolvaro::pdf_preview::pixel_extent(600, scale));
        image.stride = static_cast<std::size_t>(image.width) * 4;
        image.pixels.resize(image.stride * static_cast<std::size_t>(image.height));
        const std::uint32_t argb = 0xFF000000u | SlowPages::colour(page_index);
        for (std::size_t at = 0; at < image.pixels.size(); at += 4) std::memcpy(&image.pixels[at], &argb, 4);
        return image;
    }

private:
    std::shared_ptr<SlowPages> pages_;
};

}  // namespace

class PdfTabTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    fs::path file(const QString& name, const std::string& bytes) {
        return write_file(fs::path(dir_.filePath(name).toStdU16String()), bytes);
    }

    // A ZUGFeRD-like invoice PDF: one page, the XML, the two-page PDF under a name in capitals
    // with a folder part, a picture, a file without suffix.
    fs::path invoice_with_attachments() {
        return file(QStringLiteral("rechnung.pdf"), make_pdf({Page{}}, {{"factur-x.xml", small_cii()},
                                                                        {"Ordner\\Aufmass.PDF", two_page_pdf()},
                                                                        {"foto.png", std::string(1280, 'p')},
                                                                        {"LIESMICH", "text"},
                                                                        {"falsch.pdf", small_cii()}}));
    }

private slots:
    void tab_as_built_waits_for_a_document() {
        PdfTab tab(nullptr);
        QCOMPARE(tab.canvas()->placeholder_text(),
                 QStringLiteral("PDF-Rechnung oder eingebettete PDF-Anlage auswählen"));
        QVERIFY(!tab.source_combo()->isEnabled());
        QCOMPARE(tab.source_combo()->count(), 0);
        QCOMPARE(tab.source_combo()->placeholderText(), QStringLiteral("Keine PDF verfügbar"));
        QCOMPARE(tab.page_label()->text(), QStringLiteral("Keine PDF"));
        QCOMPARE(tab.zoom_label()->text(), QStringLiteral("100 %"));
        for (QPushButton* b : {tab.previous_button(), tab.next_button(), tab.zoom_out_button(), tab.zoom_in_button(),
                               tab.fit_button()}) {
            QVERIFY2(!b->isEnabled(), qPrintable(b->text()));
        }
        QCOMPARE(tab.previous_button()->text(), QStringLiteral("◀"));
        QCOMPARE(tab.next_button()->text(), QStringLiteral("▶"));
        QCOMPARE(tab.zoom_out_button()->text(), QStringLiteral("−"));
        QCOMPARE(tab.zoom_in_button()->text(), QStringLiteral("+"));
        QCOMPARE(tab.fit_button()->text(), QStringLiteral("Breite anpassen"));
        QVERIFY(tab.notice_label()->isHidden());
    }

    void new_window_shows_the_cleared_state() {
        const Harness h = make_viewer();
        QCOMPARE(h.current_tab(), PDF_TAB);
        QCOMPARE(h.pdf()->canvas()->placeholder_text(), EMPTY_PLACEHOLDER);
        QVERIFY(!h.pdf()->has_renderer());
        QCOMPARE(h.attachments()->model()->rowCount(), 0);
        QVERIFY(!h.attachments()->save_button()->isEnabled());
        QVERIFY(!h.attachments()->preview_button()->isEnabled());
        QCOMPARE(h.attachments()->save_button()->text(), QStringLiteral("Ausgewählte Anlage speichern …"));
        QCOMPARE(h.attachments()->preview_button()->text(), QStringLiteral("Ausgewählte PDF anzeigen"));
    }

    void invoice_pdf_and_its_embedded_pdf_are_sources() {
        Harness h = shown_viewer();
        load_and_wait(*h.viewer, invoice_with_attachments());
        settle(h);
        PdfTab* tab = h.pdf();
        QCOMPARE(combo_entries(tab->source_combo()),
                 QStringList({QStringLiteral("Rechnung: rechnung.pdf"), QStringLiteral("Anlage: Aufmass.PDF")}));
        QVERIFY(tab->source_combo()->isEnabled());
        QVERIFY(!tab->source_combo()->isEditable());
        QCOMPARE(tab->source_combo()->currentIndex(), 0);
        QCOMPARE(tab->pdf_sources()[1].attachment_index, std::optional<std::size_t>(1));
        QCOMPARE(tab->page_label()->text(), QStringLiteral("Seite 1 von 1"));
        QVERIFY(!tab->previous_button()->isEnabled());
        QVERIFY(!tab->next_button()->isEnabled());
        QVERIFY(tab->zoom_in_button()->isEnabled() && tab->zoom_out_button()->isEnabled() &&
                tab->fit_button()->isEnabled());
        QCOMPARE(h.current_tab(), PDF_TAB);
        QVERIFY(h.viewer->status_text().startsWith(QStringLiteral("Geöffnet: ")));
        // The second run of this test scales the screen by 2: the page then has twice the pixels.
        QCOMPARE(tab->canvas()->devicePixelRatioF(), qEnvironmentVariableIntValue("QT_SCALE_FACTOR") == 2 ? 2.0 : 1.0);
        expect_page_shown(tab, 400, 600, 1.0);
        const QImage& image = tab->canvas()->image();
        QCOMPARE(colour_at(image, 600, 50, 40), QRgb(0x0000FF));
        QCOMPARE(colour_at(image, 600, 300, 500), QRgb(0xFFFFFF));
    }

    void picking_the_embedded_pdf_opens_it_at_page_one() {
        Harness h = shown_viewer();
        load_and_wait(*h.viewer, invoice_with_attachments());
        settle(h);
        PdfTab* tab = h.pdf();
        tab->change_pdf_zoom(ZOOM_IN_FACTOR);
        settle(h);
        pick_source(tab, 1);
        settle(h);
        QCOMPARE(tab->page_label()->text(), QStringLiteral("Seite 1 von 2"));
        QCOMPARE(tab->zoom_label()->text(), QStringLiteral("100 %"));
        QCOMPARE(tab->pdf_zoom(), 1.0);
        QVERIFY(!tab->previous_button()->isEnabled());
        QVERIFY(tab->next_button()->isEnabled());
        expect_page_shown(tab, 400, 600, 1.0);

        QTest::mouseClick(tab->next_button(), Qt::LeftButton);
        settle(h);
        QCOMPARE(tab->page_label()->text(), QStringLiteral("Seite 2 von 2"));
        QVERIFY(tab->previous_button()->isEnabled());
        QVERIFY(!tab->next_button()->isEnabled());
        expect_page_shown(tab, 300, 300, 1.0);
        QCOMPARE(colour_at(tab->canvas()->image(), 300, 50, 50), QRgb(0xFF0000));

        // Picking the entry already selected starts it again.
        pick_source(tab, 1);
        settle(h);
        QCOMPARE(tab->pdf_page_index(), 0);
        QCOMPARE(tab->page_label()->text(), QStringLiteral("Seite 1 von 2"));
    }

    void paging_stops_at_both_ends_without_rendering() {
        Harness h = shown_viewer();
        load_and_wait(*h.viewer, invoice_with_attachments());
        settle(h);
        PdfTab* tab = h.pdf();
        pick_source(tab, 1);
        settle(h);
        QSignalSpy renders(tab, &PdfTab::page_rendered);
        const qint64 first = tab->canvas()->image().cacheKey();
        tab->change_pdf_page(-1);
        settle(h);
        QCOMPARE(renders.count(), 0);
        QCOMPARE(tab->canvas()->image().cacheKey(), first);
        tab->change_pdf_page(+1);
        settle(h);
        QCOMPARE(renders.count(), 1);
        tab->change_pdf_page(+1);
        settle(h);
        QCOMPARE(renders.count(), 1);
        QCOMPARE(tab->pdf_page_index(), 1);
        tab->change_pdf_page(-1);
        settle(h);
        QCOMPARE(tab->pdf_page_index(), 0);
        QCOMPARE(renders.count(), 2);
    }

    void a_page_that_fails_to_draw_is_still_the_current_page() {
        Harness h = shown_viewer();
        // Page 2 is so tall that fitting its width makes it taller than any image may be.
        load_and_wait(*h.viewer, file(QStringLiteral("turm.pdf"), make_pdf({Page{}, Page{20, 14400}, Page{}})));
        settle(h);
        PdfTab* tab = h.pdf();
        QCOMPARE(tab->page_label()->text(), QStringLiteral("Seite 1 von 3"));
        QTest::mouseClick(tab->next_button(), Qt::LeftButton);
        settle(h);
        const QString failed = tab->canvas()->placeholder_text();
        QVERIFY2(failed.startsWith(QStringLiteral("Die PDF-Seite konnte nicht dargestellt werden: ")),
                 qPrintable(failed));
        QCOMPARE(h.viewer->status_text(), failed);
        QCOMPARE(tab->pdf_page_index(), 1);
        QCOMPARE(tab->page_label()->text(), QStringLiteral("Seite 2 von 3"));
        QVERIFY(tab->previous_button()->isEnabled());
        QVERIFY(tab->next_button()->isEnabled());
        // Onwards past it, and back before it: each step draws its page.
        QTest::mouseClick(tab->next_button(), Qt::LeftButton);
        settle(h);
        QCOMPARE(tab->page_label()->text(), QStringLiteral("Seite 3 von 3"));
        expect_page_shown(tab, 400, 600, 1.0);
        QTest::mouseClick(tab->previous_button(), Qt::LeftButton);
        settle(h);
        QCOMPARE(tab->canvas()->placeholder_text(), failed);
        QTest::mouseClick(tab->previous_button(), Qt::LeftButton);
        settle(h);
        QCOMPARE(tab->page_label()->text(), QStringLiteral("Seite 1 von 3"));
        QVERIFY(!tab->previous_button()->isEnabled());
        expect_page_shown(tab, 400, 600, 1.0);
    }

    void toolbar_fits_without_overlap_at_the_minimum_width() {
        Harness h = shown_viewer();
        const std::string long_name = "Leistungsnachweis " + std::string(80, 'x') + " Ende.pdf";
        load_and_wait(*h.viewer, file(QStringLiteral("lang.pdf"), make_pdf({Page{}}, {{long_name, two_page_pdf()}})));
        settle(h);
        h.viewer->resize(h.viewer->minimumSize());
        h.show_tab(PDF_TAB);
        QCoreApplication::sendPostedEvents();
        QTRY_COMPARE(h.viewer->width(), h.viewer->minimumWidth());
        PdfTab* tab = h.pdf();
        pick_source(tab, 1);
        settle(h);
        QWidget* bar = tab->findChild<QWidget*>(QStringLiteral("pdf_toolbar"));
        QVERIFY(bar != nullptr);
        QVERIFY(bar->width() <= tab->width());
        // Left to right, each control ends before the next begins, and the last one inside the bar.
        const QList<QWidget*> order = {tab->source_combo(),   tab->previous_button(), tab->page_label(),
                                       tab->next_button(),    tab->zoom_out_button(), tab->zoom_label(),
                                       tab->zoom_in_button(), tab->fit_button()};
        for (int i = 0; i + 1 < order.size(); ++i) {
            QVERIFY2(order[i]->geometry().right() < order[i + 1]->geometry().left(),
                     qPrintable(order[i]->objectName() + QStringLiteral(" overlaps ") + order[i + 1]->objectName()));
        }
        QVERIFY(tab->fit_button()->geometry().right() < bar->width());
        QCOMPARE(tab->page_label()->text(), QStringLiteral("Seite 1 von 2"));
        // The long name is cut in the middle: its start and its end stay readable.
        auto* combo = static_cast<ElidedComboBox*>(tab->source_combo());
        const QString shown = combo->shown_text();
        QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
        QVERIFY2(shown.endsWith(QStringLiteral("Ende.pdf")), qPrintable(shown));
    }

    void zoom_buttons_step_and_stop_at_the_limits() {
        Harness h = shown_viewer();
        load_and_wait(*h.viewer, invoice_with_attachments());
        settle(h);
        PdfTab* tab = h.pdf();
        const QStringList in_labels = {"125 %", "156 %", "195 %", "244 %", "300 %", "300 %"};
        QSignalSpy renders(tab, &PdfTab::page_rendered);
        for (const QString& label : in_labels) {
            QTest::mouseClick(tab->zoom_in_button(), Qt::LeftButton);
            settle(h);
            QCOMPARE(tab->zoom_label()->text(), label);
        }
        QCOMPARE(tab->pdf_zoom(), 3.0);
        QCOMPARE(renders.count(), in_labels.size());  // also at the limit
        expect_page_shown(tab, 400, 600, 3.0);
        QVERIFY(tab->zoom_in_button()->isEnabled());

        QTest::mouseClick(tab->fit_button(), Qt::LeftButton);
        settle(h);
        QCOMPARE(tab->zoom_label()->text(), QStringLiteral("100 %"));
        expect_page_shown(tab, 400, 600, 1.0);

        const QStringList out_labels = {"80 %", "64 %", "51 %", "41 %", "40 %", "40 %"};
        for (const QString& label : out_labels) {
            QTest::mouseClick(tab->zoom_out_button(), Qt::LeftButton);
            settle(h);
            QCOMPARE(tab->zoom_label()->text(), label);
        }
        expect_page_shown(tab, 400, 600, 0.4);
        QVERIFY(tab->zoom_out_button()->isEnabled());
        QTest::mouseClick(tab->zoom_in_button(), Qt::LeftButton);
        settle(h);
        QTest::mouseClick(tab->zoom_in_button(), Qt::LeftButton);
        settle(h);
        QCOMPARE(tab->zoom_label()->text(), QStringLiteral("62 %"));
    }

    void ctrl_wheel_zooms_and_the_wheel_alone_scrolls() {
        Harness h = shown_viewer();
        PdfTab* tab = h.pdf();
        // Before a PDF is shown neither does anything.
        send_wheel(tab->canvas(), 120, Qt::ControlModifier);
        settle(h);
        send_wheel(tab->canvas(), -120, Qt::NoModifier);
        QCOMPARE(tab->zoom_label()->text(), QStringLiteral("100 %"));
        QCOMPARE(tab->canvas()->scroll_offset(), QPoint(0, 0));

        load_and_wait(*h.viewer, invoice_with_attachments());
        settle(h);
        send_wheel(tab->canvas(), 120, Qt::ControlModifier);
        settle(h);
        QCOMPARE(tab->zoom_label()->text(), QStringLiteral("125 %"));
        send_wheel(tab->canvas(), -120, Qt::ControlModifier);
        settle(h);
        QCOMPARE(tab->zoom_label()->text(), QStringLiteral("100 %"));
        send_wheel(tab->canvas(), 0, Qt::ControlModifier);  // no direction counts as down
        QCOMPARE(tab->zoom_label()->text(), QStringLiteral("80 %"));
        settle(h);
        QTest::mouseClick(tab->fit_button(), Qt::LeftButton);
        settle(h);

        QVERIFY(tab->canvas()->verticalScrollBar()->maximum() > 0);
        send_wheel(tab->canvas(), -120, Qt::NoModifier);
        const int scrolled = tab->canvas()->scroll_offset().y();
        QVERIFY(scrolled > 0);
        QCOMPARE(tab->zoom_label()->text(), QStringLiteral("100 %"));
        send_wheel(tab->canvas(), 120, Qt::NoModifier);
        QCOMPARE(tab->canvas()->scroll_offset().y(), 0);

        // Sideways over a zoomed page: right and back left, never down.
        QTest::mouseClick(tab->zoom_in_button(), Qt::LeftButton);
        settle(h);
        QVERIFY(tab->canvas()->horizontalScrollBar()->maximum() > 0);
        send_wheel(tab->canvas(), 0, Qt::NoModifier, -120);
        QVERIFY(tab->canvas()->scroll_offset().x() > 0);
        QCOMPARE(tab->canvas()->scroll_offset().y(), 0);
        send_wheel(tab->canvas(), 10, Qt::NoModifier, 120);  // mostly sideways
        QCOMPARE(tab->canvas()->scroll_offset(), QPoint(0, 0));
    }

    void resizing_renders_once_after_the_last_change() {
        Harness h = shown_viewer();
        load_and_wait(*h.viewer, invoice_with_attachments());
        settle(h);
        PdfTab* tab = h.pdf();
        QTRY_VERIFY(!tab->render_pending());
        tab->canvas()->verticalScrollBar()->setValue(100);
        QSignalSpy renders(tab, &PdfTab::page_rendered);
        for (const int width : {1100, 1150, 1000}) {
            h.viewer->resize(width, 800);
            QCoreApplication::sendPostedEvents();
        }
        // Three size changes in a row, and the canvas only asked to render later.
        QVERIFY(tab->render_pending());
        QTRY_COMPARE(renders.count(), 1);
        QVERIFY(!tab->render_pending());
        expect_page_shown(tab, 400, 600, 1.0);
    }

    void broken_embedded_pdf_shows_its_error_in_the_canvas() {
        Harness h = shown_viewer();
        load_and_wait(*h.viewer, file(QStringLiteral("mit-defekter-anlage.pdf"),
                                      make_pdf({Page{}}, {{"defekt.pdf", "%PDF-1.7\nkein echtes PDF"}})));
        settle(h);
        PdfTab* tab = h.pdf();
        QCOMPARE(tab->source_combo()->count(), 2);
        pick_source(tab, 1);
        settle(h);
        const QString placeholder = tab->canvas()->placeholder_text();
        QVERIFY2(placeholder.startsWith(QStringLiteral("Die PDF-Vorschau konnte nicht geöffnet werden: ")),
                 qPrintable(placeholder));
        QVERIFY(tab->canvas()->image().isNull());
        QCOMPARE(tab->page_label()->text(), QStringLiteral("PDF nicht verfügbar"));
        QCOMPARE(h.viewer->status_text(), placeholder);
        QVERIFY(!tab->has_renderer());
        QVERIFY(h.dialogs->calls.empty());
        // The controls keep their states and do nothing; another source can still be picked.
        QVERIFY(tab->zoom_in_button()->isEnabled());
        QTest::mouseClick(tab->zoom_in_button(), Qt::LeftButton);
        settle(h);
        QCOMPARE(tab->zoom_label()->text(), QStringLiteral("100 %"));
        QVERIFY(tab->source_combo()->isEnabled());
        pick_source(tab, 0);
        settle(h);
        QCOMPARE(tab->page_label()->text(), QStringLiteral("Seite 1 von 1"));
        expect_page_shown(tab, 400, 600, 1.0);
    }

    void a_pdf_whose_preview_fails_still_opens() {
        const fs::path broken = file(QStringLiteral("kaputt.pdf"), "%PDF-1.4\nnur Text");
        Harness h = shown_viewer([](const fs::path& path) {
            kolvaro::reader::InvoiceDocument document;
            document.source_path = path;
            return document;
        });
        load_and_wait(*h.viewer, broken);
        settle(h);
        PdfTab* tab = h.pdf();
        QVERIFY(tab->canvas()->placeholder_text().startsWith(
            QStringLiteral("Die PDF-Vorschau konnte nicht geöffnet werden: ")));
        QCOMPARE(tab->page_label()->text(), QStringLiteral("PDF nicht verfügbar"));
        // The status line reports the opened file, not the preview error.
        QCOMPARE(h.viewer->status_text(),
                 QStringLiteral("PDF geöffnet · keine eingebettete Rechnungs-XML · 0 PDF-Anlagen"));
        QCOMPARE(tab->pdf_notice(), NO_XML_NOTICE);
    }

    void notice_for_a_pdf_without_xml_goes_with_the_next_xml_file() {
        Harness h = shown_viewer();
        load_and_wait(*h.viewer, file(QStringLiteral("ohne-xml.pdf"), make_pdf({Page{}})));
        settle(h);
        PdfTab* tab = h.pdf();
        QCOMPARE(tab->pdf_notice(), NO_XML_NOTICE);
        QVERIFY(tab->notice_label()->isVisible());
        QVERIFY(tab->notice_label()->y() < tab->canvas()->y());
        QCOMPARE(combo_entries(tab->source_combo()), QStringList({QStringLiteral("Rechnung: ohne-xml.pdf")}));
        expect_page_shown(tab, 400, 600, 1.0);

        load_and_wait(*h.viewer, file(QStringLiteral("rechnung.xml"), small_cii()));
        settle(h);
        QVERIFY(!tab->notice_label()->isVisible());
        QVERIFY(tab->pdf_sources().empty());
        QVERIFY(!tab->has_renderer());
        QCOMPARE(tab->canvas()->placeholder_text(), EMPTY_PLACEHOLDER);
        QVERIFY(tab->canvas()->image().isNull());
        QVERIFY(!tab->source_combo()->isEnabled());
        QCOMPARE(tab->source_combo()->count(), 0);
        QCOMPARE(tab->page_label()->text(), QStringLiteral("Keine PDF"));
        for (QPushButton* b : {tab->previous_button(), tab->next_button(), tab->zoom_out_button(),
                               tab->zoom_in_button(), tab->fit_button()}) {
            QVERIFY(!b->isEnabled());
        }
        QCOMPARE(h.attachments()->model()->rowCount(), 0);
    }

    void attachments_list_names_sizes_and_kinds() {
        Harness h = make_viewer();
        load_and_wait(*h.viewer, invoice_with_attachments());
        settle(h);
        const AttachmentsTab* tab = h.attachments();
        const std::string embedded_pdf = two_page_pdf();
        const QStringList headings = {tab->model()->headerData(0, Qt::Horizontal).toString(),
                                      tab->model()->headerData(1, Qt::Horizontal).toString(),
                                      tab->model()->headerData(2, Qt::Horizontal).toString()};
        QCOMPARE(headings, QStringList({"Dateiname", "Größe", "Art"}));
        QCOMPARE(tab->model()->rowCount(), 5);
        // The PDF's name tree keeps its names sorted by their bytes.
        const std::vector<QStringList> expected = {
            {"LIESMICH", "4 B", "Datei"},
            {"Aufmass.PDF", QString::fromStdString(format_size(embedded_pdf.size())), "PDF"},
            {"factur-x.xml", QString::fromStdString(format_size(small_cii().size())), "Rechnungs-XML"},
            {"falsch.pdf", QString::fromStdString(format_size(small_cii().size())), "PDF"},
            {"foto.png", "1,2 KB", "PNG"},
        };
        for (int row = 0; row < 5; ++row) {
            const QStringList actual = {cell(tab, row, 0), cell(tab, row, 1), cell(tab, row, 2)};
            QCOMPARE(actual, expected[static_cast<std::size_t>(row)]);
        }
        QCOMPARE(tab->model()->index(0, AttachmentsModel::Size).data(Qt::TextAlignmentRole).value<Qt::Alignment>() &
                     Qt::AlignHorizontal_Mask,
                 Qt::AlignRight);
        QCOMPARE(tab->attachments_tree()->selectionMode(), QAbstractItemView::ExtendedSelection);
        QVERIFY(!tab->save_button()->isEnabled());
        QVERIFY(!tab->preview_button()->isEnabled());
    }

    // Pictures embedded in the PDF show below the list, as those inside the XML; a picture too
    // large to decode, or none at all, says so where it would be, and the grey preview button why.
    void pictures_embedded_in_the_pdf_show_below_the_list() {
        const std::string png = picture_bytes("PNG");
        const std::string jpeg = picture_bytes("JPEG");
        const std::string tiff = picture_bytes("TIFF");
        Harness h = make_viewer();
        load_and_wait(*h.viewer, file(QStringLiteral("bilder.pdf"), make_pdf({Page{}}, {{"a-scan.png", png},
                                                                                        {"b-foto.JPG", jpeg},
                                                                                        {"c-aufmass.tiff", tiff},
                                                                                        {"d-riesig.png", hostile_png()},
                                                                                        {"e-kaputt.gif", "GIF89a??"},
                                                                                        {"f-notiz.txt", "Notiz"}})));
        settle(h);
        AttachmentsTab* const tab = h.attachments();
        h.viewer->notebook()->setCurrentWidget(tab);
        for (int row : {0, 1, 2}) {
            select_rows(tab, {row});
            QVERIFY2(!tab->shown_image().isNull(), qPrintable(cell(tab, row, 0) + tab->image_problem()));
            QCOMPARE(tab->shown_image().size(), QSize(40, 30));
            QVERIFY(tab->image_area()->isVisibleTo(tab));
            QVERIFY(!tab->preview_button()->isEnabled());
            QVERIFY(tab->preview_button()->toolTip().contains(QStringLiteral("Bilder erscheinen unter der Liste")));
        }
        select_rows(tab, {3});
        QVERIFY(tab->shown_image().isNull());
        QCOMPARE(tab->image_problem(),
                 QStringLiteral("Das Bild ist für die Vorschau zu groß (100.000 × 100.000 Bildpunkte)."));
        QVERIFY(tab->image_area()->isVisibleTo(tab));
        select_rows(tab, {4});
        QVERIFY(tab->shown_image().isNull());
        QVERIFY(!tab->image_problem().isEmpty());
        select_rows(tab, {5});
        QVERIFY(!tab->image_area()->isVisibleTo(tab));
        QVERIFY(tab->preview_button()->toolTip().startsWith(QStringLiteral("Für diese Anlage gibt es keine Vorschau")));
    }

    void buttons_follow_the_first_selected_row() {
        Harness h = make_viewer();
        load_and_wait(*h.viewer, invoice_with_attachments());
        settle(h);
        const AttachmentsTab* tab = h.attachments();
        select_rows(tab, {2});  // the invoice XML
        QVERIFY(tab->save_button()->isEnabled());
        QVERIFY(!tab->preview_button()->isEnabled());
        select_rows(tab, {1});
        QVERIFY(tab->save_button()->isEnabled());
        QVERIFY(tab->preview_button()->isEnabled());  // ".PDF" in capitals
        select_rows(tab, {3, 1});
        QCOMPARE(tab->first_selected_row(), std::optional<std::size_t>(1));
        QVERIFY(tab->preview_button()->isEnabled());
        select_rows(tab, {});
        QVERIFY(!tab->save_button()->isEnabled());
        QVERIFY(!tab->preview_button()->isEnabled());

        // A new document empties the list and turns both buttons off.
        select_rows(tab, {1});
        load_and_wait(*h.viewer, file(QStringLiteral("rechnung.xml"), small_cii()));
        settle(h);
        QCOMPARE(tab->model()->rowCount(), 0);
        QVERIFY(!tab->save_button()->isEnabled());
        QVERIFY(!tab->preview_button()->isEnabled());
    }

    void preview_button_shows_the_embedded_pdf() {
        Harness h = shown_viewer();
        load_and_wait(*h.viewer, invoice_with_attachments());
        settle(h);
        h.show_tab(ATTACHMENTS_TAB);
        PdfTab* pdf = h.pdf();
        pdf->change_pdf_zoom(ZOOM_IN_FACTOR);
        settle(h);
        select_rows(h.attachments(), {3, 1});  // the upper one counts
        QTest::mouseClick(h.attachments()->preview_button(), Qt::LeftButton);
        settle(h);
        QCOMPARE(h.current_tab(), PDF_TAB);
        QCOMPARE(pdf->source_combo()->currentIndex(), 1);
        QCOMPARE(pdf->page_label()->text(), QStringLiteral("Seite 1 von 2"));
        QCOMPARE(pdf->zoom_label()->text(), QStringLiteral("100 %"));
        expect_page_shown(pdf, 400, 600, 1.0);
    }

    void a_file_named_like_a_pdf_that_is_none_is_not_previewed() {
        Harness h = shown_viewer();
        load_and_wait(*h.viewer, invoice_with_attachments());
        settle(h);
        h.show_tab(ATTACHMENTS_TAB);
        select_rows(h.attachments(), {3});
        QVERIFY(h.attachments()->preview_button()->isEnabled());
        const qint64 shown = h.pdf()->canvas()->image().cacheKey();
        QTest::mouseClick(h.attachments()->preview_button(), Qt::LeftButton);
        settle(h);
        QCOMPARE(h.current_tab(), ATTACHMENTS_TAB);
        QCOMPARE(h.pdf()->source_combo()->currentIndex(), 0);
        QCOMPARE(h.pdf()->canvas()->image().cacheKey(), shown);
        QVERIFY(h.dialogs->calls.empty());
    }

    void double_click_previews_only_a_pdf() {
        Harness h = shown_viewer();
        load_and_wait(*h.viewer, invoice_with_attachments());
        settle(h);
        h.show_tab(ATTACHMENTS_TAB);
        QTreeView* tree = h.attachments()->attachments_tree();
        const auto double_click = [tree](int row, Qt::MouseButton button = Qt::LeftButton) {
            const QRect rect = tree->visualRect(tree->model()->index(row, 0));
            QTest::mouseClick(tree->viewport(), button, {}, rect.center());
            QTest::mouseDClick(tree->viewport(), button, {}, rect.center());
        };
        double_click(4);  // the picture
        QCOMPARE(h.current_tab(), ATTACHMENTS_TAB);
        QCOMPARE(h.pdf()->source_combo()->currentIndex(), 0);
        // Only the left button previews.
        double_click(1, Qt::RightButton);
        double_click(1, Qt::MiddleButton);
        QCOMPARE(h.current_tab(), ATTACHMENTS_TAB);
        QCOMPARE(h.pdf()->source_combo()->currentIndex(), 0);
        double_click(1);
        settle(h);
        QCOMPARE(h.current_tab(), PDF_TAB);
        QCOMPARE(h.pdf()->source_combo()->currentIndex(), 1);
    }

    void saving_writes_the_stored_bytes() {
        Harness h = make_viewer();
        load_and_wait(*h.viewer, invoice_with_attachments());
        settle(h);
        const QString before = h.viewer->status_text();
        select_rows(h.attachments(), {3, 1});
        const fs::path target = fs::path(dir_.filePath(QStringLiteral("gespeichert.pdf")).toStdU16String());
        write_file(target, "alter Inhalt, länger als nötig, wird ersetzt");

        h.dialogs->save_answers.push_back(std::nullopt);  // cancelled first
        QTest::mouseClick(h.attachments()->save_button(), Qt::LeftButton);
        settle(h);
        QCOMPARE(h.viewer->status_text(), before);
        QCOMPARE(read_file(target), std::string("alter Inhalt, länger als nötig, wird ersetzt"));

        h.dialogs->save_answers.push_back(target);
        QTest::mouseClick(h.attachments()->save_button(), Qt::LeftButton);
        settle(h);
        const auto saves = h.dialogs->of_kind(QStringLiteral("save"));
        QCOMPARE(saves.size(), std::size_t(2));
        QCOMPARE(saves[1].title, QStringLiteral("PDF-Anlage speichern"));
        QCOMPARE(saves[1].proposed_name, QStringLiteral("Aufmass.PDF"));
        QVERIFY(saves[1].default_suffix.isEmpty());
        QVERIFY(saves[1].filters.empty());
        QVERIFY(read_file(target) == *h.viewer->document()->attachments[1].bytes());
        QCOMPARE(h.viewer->status_text(),
                 QStringLiteral("Anlage gespeichert: ") + QString::fromStdU16String(target.u16string()));
        QVERIFY(h.dialogs->of_kind(QStringLiteral("error")).empty());
    }

    void saving_any_kind_is_byte_for_byte() {
        Harness h = make_viewer();
        std::string binary;
        for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<char>(i * 7 % 256));
        binary += std::string("\r\n\0\xFF\xFE", 5);
        load_and_wait(*h.viewer, file(QStringLiteral("binaer.pdf"), make_pdf({Page{}}, {{"daten.tar.gz", binary}})));
        settle(h);
        QCOMPARE(cell(h.attachments(), 0, 2), QStringLiteral("GZ"));
        select_rows(h.attachments(), {0});
        const fs::path target = fs::path(dir_.filePath(QStringLiteral("daten.tar.gz")).toStdU16String());
        h.dialogs->save_answers.push_back(target);
        h.attachments()->save_selected_attachment();
        QVERIFY(read_file(target) == binary);
    }

    void a_failed_save_shows_the_error_and_leaves_the_status() {
        Harness h = make_viewer();
        load_and_wait(*h.viewer, invoice_with_attachments());
        settle(h);
        const QString before = h.viewer->status_text();
        select_rows(h.attachments(), {4});
        h.dialogs->save_answers.push_back(
            fs::path(dir_.filePath(QStringLiteral("fehlt/ordner/foto.png")).toStdU16String()));
        h.attachments()->save_selected_attachment();
        const auto errors = h.dialogs->of_kind(QStringLiteral("error"));
        QCOMPARE(errors.size(), std::size_t(1));
        QCOMPARE(errors[0].title, QStringLiteral("Kolvaro"));
        QVERIFY2(errors[0].text.startsWith(QStringLiteral("Die Anlage konnte nicht gespeichert werden:\n")) &&
                     errors[0].text.size() > 45,
                 qPrintable(errors[0].text));
        QCOMPARE(h.viewer->status_text(), before);
    }

    void a_slow_page_keeps_the_buttons_and_only_the_newest_request_is_drawn() {
        auto pages = std::make_shared<SlowPages>();
        ViewerOptions options;
        options.page_sources = [pages](const kolvaro::pdf_preview::PdfPreviewSource&) {
            return std::make_unique<SlowPageSource>(pages);
        };
        Harness h{make_scripted_viewer(std::move(options))};
        h.viewer->resize(1280, 820);
        h.viewer->show();
        QVERIFY(QTest::qWaitForWindowExposed(h.viewer.get()));
        h.pdf()->set_relief_after(std::chrono::hours(1));  // every request waits for the one drawing
        load_and_wait(*h.viewer, file(QStringLiteral("langsam.pdf"), make_pdf({Page{}})));
        PdfTab* tab = h.pdf();
        QTRY_COMPARE(pages->started_pages(), std::vector<int>({0}));
        QSignalSpy renders(tab, &PdfTab::page_rendered);

        // While page 1 draws, three steps onwards and a zoom: each answers at once.
        for (int step = 0; step < 3; ++step) QTest::mouseClick(tab->next_button(), Qt::LeftButton);
        QCOMPARE(tab->page_label()->text(), QStringLiteral("Seite 4 von 5"));
        QVERIFY(tab->previous_button()->isEnabled() && tab->next_button()->isEnabled());
        QTest::mouseClick(tab->zoom_in_button(), Qt::LeftButton);
        QCOMPARE(tab->zoom_label()->text(), QStringLiteral("125 %"));
        QTRY_COMPARE(tab->canvas()->busy_text(), QStringLiteral("Seite wird gezeichnet …"));

        // Page 1 comes back too late to be shown; of the four requests after it only the last
        // is drawn.
        pages->release();
        QTRY_COMPARE(pages->started_pages(), std::vector<int>({0, 3}));
        QCOMPARE(renders.count(), 0);
        QVERIFY(tab->canvas()->image().isNull());
        pages->release();
        QTRY_COMPARE(renders.count(), 1);
        QVERIFY(!tab->rendering());
        QCOMPARE(tab->canvas()->busy_text(), QString());
        QCOMPARE(tab->pdf_page_index(), 3);
        expect_page_shown(tab, 400, 600, 1.25);
        QCOMPARE(tab->canvas()->image().pixel(5, 5) & 0xFFFFFF, SlowPages::colour(3) & 0xFFFFFF);
        QCOMPARE(pages->started_pages(), std::vector<int>({0, 3}));

        // A page still drawing when the window goes is dropped without touching it.
        QTest::mouseClick(tab->previous_button(), Qt::LeftButton);
        QTRY_COMPARE(pages->started_pages().size(), std::size_t(3));
        h.viewer->close_application();
        h.viewer.reset();
        pages->release();
        QTRY_COMPARE(pages->finished_count(), 3);
        QCoreApplication::sendPostedEvents();
    }

    // A page that keeps drawing does not hold the next one: that goes to a second renderer of
    // the same source at once, and the first one's page is never shown.
    void a_request_behind_a_long_drawing_goes_to_a_fresh_renderer() {
        auto pages = std::make_shared<SlowPages>();
        std::atomic<int> opened{0};
        ViewerOptions options;
        options.page_sources = [pages, &opened](const kolvaro::pdf_preview::PdfPreviewSource&) {
            ++opened;
            return std::make_unique<SlowPageSource>(pages);
        };
        Harness h{make_scripted_viewer(std::move(options))};
        h.viewer->show();
        QVERIFY(QTest::qWaitForWindowExposed(h.viewer.get()));
        PdfTab* tab = h.pdf();
        tab->set_relief_after(std::chrono::milliseconds(0));
        load_and_wait(*h.viewer, file(QStringLiteral("langsam.pdf"), make_pdf({Page{}})));
        QTRY_COMPARE(pages->started_pages(), std::vector<int>({0}));
        QSignalSpy renders(tab, &PdfTab::page_rendered);

        QTest::qWait(5);
        QTest::mouseClick(tab->next_button(), Qt::LeftButton);
        QTRY_COMPARE(pages->started_pages(), std::vector<int>({0, 1}));
        QCOMPARE(pages->finished_count(), 0);
        QCOMPARE(opened.load(), 2);
        // While the second one draws and the first still drains, the next step waits in turn.
        QTest::qWait(5);
        QTest::mouseClick(tab->next_button(), Qt::LeftButton);
        QTest::qWait(50);
        QCOMPARE(opened.load(), 2);

        pages->release();  // page 1 of the drained renderer: dropped
        QTRY_COMPARE(pages->finished_count(), 1);
        pages->release();
        QTRY_COMPARE(pages->started_pages(), std::vector<int>({0, 1, 2}));
        pages->release();
        QTRY_COMPARE(renders.count(), 1);
        QCOMPARE(tab->pdf_page_index(), 2);
        QCOMPARE(tab->canvas()->image().pixel(5, 5) & 0xFFFFFF, SlowPages::colour(2) & 0xFFFFFF);
        h.viewer->close_application();
    }

    void closing_the_window_closes_the_renderer() {
        Harness h = shown_viewer();
        load_and_wait(*h.viewer, invoice_with_attachments());
        settle(h);
        QVERIFY(h.pdf()->has_renderer());
        h.viewer->close_application();
        QVERIFY(!h.pdf()->has_renderer());
        QVERIFY(h.pdf()->canvas()->image().isNull());
    }

    void corpus_pdf_with_picture_pdf_and_xml() {
        const fs::path path = fs::path(KOLVARO_CORPUS_DIR) / "zugferd-corpus/XML-Rechnung/FX/EN16931_Elektron.pdf";
        if (!fs::is_regular_file(path)) QSKIP("corpus not present");
        Harness h = shown_viewer();
        load_and_wait(*h.viewer, path);
        settle(h);
        PdfTab* pdf = h.pdf();
        QCOMPARE(combo_entries(pdf->source_combo()),
                 QStringList({QStringLiteral("Rechnung: EN16931_Elektron.pdf"),
                              QStringLiteral("Anlage: EN16931_Elektron_ElektronRapport.pdf")}));
        QCOMPARE(pdf->page_label()->text(), QStringLiteral("Seite 1 von 3"));
        QVERIFY(pdf->next_button()->isEnabled());
        const QImage& page = pdf->canvas()->image();
        QVERIFY(!page.isNull());
        const double inked = inked_share(page);
        QVERIFY2(inked > 0.005 && inked < 0.9, qPrintable(QString::number(inked)));
        // Fitted: the page's logical width is the canvas's available width.
        const int logical_width = static_cast<int>(std::lround(page.width() / page.devicePixelRatio()));
        QVERIFY(std::abs(logical_width - available_width(pdf->canvas()->canvas_width())) <= 1);

        const AttachmentsTab* attachments = h.attachments();
        QCOMPARE(attachments->model()->rowCount(), 3);
        const std::vector<QStringList> rows = {
            {"EN16931_Elektron_Aufmass.png", "120,7 KB", "PNG"},
            {"EN16931_Elektron_ElektronRapport.pdf", "823,3 KB", "PDF"},
            {"factur-x.xml", "15,3 KB", "Rechnungs-XML"},
        };
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(QStringList({cell(attachments, row, 0), cell(attachments, row, 1), cell(attachments, row, 2)}),
                     rows[static_cast<std::size_t>(row)]);
        }
        select_rows(attachments, {1});
        h.attachments()->show_selected_attachment();
        settle(h);
        QCOMPARE(h.current_tab(), PDF_TAB);
        QCOMPARE(pdf->page_label()->text(), QStringLiteral("Seite 1 von 1"));
        QVERIFY(inked_share(pdf->canvas()->image()) > 0.005);
    }
};

int main(int argc, char** argv) {
    return run_window_tests<PdfTabTest>(argc, argv);
}

#include "pdf_tab_test.moc"
