#include "app/print/readable_pages.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <type_traits>
#include <variant>

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>

#include "app/print/text_wrap.hpp"
#include "app/print/print_colours.hpp"
#include "app/shared/colours.hpp"
#include "readable/readable_invoice.hpp"

namespace kolvaro::app {
namespace {

QString qt(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

enum Style {
    TITLE,
    HEADING,
    CAPS,  // block and table titles: small, bold, upper case
    BASE,
    BOLD,
    EMPHASIS,  // the amount due
    LABEL,
    SMALL,
    SMALL_LABEL,
    COLUMN_TITLE,
    STYLE_COUNT
};

struct StyleLook {
    double size;
    bool bold;
    QColor color;
};

StyleLook look_of(int style) {
    switch (style) {
        case TITLE:
            return {18, true, QColor(BLUE)};
        case HEADING:
            return {12.5, true, QColor(BLUE)};
        case CAPS:
            return {8.5, true, QColor(BLUE)};
        case BOLD:
            return {10, true, TEXT_COLOR};
        case EMPHASIS:
            return {11, true, TEXT_COLOR};
        case LABEL:
            return {10, false, LABEL_COLOR};
        case SMALL:
            return {8.5, false, TEXT_COLOR};
        case SMALL_LABEL:
            return {8.5, false, LABEL_COLOR};
        case COLUMN_TITLE:
            return {9, true, QColor(BLUE)};
        default:
            return {10, false, TEXT_COLOR};
    }
}

constexpr double CELL_PADDING = 3;
constexpr double BLOCK_GAP = 14;
constexpr double LABEL_WIDTH = 160;
constexpr double LEVEL_INDENT = 10;
constexpr double BOX_PADDING = 8;
constexpr double QR_SIDE = 108;

// Fonts made for the device's resolution with a point size that, under the painter's scale
// from points to pixels, draws them at their size in points; their metrics are then in points.
class Fonts {
public:
    explicit Fonts(QPaintDevice& device) {
        const double dpi = device.logicalDpiY();
        QFont base = QGuiApplication::font();
        base.setHintingPreference(QFont::PreferNoHinting);
        base.setKerning(true);
        for (int style = 0; style < STYLE_COUNT; ++style) {
            const StyleLook look = look_of(style);
            QFont font = base;
            font.setPointSizeF(look.size * 72.0 / dpi);
            font.setWeight(look.bold ? QFont::Bold : QFont::Normal);
            if (style == CAPS) font.setLetterSpacing(QFont::PercentageSpacing, 104);
            fonts_[static_cast<std::size_t>(style)] = font;
            metrics_.emplace_back(font, &device);
            colors_[static_cast<std::size_t>(style)] = look.color;
        }
    }
    const QFont& font(int style) const { return fonts_[static_cast<std::size_t>(style)]; }
    const QFontMetricsF& metrics(int style) const { return metrics_[static_cast<std::size_t>(style)]; }
    const QColor& color(int style) const { return colors_[static_cast<std::size_t>(style)]; }

private:
    std::array<QFont, STYLE_COUNT> fonts_;
    std::vector<QFontMetricsF> metrics_;
    std::array<QColor, STYLE_COUNT> colors_;
};

enum class Kind { Title, Heading, Blocks, TableTitle, TableHeader, Row, Payment };

const char* kind_name(Kind kind) {
    switch (kind) {
        case Kind::Title:
            return "title";
        case Kind::Heading:
            return "heading";
        case Kind::Blocks:
            return "blocks";
        case Kind::TableTitle:
            return "table-title";
        case Kind::TableHeader:
            return "table-header";
        case Kind::Row:
            return "row";
        case Kind::Payment:
            return "payment";
    }
    return "";
}

// Where a table's columns lie: x[i] to x[i + 1] is column i.
struct TableGeometry {
    const readable::Table* table = nullptr;
    std::vector<double> x;
    std::size_t details_from = 0;  // details run under the columns from this one on
    std::size_t header_piece = 0;  // repeated at the top of a page the table runs on to
    bool has_header = false;
};

struct Piece {
    Kind kind;
    const void* source = nullptr;  // the Section, BlockRow, Table or PaymentBox shown
    std::size_t row = 0;           // the row of a Row piece
    std::size_t table = 0;         // its TableGeometry, for table pieces
    double height = 0;
    double space_before = 0;  // dropped at the top of a page
    bool keep_with_next = false;
};

struct Placement {
    std::size_t piece;
    double y;
};

QString caps(const std::string& text) {
    return qt(text).toUpper();
}

}  // namespace

struct ReadablePages::Impl {
    const readable::ReadableInvoice& invoice;
    QSizeF body;
    Fonts fonts;
    std::vector<TableGeometry> tables;
    std::vector<Piece> pieces;
    std::vector<std::vector<Placement>> pages;

    Impl(const readable::ReadableInvoice& source, QSizeF size, QPaintDevice& device)
        : invoice(source), body(size), fonts(device) {}

    const QFontMetricsF& metrics(int style) const { return fonts.metrics(style); }

    // --- text -----------------------------------------------------------------------------

    // Draws (when `painter` is set) and measures the spans wrapped to `width`; returns the height.
    double text(QPainter* painter, const std::vector<Span>& spans, double x, double y, double width, bool right = false,
                bool center = false) const {
        const auto metrics_of = [this](int style) -> const QFontMetricsF& { return metrics(style); };
        const std::vector<WrappedLine> lines = wrap_spans(spans, width, metrics_of);
        const int first_style = spans.empty() ? BASE : spans.front().style;
        double top = y;
        int current = -1;
        for (const WrappedLine& line : lines) {
            double ascent = 0;
            double height = 0;
            for (const PlacedWord& word : line.words) {
                ascent = std::max(ascent, metrics(word.style).ascent());
                height = std::max(height, metrics(word.style).lineSpacing());
            }
            if (line.words.empty()) height = metrics(first_style).lineSpacing();
            if (painter) {
                const double shift = right ? width - line.width : center ? (width - line.width) / 2 : 0;
                // Words of one style that follow at a space's distance go out as one text, so the
                // PDF's text reads and copies as the line it is.
                std::size_t i = 0;
                while (i < line.words.size()) {
                    const PlacedWord& first = line.words[i];
                    QString run = first.text;
                    double end = first.x + first.width;
                    std::size_t next = i + 1;
                    const double space = metrics(first.style).horizontalAdvance(QLatin1Char(' '));
                    while (next < line.words.size() && line.words[next].style == first.style &&
                           std::abs(line.words[next].x - end - space) < 0.01) {
                        run += QLatin1Char(' ') + line.words[next].text;
                        end = line.words[next].x + line.words[next].width;
                        ++next;
                    }
                    if (first.style != current) {
                        current = first.style;
                        painter->setFont(fonts.font(current));
                        painter->setPen(fonts.color(current));
                    }
                    painter->drawText(QPointF(x + shift + first.x, top + ascent), run);
                    i = next;
                }
            }
            top += height;
        }
        return top - y;
    }

    double text(QPainter* painter, const QString& content, int style, double x, double y, double width,
                bool right = false) const {
        return text(painter, {Span{content, style}}, x, y, width, right);
    }

    // --- pieces ---------------------------------------------------------------------------

    double title(QPainter* painter) const {
        QString heading = qt(invoice.title);
        if (!invoice.number.text.empty()) heading += QStringLiteral(" Nr. ") + qt(invoice.number.text);
        double height = text(painter, heading, TITLE, 0, 0, body.width()) + 2;
        QString line = qt(invoice.seller_name);
        if (!invoice.issue_date.text.empty())
            line += (line.isEmpty() ? QStringLiteral("vom ") : QStringLiteral(" · vom ")) + qt(invoice.issue_date.text);
        if (!line.isEmpty()) height += text(painter, line, LABEL, 0, height, body.width()) + 6;
        return height;
    }

    double heading(QPainter* painter, const readable::Section& section) const {
        constexpr double pad = 3;
        const double inner = text(nullptr, qt(section.title), HEADING, 4, 0, body.width() - 8);
        if (painter) {
            painter->fillRect(QRectF(0, 0, body.width(), inner + 2 * pad), QColor(LIGHT_BLUE));
            text(painter, qt(section.title), HEADING, 4, pad, body.width() - 8);
        }
        return inner + 2 * pad + 6;
    }

    // As wide as the longest label on one line, but leaving the values most of the block.
    double label_column(const readable::Block& source, double width) const {
        double widest = 0;
        double longest_word = 0;
        for (const readable::Field& field : source.fields) {
            widest = std::max(widest, metrics(LABEL).horizontalAdvance(qt(field.label)));
            longest_word = std::max(longest_word, longest_word_width(qt(field.label), metrics(LABEL)));
        }
        return std::max(longest_word, std::min({widest, LABEL_WIDTH, width * 0.42})) + 8;
    }

    double block(QPainter* painter, const readable::Block& source, double x, double width) const {
        double y = text(painter, caps(source.title), CAPS, x, 0, width) + 3;
        bool first = source.first_line_is_name;
        for (const readable::Value& line : source.lines) {
            y += text(painter, qt(line.text), first ? BOLD : BASE, x, y, width);
            first = false;
        }
        if (source.fields.empty()) return y;
        if (!source.lines.empty()) y += 2;
        const double label_width = label_column(source, width);
        for (const readable::Field& field : source.fields) {
            y += 1;
            const int style = field.emphasis ? EMPHASIS : BASE;
            const QString value_text = qt(field.value.text);
            if (longest_word_width(value_text, metrics(style)) > width - label_width &&
                longest_word_width(value_text, metrics(style)) <= width) {
                // A word too long for the value column: the value goes under its label, whole.
                y += text(painter, qt(field.label), LABEL, x, y, width);
                y += text(painter, value_text, style, x, y, width) + 1;
                continue;
            }
            const double label = text(painter, qt(field.label), LABEL, x, y, label_width - 6);
            const double value = text(painter, value_text, style, x + label_width, y, width - label_width);
            y += std::max(label, value) + 1;
        }
        return y;
    }

    double blocks(QPainter* painter, const readable::BlockRow& row) const {
        const std::size_t count = row.blocks.size();
        if (count == 0) return 0;
        const double width = (body.width() - BLOCK_GAP * static_cast<double>(count - 1)) / static_cast<double>(count);
        double height = 0;
        for (std::size_t i = 0; i < count; ++i)
            height =
                std::max(height, block(painter, row.blocks[i], static_cast<double>(i) * (width + BLOCK_GAP), width));
        return height;
    }

    double table_title(QPainter* painter, const readable::Table& table) const {
        return text(painter, caps(table.title), CAPS, 0, 0, body.width()) + 2;
    }

    int cell_style(const readable::Table& table, const readable::Row& row, std::size_t column) const {
        if (row.emphasis) return BOLD;
        if (column == 1 && table.term == "BG-25" && row.level == 0) return BOLD;
        return BASE;
    }

    static std::vector<Span> detail_spans(const readable::Field& field) {
        return {Span{qt(field.label) + QStringLiteral(": "), SMALL_LABEL}, Span{qt(field.value.text), SMALL}};
    }

    // Column widths from the content: each at least its longest word, numbers as wide as they
    // are; what is left goes to the columns that would wrap, by how much they would.
    TableGeometry measure_table(const readable::Table& table) const {
        TableGeometry geometry;
        geometry.table = &table;
        const std::size_t columns = table.columns.size();
        geometry.details_from = columns >= 3 ? 1 : 0;
        geometry.has_header = std::any_of(table.columns.begin(), table.columns.end(),
                                          [](const readable::Column& c) { return !c.title.empty(); });
        // Two-column tables (the totals) take the right part of the page, as on a printed invoice.
        const double left = columns == 2 ? body.width() * 0.4 : 0;
        const double width = body.width() - left;
        std::vector<ColumnNeed> needs(columns);
        const auto consider = [&](std::size_t column, const QString& content, int style, double indent) {
            const QFontMetricsF& m = metrics(style);
            needs[column].word = std::max(needs[column].word, longest_word_width(content, m) + indent);
            double line_width = 0;
            for (const QString& line : content.split(QLatin1Char('\n')))
                line_width = std::max(line_width, m.horizontalAdvance(line));
            needs[column].line = std::max(needs[column].line, line_width + indent);
        };
        for (std::size_t c = 0; c < columns; ++c) consider(c, qt(table.columns[c].title), COLUMN_TITLE, 0);
        for (const readable::Row& row : table.rows) {
            for (std::size_t c = 0; c < columns && c < row.cells.size(); ++c)
                consider(c, qt(row.cells[c].text), cell_style(table, row, c), c == 0 ? LEVEL_INDENT * row.level : 0);
        }
        std::size_t widest = 0;
        for (std::size_t c = 0; c < columns; ++c) {
            // Amounts and quantities stay on one line where they can; a hair more for rounding.
            needs[c].keep_line = table.columns[c].align == readable::Align::Right;
            needs[c].word += 2 * CELL_PADDING + 0.5;
            needs[c].line += 2 * CELL_PADDING + 0.5;
            if (table.columns[c].align == readable::Align::Left && needs[c].line > needs[widest].line) widest = c;
        }
        const std::vector<double> widths = column_widths(needs, width, widest);
        geometry.x.push_back(left);
        for (double w : widths) geometry.x.push_back(geometry.x.back() + w);
        return geometry;
    }

    double cell_text(QPainter* painter, const TableGeometry& geometry, std::size_t column, const QString& content,
                     int style, double y, double indent) const {
        const readable::Table& table = *geometry.table;
        const double x = geometry.x[column] + CELL_PADDING + indent;
        const double width = geometry.x[column + 1] - geometry.x[column] - 2 * CELL_PADDING - indent;
        return text(painter, {Span{content, style}}, x, y, width,
                    table.columns[column].align == readable::Align::Right);
    }

    void rules(QPainter* painter, const TableGeometry& geometry, double top, double bottom, std::size_t from) const {
        painter->setPen(QPen(RULE_COLOR, 0.6));
        const double left = geometry.x[from];
        const double right = geometry.x.back();
        painter->drawLine(QPointF(left, top), QPointF(right, top));
        painter->drawLine(QPointF(geometry.x.front(), bottom), QPointF(right, bottom));
        for (std::size_t c = from; c < geometry.x.size(); ++c)
            painter->drawLine(QPointF(geometry.x[c], top), QPointF(geometry.x[c], bottom));
    }

    double table_header(QPainter* painter, const TableGeometry& geometry) const {
        const readable::Table& table = *geometry.table;
        double height = 0;
        for (std::size_t c = 0; c < table.columns.size(); ++c)
            height = std::max(height, cell_text(nullptr, geometry, c, qt(table.columns[c].title), COLUMN_TITLE, 0, 0));
        height += 2 * CELL_PADDING;
        if (painter) {
            painter->fillRect(QRectF(geometry.x.front(), 0, geometry.x.back() - geometry.x.front(), height),
                              QColor(LIGHT_BLUE));
            for (std::size_t c = 0; c < table.columns.size(); ++c)
                cell_text(painter, geometry, c, qt(table.columns[c].title), COLUMN_TITLE, CELL_PADDING, 0);
            rules(painter, geometry, 0, height, 0);
        }
        return height;
    }

    double table_row(QPainter* painter, const TableGeometry& geometry, std::size_t index) const {
        const readable::Table& table = *geometry.table;
        const readable::Row& row = table.rows[index];
        const std::size_t columns = std::min(table.columns.size(), row.cells.size());
        const double indent = LEVEL_INDENT * row.level;
        double cells = 0;
        for (std::size_t c = 0; c < columns; ++c)
            cells = std::max(cells, cell_text(nullptr, geometry, c, qt(row.cells[c].text), cell_style(table, row, c), 0,
                                              c == 0 ? indent : 0));
        cells += 2 * CELL_PADDING;
        double details = 0;
        const double details_x =
            geometry.x[geometry.details_from] + CELL_PADDING + (geometry.details_from == 0 ? indent : 0);
        const double details_width = geometry.x.back() - details_x - CELL_PADDING;
        const auto write_details = [&](QPainter* on) {
            double y = cells + CELL_PADDING;
            for (const readable::Field& field : row.details)
                y += text(on, detail_spans(field), details_x, y, details_width);
            return y - cells + CELL_PADDING;
        };
        if (!row.details.empty()) details = write_details(nullptr);
        const double height = cells + details;
        if (painter) {
            if (row.emphasis)
                painter->fillRect(QRectF(geometry.x.front(), 0, geometry.x.back() - geometry.x.front(), height),
                                  BAND_COLOR);
            for (std::size_t c = 0; c < columns; ++c)
                cell_text(painter, geometry, c, qt(row.cells[c].text), cell_style(table, row, c), CELL_PADDING,
                          c == 0 ? indent : 0);
            if (!row.details.empty()) write_details(painter);
            rules(painter, geometry, 0, cells, 0);
            if (!row.details.empty()) {
                painter->drawLine(QPointF(geometry.x.front(), cells), QPointF(geometry.x.front(), height));
                painter->drawLine(QPointF(geometry.x.back(), cells), QPointF(geometry.x.back(), height));
                if (geometry.details_from > 0)
                    painter->drawLine(QPointF(geometry.x[geometry.details_from], cells),
                                      QPointF(geometry.x[geometry.details_from], height));
                painter->drawLine(QPointF(geometry.x.front(), height), QPointF(geometry.x.back(), height));
            }
        }
        return height;
    }

    // The box's text on the left; each QR code with its caption in a column of its own on the
    // right (two while a discount runs: the discounted amount first).
    double payment(QPainter* painter, const readable::PaymentBox& box) const {
        const std::size_t codes = box.codes.size();
        const double inner = body.width() - 2 * BOX_PADDING;
        const double code_share = codes == 0 ? 0 : codes == 1 ? 0.28 : 0.23;
        const double code_width = inner * code_share;
        const double text_width = inner - code_width * static_cast<double>(codes);
        const double side = std::min(QR_SIDE, code_width - 8);
        double height = block(nullptr, box.block, BOX_PADDING, text_width - BOX_PADDING);
        for (const readable::PaymentCode& code : box.codes) {
            height = std::max(height, side + 4 + text(nullptr, qt(code.caption), SMALL_LABEL, 0, 0, code_width - 4));
        }
        height += 2 * BOX_PADDING;
        if (painter) {
            painter->fillRect(QRectF(0, 0, body.width(), height), BAND_COLOR);
            painter->setPen(QPen(QColor(BLUE), 0.8));
            painter->drawRect(QRectF(0, 0, body.width(), height));
            painter->save();
            painter->translate(0, BOX_PADDING);
            block(painter, box.block, BOX_PADDING, text_width - BOX_PADDING);
            painter->restore();
            for (std::size_t i = 0; i < codes; ++i) {
                const readable::PaymentCode& code = box.codes[i];
                const double column = BOX_PADDING + text_width + code_width * static_cast<double>(i);
                if (code.size > 0)
                    draw_qr(*painter, code, QRectF(column + (code_width - side) / 2, BOX_PADDING, side, side));
                text(painter, {Span{qt(code.caption), SMALL_LABEL}}, column + 2, BOX_PADDING + side + 4, code_width - 4,
                     false, true);
            }
        }
        return height;
    }

    // As vector squares with the quiet zone of four modules: sharp at any zoom and printer.
    static void draw_qr(QPainter& painter, const readable::PaymentCode& code, const QRectF& area) {
        constexpr int quiet = 4;
        const double module = area.width() / (code.size + 2 * quiet);
        painter.fillRect(area, Qt::white);
        const auto dark = [&](int row, int column) {
            return code.modules[static_cast<std::size_t>(row * code.size + column)];
        };
        for (int row = 0; row < code.size; ++row) {
            int column = 0;
            while (column < code.size) {
                if (!dark(row, column)) {
                    ++column;
                    continue;
                }
                int end = column;
                while (end < code.size && dark(row, end)) ++end;
                // A hair wider, so that neighbouring squares leave no seam in a viewer.
                painter.fillRect(QRectF(area.left() + (column + quiet) * module, area.top() + (row + quiet) * module,
                                        (end - column) * module + 0.02, module + 0.02),
                                 Qt::black);
                column = end;
            }
        }
    }

    double draw(QPainter* painter, const Piece& piece) const {
        switch (piece.kind) {
            case Kind::Title:
                return title(painter);
            case Kind::Heading:
                return heading(painter, *static_cast<const readable::Section*>(piece.source));
            case Kind::Blocks:
                return blocks(painter, *static_cast<const readable::BlockRow*>(piece.source));
            case Kind::TableTitle:
                return table_title(painter, *static_cast<const readable::Table*>(piece.source));
            case Kind::TableHeader:
                return table_header(painter, tables[piece.table]);
            case Kind::Row:
                return table_row(painter, tables[piece.table], piece.row);
            case Kind::Payment:
                return payment(painter, *static_cast<const readable::PaymentBox*>(piece.source));
        }
        return 0;
    }

    // --- building and paginating ----------------------------------------------------------

    void add(Piece piece) {
        piece.height = draw(nullptr, piece);
        pieces.push_back(piece);
    }

    bool build(const std::function<bool(std::size_t, std::size_t)>& step) {
        const std::size_t total = readable::position_rows(invoice) + 1;
        std::size_t done = 0;
        add({Kind::Title, nullptr, 0, 0, 0, 0, false});
        for (const readable::Section& section : invoice.sections) {
            add({Kind::Heading, &section, 0, 0, 0, 14, true});
            for (const readable::Part& part : section.parts) {
                if (const auto* row = std::get_if<readable::BlockRow>(&part)) {
                    add({Kind::Blocks, row, 0, 0, 0, 4, false});
                } else if (const auto* box = std::get_if<readable::PaymentBox>(&part)) {
                    add({Kind::Payment, box, 0, 0, 0, 8, false});
                } else if (const auto* table = std::get_if<readable::Table>(&part)) {
                    const std::size_t index = tables.size();
                    tables.push_back(measure_table(*table));
                    if (!table->title.empty()) add({Kind::TableTitle, table, 0, index, 0, 8, true});
                    if (tables[index].has_header) {
                        tables[index].header_piece = pieces.size();
                        add({Kind::TableHeader, table, 0, index, 0, table->title.empty() ? 6.0 : 0.0, true});
                    }
                    for (std::size_t row_index = 0; row_index < table->rows.size(); ++row_index) {
                        const bool first = row_index == 0 && !tables[index].has_header;
                        add({Kind::Row, table, row_index, index, 0, first ? 6.0 : 0.0, false});
                        if (step && ++done % 1000 == 0 && !step(done, total)) return false;
                    }
                }
            }
        }
        // Nothing follows the last piece, so nothing holds it back.
        if (!pieces.empty()) pieces.back().keep_with_next = false;
        return true;
    }

    void paginate() {
        const double page_height = body.height();
        pages.emplace_back();
        double y = 0;
        const auto new_page = [&] {
            pages.emplace_back();
            y = 0;
        };
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const Piece& piece = pieces[i];
            // A heading or column titles go with the piece they introduce.
            double needed = piece.height;
            for (std::size_t j = i; pieces[j].keep_with_next && j + 1 < pieces.size(); ++j)
                needed += pieces[j + 1].space_before + pieces[j + 1].height;
            const bool empty = pages.back().empty();
            double gap = empty ? 0 : piece.space_before;
            if (!empty && y + gap + needed > page_height) {
                new_page();
                gap = 0;
            }
            if (pages.back().empty() && piece.kind == Kind::Row && tables[piece.table].has_header) {
                const std::size_t header = tables[piece.table].header_piece;
                pages.back().push_back({header, 0});
                y = pieces[header].height;
            }
            pages.back().push_back({i, y + gap});
            y += gap + piece.height;
            // Taller than a page: it runs on, cut at the page edges.
            while (y > page_height + 0.01) {
                const double placed_at = pages.back().back().y;
                new_page();
                pages.back().push_back({i, placed_at - page_height});
                y -= page_height;
            }
        }
    }
};

ReadablePages::ReadablePages(const readable::ReadableInvoice& invoice, QSizeF body, QPaintDevice& device,
                             const std::function<bool(std::size_t, std::size_t)>& step)
    : impl_(std::make_unique<Impl>(invoice, body, device)) {
    if (impl_->build(step)) impl_->paginate();
}

ReadablePages::~ReadablePages() = default;

int ReadablePages::page_count() const {
    return static_cast<int>(impl_->pages.size());
}

void ReadablePages::paint_page(QPainter& painter, int index) const {
    const auto& page = impl_->pages.at(static_cast<std::size_t>(index));
    painter.save();
    painter.setClipRect(QRectF(QPointF(0, 0), impl_->body));
    for (const Placement& placement : page) {
        painter.save();
        painter.translate(0, placement.y);
        impl_->draw(&painter, impl_->pieces[placement.piece]);
        painter.restore();
    }
    painter.restore();
}

std::vector<ReadablePages::PieceInfo> ReadablePages::pieces() const {
    std::vector<PieceInfo> result(impl_->pieces.size(), PieceInfo{"", -1, -1});
    for (std::size_t i = 0; i < impl_->pieces.size(); ++i) result[i].kind = kind_name(impl_->pieces[i].kind);
    for (std::size_t page = 0; page < impl_->pages.size(); ++page) {
        for (const Placement& placement : impl_->pages[page]) {
            PieceInfo& info = result[placement.piece];
            if (info.first_page < 0) info.first_page = static_cast<int>(page);
            info.last_page = static_cast<int>(page);
        }
    }
    return result;
}

}  // namespace kolvaro::app
