#include "app/print/readable_print.hpp"

#include <algorithm>

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include "app/print/print_colours.hpp"
#include "app/print/readable_pages.hpp"
#include "app/print/save_beside.hpp"
#include "app/shared/colours.hpp"
#include "common/error.hpp"
#include "common/version.hpp"
#include "readable/readable_invoice.hpp"

namespace kolvaro::app {
namespace {

QString qt(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

constexpr double POINTS_PER_MM = 72.0 / 25.4;
// Page margins in points: the header and footer sit inside the top and bottom margins.
constexpr double MARGIN_SIDE = 18 * POINTS_PER_MM;
constexpr double MARGIN_TOP = 24 * POINTS_PER_MM;
constexpr double MARGIN_BOTTOM = 20 * POINTS_PER_MM;

// 8 points under the painter's scale from points to the device's pixels.
QFont margin_font(const QPaintDevice& device) {
    QFont font = QGuiApplication::font();
    font.setPointSizeF(8 * 72.0 / device.logicalDpiY());
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

}  // namespace

int print_readable(const readable::ReadableInvoice& invoice, QPagedPaintDevice& device, bool keep_page_layout,
                   const OutputProgress& progress, const std::function<void()>& abort) {
    if (!keep_page_layout) {
        device.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    }
    const QSizeF page = device.pageLayout().fullRectPoints().size();
    const QSizeF body(page.width() - 2 * MARGIN_SIDE, page.height() - MARGIN_TOP - MARGIN_BOTTOM);
    // Room for at least a few lines across a column or two; a label printer's strip has none.
    if (body.width() < 144 || body.height() < 144) {
        throw Error("Die Seiten konnten nicht ausgegeben werden: Das Papier ist für die Rechnung zu klein.");
    }

    const ReadablePages layout(invoice, body, device,
                               [&progress](std::size_t, std::size_t) { return !progress || progress(0, 0); });
    const int pages = layout.page_count();
    if (pages == 0) throw OutputCancelled{};

    QPainter painter;
    if (!painter.begin(&device)) {
        throw Error("Die Seiten konnten nicht ausgegeben werden: Das Ziel lässt sich nicht beschreiben.");
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // From points to the device: the painter's origin is the page's printable area.
    const double scale = device.logicalDpiX() / 72.0;
    const QPointF paint_origin = device.pageLayout().paintRectPoints().topLeft();
    painter.scale(scale, scale);
    painter.translate(-paint_origin);

    const QString header_left = qt(invoice.seller_name);
    QString header_right = qt(readable::document_heading(invoice));
    if (!invoice.issue_date.text.empty()) header_right += QStringLiteral(" vom ") + qt(invoice.issue_date.text);
    const QFont font = margin_font(device);
    const QFontMetricsF metrics(font, &device);

    const QLocale german(QLocale::German);
    for (int index = 0; index < pages; ++index) {
        if (progress && !progress(index, pages)) {
            if (abort) abort();
            painter.end();
            throw OutputCancelled{};
        }
        if (index > 0 && !device.newPage()) {
            throw Error("Die Seiten konnten nicht ausgegeben werden: Eine neue Seite ließ sich nicht anlegen.");
        }
        painter.save();
        painter.setFont(font);
        painter.setPen(LABEL_COLOR);
        const double header_base = MARGIN_TOP - 10;
        const QRectF header(MARGIN_SIDE, header_base - metrics.height(), body.width(), metrics.height());
        painter.drawText(header, Qt::AlignLeft | Qt::AlignBottom,
                         metrics.elidedText(header_left, Qt::ElideRight, body.width() * 0.55));
        painter.drawText(header, Qt::AlignRight | Qt::AlignBottom, header_right);
        painter.setPen(QPen(QColor(BLUE), 0.6));
        painter.drawLine(QPointF(MARGIN_SIDE, header_base + 3), QPointF(MARGIN_SIDE + body.width(), header_base + 3));
        const double footer_top = page.height() - MARGIN_BOTTOM + 10;
        painter.setPen(QPen(RULE_COLOR, 0.6));
        painter.drawLine(QPointF(MARGIN_SIDE, footer_top), QPointF(MARGIN_SIDE + body.width(), footer_top));
        painter.setPen(LABEL_COLOR);
        const QRectF footer(MARGIN_SIDE, footer_top + 3, body.width(), metrics.height());
        painter.drawText(footer, Qt::AlignHCenter | Qt::AlignTop,
                         QStringLiteral("Seite %1 von %2").arg(german.toString(index + 1), german.toString(pages)));
        painter.restore();

        painter.save();
        painter.translate(MARGIN_SIDE, MARGIN_TOP);
        layout.paint_page(painter, index);
        painter.restore();
    }
    if (!painter.end()) {
        throw Error("Die Seiten konnten nicht ausgegeben werden.");
    }
    return pages;
}

void write_readable_pdf(const readable::ReadableInvoice& invoice, const std::filesystem::path& target,
                        const OutputProgress& progress) {
    SaveBeside file(target);
    if (!file.ok()) {
        throw Error("Die PDF konnte nicht gespeichert werden:\n" + file.problem().toStdString());
    }
    {
        QPdfWriter writer(&file.device());
        writer.setResolution(300);
        writer.setTitle(qt(readable::document_heading(invoice)));
        writer.setCreator(QStringLiteral("%1 %2").arg(QString::fromUtf8(APP_NAME), QString::fromUtf8(APP_VERSION)));
        try {
            print_readable(invoice, writer, false, progress);
        } catch (const OutputCancelled&) {
            file.cancel();
            throw;
        }
    }
    if (!file.commit()) {
        throw Error("Die PDF konnte nicht gespeichert werden:\n" + file.problem().toStdString());
    }
}

}  // namespace kolvaro::app
