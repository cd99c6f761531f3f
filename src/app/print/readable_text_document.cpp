#include "app/print/readable_text_document.hpp"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <variant>

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextFrameFormat>
#include <QTextImageFormat>
#include <QTextLength>
#include <QTextTable>
#include <QTextTableCell>
#include <QTextTableFormat>
#include <QUrl>

#include "app/print/print_colours.hpp"
#include "app/shared/colours.hpp"
#include "readable/readable_invoice.hpp"

namespace kolvaro::app {
namespace {

QString qt(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A doubt the reader must see before paying: the red of the header's failed verdict.
const QColor WARNING_COLOR(0xC6, 0x28, 0x28);

// Sizes in points; on screen the document's default font decides, in print 72 dpi makes a
// pixel a point.
struct Metrics {
    double base = 10;
    double small = 8.5;
    double heading = 12.5;
    double title = 18;
    double padding = 3;
    double label_width = 160;
};

// Rows per QTextTable. The view lays a document out step by step, but a table always whole: on
// screen small tables keep each step short; in print each one repeats the column titles.
constexpr std::size_t SCREEN_CHUNK_ROWS = 20;
constexpr std::size_t PRINT_CHUNK_ROWS = 100;

class Writer {
public:
    Writer(QTextDocument& document, DocumentUse use) : document_(document), cursor_(&document), use_(use) {
        QFont font = document.defaultFont();
        font.setPointSizeF(metrics_.base);
        font.setHintingPreference(QFont::PreferNoHinting);
        document.setDefaultFont(font);
        QTextFrameFormat root = document.rootFrame()->frameFormat();
        root.setMargin(use == DocumentUse::Screen ? 18 : 0);
        document.rootFrame()->setFrameFormat(root);
    }

    void write(const readable::ReadableInvoice& invoice) {
        write_title(invoice);
        for (const auto& section : invoice.sections) {
            write_section_heading(section.title);
            for (const auto& part : section.parts) {
                std::visit(
                    [this](const auto& item) {
                        using T = std::decay_t<decltype(item)>;
                        if constexpr (std::is_same_v<T, readable::BlockRow>)
                            write_block_row(item);
                        else if constexpr (std::is_same_v<T, readable::Table>)
                            write_table(item);
                        else
                            write_payment(item);
                    },
                    part);
            }
        }
    }

private:
    QTextCharFormat text_format(double size, bool bold = false, const QColor& color = TEXT_COLOR) const {
        QTextCharFormat format;
        format.setFontPointSize(size);
        format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
        format.setForeground(color);
        return format;
    }

    void insert_value(QTextCursor& cursor, const readable::Value& value, QTextCharFormat format) {
        if (!value.term.empty()) format.setToolTip(qt(value.term));
        cursor.insertText(qt(value.text), format);
    }

    void insert_copy_link(QTextCursor& cursor, const std::string& text) {
        if (use_ != DocumentUse::Screen || text.empty()) return;
        cursor.insertText(QStringLiteral("  "), text_format(metrics_.small));
        QTextCharFormat link = text_format(metrics_.small, false, QColor(BLUE));
        link.setAnchor(true);
        link.setAnchorHref(QString::fromLatin1(COPY_LINK_SCHEME) + QLatin1Char(':') +
                           QString::fromLatin1(QUrl::toPercentEncoding(qt(text))));
        link.setFontUnderline(true);
        link.setToolTip(QStringLiteral("In die Zwischenablage kopieren"));
        cursor.insertText(QStringLiteral("Kopieren"), link);
    }

    QTextBlockFormat block_format(double top = 0, double bottom = 0) const {
        QTextBlockFormat format;
        format.setTopMargin(top);
        format.setBottomMargin(bottom);
        return format;
    }

    void write_title(const readable::ReadableInvoice& invoice) {
        cursor_.setBlockFormat(block_format(0, 2));
        cursor_.insertText(qt(invoice.title), text_format(metrics_.title, true, QColor(BLUE)));
        if (!invoice.number.text.empty()) {
            cursor_.insertText(QStringLiteral(" Nr. "), text_format(metrics_.title, true, QColor(BLUE)));
            insert_value(cursor_, invoice.number, text_format(metrics_.title, true, QColor(BLUE)));
        }
        if (!invoice.issue_date.text.empty() || !invoice.seller_name.empty()) {
            cursor_.insertBlock(block_format(0, 6));
            bool first = true;
            if (!invoice.seller_name.empty()) {
                cursor_.insertText(qt(invoice.seller_name), text_format(metrics_.base, false, LABEL_COLOR));
                first = false;
            }
            if (!invoice.issue_date.text.empty()) {
                cursor_.insertText(first ? QStringLiteral("vom ") : QStringLiteral(" · vom "),
                                   text_format(metrics_.base, false, LABEL_COLOR));
                insert_value(cursor_, invoice.issue_date, text_format(metrics_.base, false, LABEL_COLOR));
            }
        }
    }

    void write_section_heading(const std::string& title) {
        QTextBlockFormat format = block_format(14, 6);
        format.setBackground(QColor(LIGHT_BLUE));
        format.setLeftMargin(0);
        cursor_.insertBlock(format);
        cursor_.insertText(QStringLiteral(" ") + qt(title), text_format(metrics_.heading, true, QColor(BLUE)));
    }

    // A table that only arranges: no borders, no spacing.
    QTextTableFormat layout_table_format(int columns) const {
        QTextTableFormat format;
        format.setBorder(0);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_None);
        format.setCellSpacing(0);
        format.setCellPadding(0);
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        QList<QTextLength> widths;
        for (int i = 0; i < columns; ++i) widths << QTextLength(QTextLength::PercentageLength, 100.0 / columns);
        format.setColumnWidthConstraints(widths);
        format.setTopMargin(4);
        format.setBottomMargin(4);
        return format;
    }

    void write_block(QTextCursor& cursor, const readable::Block& block) {
        cursor.setBlockFormat(block_format(0, 3));
        QTextCharFormat title = text_format(metrics_.small, true, QColor(BLUE));
        title.setFontCapitalization(QFont::AllUppercase);
        title.setFontLetterSpacing(104);
        if (!block.term.empty()) title.setToolTip(qt(block.term));
        cursor.insertText(qt(block.title), title);
        bool first = block.first_line_is_name;
        for (const auto& line : block.lines) {
            cursor.insertBlock(block_format());
            insert_value(cursor, line, text_format(metrics_.base, first));
            first = false;
        }
        if (block.fields.empty()) return;
        if (!block.lines.empty()) cursor.insertBlock(block_format(2, 0));
        QTextTableFormat format = layout_table_format(2);
        // Labels in a column of their own width, so the values of a block line up.
        format.setColumnWidthConstraints(
            {QTextLength(QTextLength::FixedLength, metrics_.label_width), QTextLength(QTextLength::VariableLength, 0)});
        format.setTopMargin(2);
        format.setBottomMargin(0);
        QTextTable* const table = cursor.insertTable(static_cast<int>(block.fields.size()), 2, format);
        for (int row = 0; row < static_cast<int>(block.fields.size()); ++row) {
            const readable::Field& field = block.fields[static_cast<std::size_t>(row)];
            QTextCursor label = table->cellAt(row, 0).firstCursorPosition();
            QTextCharFormat label_format = text_format(metrics_.base, false, LABEL_COLOR);
            if (!field.value.term.empty()) label_format.setToolTip(qt(field.value.term));
            QTextBlockFormat label_block = block_format(1, 1);
            label_block.setRightMargin(6);
            label.setBlockFormat(label_block);
            label.insertText(qt(field.label), label_format);
            QTextCursor value = table->cellAt(row, 1).firstCursorPosition();
            value.setBlockFormat(block_format(1, 1));
            insert_value(value, field.value,
                         field.warning
                             ? text_format(metrics_.base, true, WARNING_COLOR)
                             : text_format(field.emphasis ? metrics_.base + 1 : metrics_.base, field.emphasis));
            insert_copy_link(value, field.copy_text);
        }
    }

    void write_block_row(const readable::BlockRow& row) {
        const int cells = static_cast<int>(row.blocks.size());
        QTextTable* const table = cursor_.insertTable(1, cells, layout_table_format(cells));
        for (int i = 0; i < cells; ++i) {
            QTextTableCell cell = table->cellAt(0, i);
            QTextTableCellFormat cell_format = cell.format().toTableCellFormat();
            cell_format.setRightPadding(i + 1 < cells ? 14 : 0);
            cell.setFormat(cell_format);
            QTextCursor cursor = cell.firstCursorPosition();
            write_block(cursor, row.blocks[static_cast<std::size_t>(i)]);
        }
        cursor_.movePosition(QTextCursor::End);
    }

    void write_details(QTextCursor& cursor, const std::vector<readable::Field>& details) {
        bool first = true;
        for (const auto& field : details) {
            if (!first) cursor.insertBlock(block_format());
            first = false;
            QTextCharFormat label = text_format(metrics_.small, false, LABEL_COLOR);
            if (!field.value.term.empty()) label.setToolTip(qt(field.value.term));
            cursor.insertText(qt(field.label) + QStringLiteral(": "), label);
            insert_value(cursor, field.value, text_format(metrics_.small));
        }
    }

    void write_table(const readable::Table& source) {
        if (!source.title.empty()) {
            QTextCharFormat title = text_format(metrics_.small, true, QColor(BLUE));
            title.setFontCapitalization(QFont::AllUppercase);
            title.setFontLetterSpacing(104);
            if (!source.term.empty()) title.setToolTip(qt(source.term));
            cursor_.insertBlock(block_format(8, 2));
            cursor_.insertText(qt(source.title), title);
        }
        const bool titled = std::any_of(source.columns.begin(), source.columns.end(),
                                        [](const readable::Column& c) { return !c.title.empty(); });
        // Tables of a chunk's rows: filling one QTextTable grows costlier with every row, and
        // it is laid out whole. On screen they join without a gap; in print each part starts
        // with the column titles, which also repeat on every page. The screen stops after
        // SCREEN_ROWS rows and says where the rest is; print has every row.
        const std::size_t shown =
            use_ == DocumentUse::Screen ? std::min(source.rows.size(), SCREEN_ROWS) : source.rows.size();
        const std::size_t total = source.rows.size() + source.rows_left_out;
        const std::size_t chunk = use_ == DocumentUse::Screen ? SCREEN_CHUNK_ROWS : PRINT_CHUNK_ROWS;
        for (std::size_t begin = 0; begin < shown; begin += chunk)
            write_table_rows(source, begin, std::min(shown, begin + chunk),
                             titled && (begin == 0 || use_ == DocumentUse::Print));
        if (shown < total) {
            cursor_.insertBlock(block_format(4, 6));
            cursor_.insertText(
                QStringLiteral("Angezeigt sind die ersten %1 von %2 Zeilen. Alle Positionen zeigt der Tab "
                               "„Positionen“; Drucken und „Als PDF speichern“ geben sie vollständig aus.")
                    .arg(QLocale(QLocale::German).toString(static_cast<qulonglong>(shown)),
                         QLocale(QLocale::German).toString(static_cast<qulonglong>(total))),
                text_format(metrics_.base, true, LABEL_COLOR));
        }
    }

    // Columns as wide as their content on one line (numbers, units, short codes), fixed so that
    // every part of a table lines up; the widest text column takes the rest and wraps between
    // words, never narrower than its longest word.
    QList<QTextLength> column_widths(const readable::Table& source) const {
        QFont font = document_.defaultFont();
        font.setPointSizeF(metrics_.base);
        QFont bold = font;
        bold.setBold(true);
        QFont title = font;
        title.setPointSizeF(metrics_.small + 0.5);
        title.setBold(true);
        const QFontMetricsF bold_metrics(bold);
        const QFontMetricsF title_metrics(title);
        const std::size_t columns = source.columns.size();
        std::vector<double> natural(columns, 0);
        for (std::size_t c = 0; c < columns; ++c)
            natural[c] = title_metrics.horizontalAdvance(qt(source.columns[c].title));
        // Every part of a long table measures the same rows, the ones the view shows.
        const std::size_t shown = std::min(source.rows.size(), SCREEN_ROWS);
        for (std::size_t r = 0; r < shown; ++r) {
            const readable::Row& row = source.rows[r];
            for (std::size_t c = 0; c < columns && c < row.cells.size(); ++c) {
                // Bold where any row is: a cell never comes out wider than measured.
                const double indent = c == 0 ? 10.0 * row.level : 0;
                natural[c] = std::max(natural[c], bold_metrics.horizontalAdvance(qt(row.cells[c].text)) + indent);
            }
        }
        constexpr double FIXED_UP_TO = 130;  // wider columns hold text that may wrap
        std::size_t widest = 0;
        for (std::size_t c = 0; c < columns; ++c)
            if (source.columns[c].align == readable::Align::Left && natural[c] > natural[widest]) widest = c;
        QList<QTextLength> widths;
        for (std::size_t c = 0; c < columns; ++c) {
            const bool fixed =
                c != widest && (source.columns[c].align == readable::Align::Right || natural[c] <= FIXED_UP_TO);
            widths << (fixed ? QTextLength(QTextLength::FixedLength, std::ceil(natural[c]) + 2 * metrics_.padding + 4)
                             : QTextLength(QTextLength::VariableLength, 0));
        }
        return widths;
    }

    // Rows [begin, end) of `source` as one QTextTable, the column titles first when asked.
    void write_table_rows(const readable::Table& source, std::size_t begin, std::size_t end, bool with_header) {
        const int columns = static_cast<int>(source.columns.size());
        int rows = with_header ? 1 : 0;
        for (std::size_t i = begin; i < end; ++i) rows += source.rows[i].details.empty() ? 1 : 2;
        const bool has_header = with_header;

        QTextTableFormat format;
        format.setBorder(0.6);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderBrush(RULE_COLOR);
        format.setBorderCollapse(true);
        format.setCellSpacing(0);
        format.setCellPadding(metrics_.padding);
        format.setTopMargin(begin == 0 ? 2 : 0);
        format.setBottomMargin(end == source.rows.size() ? 6 : 0);
        format.setHeaderRowCount(has_header ? 1 : 0);
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        if (columns > 2) format.setColumnWidthConstraints(column_widths(source));
        cursor_.movePosition(QTextCursor::End);
        if (begin > 0) {
            // Qt keeps a paragraph between two tables; here it takes no height.
            QTextBlockFormat joint;
            joint.setLineHeight(0, QTextBlockFormat::FixedHeight);
            cursor_.setBlockFormat(joint);
            QTextCharFormat tiny;
            tiny.setFontPointSize(1);
            cursor_.setBlockCharFormat(tiny);
        }
        // Two-column tables (the totals) take the right part, as on a printed invoice: in the
        // right cell of a frameless holder, since Qt puts a right-aligned table against the
        // edge of the view and not of the page margins the screen sets.
        QTextCursor into = cursor_;
        if (columns == 2) {
            QTextTableFormat holder;
            holder.setBorder(0);
            holder.setCellPadding(0);
            holder.setCellSpacing(0);
            holder.setWidth(QTextLength(QTextLength::PercentageLength, 100));
            holder.setColumnWidthConstraints(
                {QTextLength(QTextLength::PercentageLength, 40), QTextLength(QTextLength::PercentageLength, 60)});
            holder.setTopMargin(format.topMargin());
            holder.setBottomMargin(format.bottomMargin());
            format.setTopMargin(0);
            format.setBottomMargin(0);
            into = cursor_.insertTable(1, 2, holder)->cellAt(0, 1).firstCursorPosition();
        }
        QTextTable* const table = into.insertTable(rows, columns, format);
        int at = 0;
        const auto align = [&](QTextCursor& cursor, int column) {
            QTextBlockFormat block = cursor.blockFormat();
            block.setAlignment(source.columns[static_cast<std::size_t>(column)].align == readable::Align::Right
                                   ? Qt::AlignRight
                                   : Qt::AlignLeft);
            cursor.setBlockFormat(block);
        };
        if (has_header) {
            for (int column = 0; column < columns; ++column) {
                QTextTableCell cell = table->cellAt(0, column);
                QTextTableCellFormat cell_format = cell.format().toTableCellFormat();
                cell_format.setBackground(QColor(LIGHT_BLUE));
                cell.setFormat(cell_format);
                QTextCursor cursor = cell.firstCursorPosition();
                align(cursor, column);
                cursor.insertText(qt(source.columns[static_cast<std::size_t>(column)].title),
                                  text_format(metrics_.small + 0.5, true, QColor(BLUE)));
            }
            at = 1;
        }
        for (std::size_t index = begin; index < end; ++index) {
            const readable::Row& row = source.rows[index];
            for (int column = 0; column < columns && column < static_cast<int>(row.cells.size()); ++column) {
                QTextTableCell cell = table->cellAt(at, column);
                if (row.emphasis) {
                    QTextTableCellFormat cell_format = cell.format().toTableCellFormat();
                    cell_format.setBackground(BAND_COLOR);
                    cell.setFormat(cell_format);
                }
                QTextCursor cursor = cell.firstCursorPosition();
                align(cursor, column);
                if (column == 0 && row.level > 0) {
                    QTextBlockFormat block = cursor.blockFormat();
                    block.setLeftMargin(10.0 * row.level);
                    cursor.setBlockFormat(block);
                }
                insert_value(cursor, row.cells[static_cast<std::size_t>(column)],
                             text_format(metrics_.base,
                                         row.emphasis || (column == 1 && source.term == "BG-25" && row.level == 0)));
            }
            ++at;
            // Details in a row of their own under the line: the line's own row stays one line
            // high, and Qt moves such a row to the next page whole.
            if (!row.details.empty()) {
                const int from = source.term == "BG-25" && columns == 7 ? 1 : 0;
                table->mergeCells(at, from, 1, columns - from);
                QTextTableCell cell = table->cellAt(at, from);
                QTextCursor cursor = cell.firstCursorPosition();
                if (row.level > 0) {
                    QTextBlockFormat block = cursor.blockFormat();
                    block.setLeftMargin(10.0 * row.level);
                    cursor.setBlockFormat(block);
                }
                write_details(cursor, row.details);
                ++at;
            }
        }
        cursor_.movePosition(QTextCursor::End);
    }

    void write_payment(const readable::PaymentBox& box) {
        const int codes = static_cast<int>(box.codes.size());
        QTextTableFormat format = layout_table_format(1 + codes);
        format.setBorder(0.8);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderBrush(QColor(BLUE));
        format.setBackground(BAND_COLOR);
        format.setCellPadding(8);
        format.setTopMargin(8);
        format.setBottomMargin(6);
        if (codes > 0) {
            const int code_share = codes == 1 ? 28 : 23;
            QVector<QTextLength> widths{QTextLength(QTextLength::PercentageLength, 100 - code_share * codes)};
            for (int i = 0; i < codes; ++i) widths.append(QTextLength(QTextLength::PercentageLength, code_share));
            format.setColumnWidthConstraints(widths);
        }
        QTextTable* const table = cursor_.insertTable(1, 1 + codes, format);
        QTextCursor cursor = table->cellAt(0, 0).firstCursorPosition();
        write_block(cursor, box.block);
        for (int i = 0; i < codes; ++i) {
            const readable::PaymentCode& qr = box.codes[static_cast<std::size_t>(i)];
            QTextCursor code = table->cellAt(0, 1 + i).firstCursorPosition();
            QTextBlockFormat centered = block_format();
            centered.setAlignment(Qt::AlignCenter);
            code.setBlockFormat(centered);
            const QString name = QStringLiteral("kolvaro-qr://payment/%1").arg(i);
            document_.addResource(QTextDocument::ImageResource, QUrl(name), qr_image(qr));
            QTextImageFormat image;
            image.setName(name);
            image.setWidth(use_ == DocumentUse::Print ? 108 : 150);
            image.setHeight(use_ == DocumentUse::Print ? 108 : 150);
            image.setToolTip(QStringLiteral("EPC-QR-Code (GiroCode)"));
            code.insertImage(image);
            code.insertBlock(centered);
            code.insertText(qt(qr.caption), text_format(metrics_.small, false, LABEL_COLOR));
        }
        cursor_.movePosition(QTextCursor::End);
    }

    // Drawn at eight pixels per module with the quiet zone of four modules, so the edges stay
    // sharp when the image is scaled to its place.
    static QImage qr_image(const readable::PaymentCode& qr) {
        constexpr int quiet = 4;
        constexpr int scale = 8;
        const int side = (qr.size + 2 * quiet) * scale;
        QImage image(side, side, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        for (int row = 0; row < qr.size; ++row)
            for (int column = 0; column < qr.size; ++column)
                if (qr.modules[static_cast<std::size_t>(row * qr.size + column)])
                    painter.fillRect((column + quiet) * scale, (row + quiet) * scale, scale, scale, Qt::black);
        return image;
    }

    QTextDocument& document_;
    QTextCursor cursor_;
    DocumentUse use_;
    Metrics metrics_;
};

}  // namespace

std::unique_ptr<QTextDocument> make_text_document(const readable::ReadableInvoice& invoice, DocumentUse use) {
    auto document = std::make_unique<QTextDocument>();
    document->setUndoRedoEnabled(false);
    Writer(*document, use).write(invoice);
    return document;
}

QString copy_text_of_link(const QString& link) {
    const QString prefix = QString::fromLatin1(COPY_LINK_SCHEME) + QLatin1Char(':');
    if (!link.startsWith(prefix)) return {};
    return QUrl::fromPercentEncoding(link.mid(prefix.size()).toLatin1());
}

}  // namespace kolvaro::app
