/*
 * Shows a large read-only UTF-8 text on a grid of equal cells, straight from packed bytes. A text
 * comes with an index of its line starts; byte offsets here count from the first byte after skip_,
 * and only reads from packed_ add skip_ back. Painting and mouse hits find the line by index, then
 * walk its bytes to columns, starting from a stored mark where the line is long. The bytes come
 * through stretch, which keeps a few unpacked windows. Scrolling is the vertical bar's value plus
 * h_offset_ in columns, and the selection is the byte pair anchor_ and cursor_. show_text resets
 * all of it for a new text.
 */
#include "app/tabs/raw_xml/raw_xml_view.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include "text/utf.hpp"

namespace kolvaro::app {
namespace {

constexpr qint64 TAB_WIDTH = 8;
constexpr qreal MARGIN = 4;                   // as QPlainTextEdit's document margin
constexpr std::size_t LONG_LINE = 16 * 1024;  // from here on a line gets column marks
// A walk to a column or byte of a long line begins at the mark before it, so it covers roughly
// this many bytes instead of the whole line.
constexpr std::size_t MARK_SPACING = 4096;
constexpr qint64 KEY_COLUMNS = 4;    // Left and Right
constexpr qint64 WHEEL_COLUMNS = 3;  // per wheel line, sideways
constexpr int DRAG_SCROLL_MS = 40;

// Bytes of the form 10xxxxxx. For "ä", stored as C3 A4, C3 masks to C0 and is a lead byte, A4
// masks to 80 and is a continuation.
bool is_continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The boundary after the code point starting at `at`; a stray byte counts as one code point.
std::size_t next_boundary(const TextStretch& text, std::size_t at, std::size_t end) {
    // The first step is unconditional, so every loop built on this advances even over stray bytes.
    // The caller must have at < end.
    ++at;
    while (at < end && is_continuation(text[at])) ++at;
    return at;
}

std::size_t previous_boundary(const TextStretch& text, std::size_t at, std::size_t begin) {
    // Needs at > begin, since the first step is taken unchecked. The walk stops at begin even if a
    // continuation byte stands there.
    --at;
    while (at > begin && is_continuation(text[at])) --at;
    return at;
}

// Expects the lead byte of a character, as every byte but a tab counts as one cell. A tab goes to
// the next multiple of 8: from column 5 to 8, from column 8 to 16.
qint64 column_after(char c, qint64 column) {
    return c == '\t' ? (column / TAB_WIDTH + 1) * TAB_WIDTH : column + 1;
}

// The column reached at `to` when `from` is at `column`: tabs found by memchr, the runs between
// them counted by their lead bytes, which is what keeps a 50 MB line quick.
qint64 columns_through(const TextStretch& text, std::size_t from, std::size_t to, qint64 column) {
    // For "ab\tc" from column 0, the run "ab" gives 2, the tab lifts that to 8 and "c" ends at 9.
    const char* p = text.at(from);
    const char* const end = text.at(to);
    while (p < end) {
        const auto* tab = static_cast<const char*>(std::memchr(p, '\t', static_cast<std::size_t>(end - p)));
        const char* const run_end = tab ? tab : end;
        qint64 leads = 0;
        for (; p < run_end; ++p) {
            leads += is_continuation(*p) ? 0 : 1;
        }
        // The run must be added before the tab is applied, because the tab stop depends on the
        // column reached.
        column += leads;
        if (!tab) {
            break;
        }
        column = (column / TAB_WIDTH + 1) * TAB_WIDTH;
        p = tab + 1;
    }
    return column;
}

// Lenient: a malformed sequence yields its lead byte, which only matters for word selection.
char32_t code_point_at(const TextStretch& text, std::size_t at, std::size_t end) {
    // Offsets are absolute in the text while the bytes begin at text.base, hence the two
    // subtractions. Cutting at end keeps the decoder inside the stretch.
    const auto step = kolvaro::text::decode_utf8(text.bytes.substr(0, end - text.base), at - text.base);
    return step.valid ? step.code : static_cast<unsigned char>(text[at]);
}

bool is_word_char(char32_t c) {
    return c == U'_' || QChar::isLetterOrNumber(c);
}

// Line starts are stored in 32 bits, and LineIndex::push narrows without checking, so larger texts
// have to be refused before they are indexed.
void check_size(std::size_t size) {
    if (size > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("Der Text ist zu groß für die Anzeige.");
    }
}

}  // namespace

// The metrics come before the text, because show_text sets the scroll range and that divides by
// the line height. The single start 0 stands for one empty line, so there is a line to clamp to
// even without a text.
RawXmlView::RawXmlView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // Sideways scrolling has no bar: h_offset_ is moved by keys, wheel and dragging, so the widest
    // line need not be known up front.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setCursor(Qt::IBeamCursor);
    update_metrics();
    show_text({}, 0, {0});
}

RawXmlView::~RawXmlView() = default;

// --- text -----------------------------------------------------------------------------------

void RawXmlView::set_text(reader::PackedBytes utf8, std::size_t skip, std::vector<std::uint32_t> starts) {
    // The starts must have been built from these same bytes with this same skip; nothing here
    // compares them.
    show_text(std::move(utf8), skip, std::move(starts));
}

void RawXmlView::set_text(std::string_view utf8) {
    show_text(reader::PackedBytes::pack(utf8), 0, line_starts(utf8));
}

void RawXmlView::clear() {
    show_text({}, 0, {0});
}

void RawXmlView::show_text(reader::PackedBytes utf8, std::size_t skip, std::vector<std::uint32_t> starts) {
    // Checked before any member changes, so a text that is refused leaves the old one on display.
    check_size(utf8.size() - skip);
    // The old text and its index go first, so that two large texts are never held together here.
    starts_ = {};
    marks_ = {};
    windows_ = {};
    packed_ = std::move(utf8);
    skip_ = skip;
    // A negative value means not measured yet; max_columns fills it when it is first asked.
    max_columns_ = -1;
    anchor_ = cursor_ = 0;
    dragging_ = false;
    drag_scroll_.stop();
    h_offset_ = 0;
    // The index has to be in place before the scroll bars are updated, as their range comes from
    // the line count.
    starts_ = std::move(starts);
    update_scroll_bars();
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

// Returns the bytes from begin to end, indexed by their absolute offsets. The result is a view
// into a window and owns nothing. The window used longest ago is refilled first, so a view just
// handed out outlives the next three refills, but not a change of text.
TextStretch RawXmlView::stretch(std::size_t begin, std::size_t end) const {
    ++reads_;
    for (Window& window : windows_) {
        // Only a window that holds the whole range will do; a range lying across two windows is
        // unpacked anew.
        if (begin >= window.begin && end <= window.begin + window.bytes.size()) {
            window.used = reads_;
            return {std::string_view(window.bytes).substr(begin - window.begin, end - begin), begin};
        }
    }
    if (begin == end) {
        return {{}, begin};
    }
    // Whole blocks, so that the lines around are read from the same window.
    constexpr std::size_t BLOCK = reader::PackedBytes::BLOCK;
    constexpr std::size_t WINDOWS = 4;
    // Blocks are counted from the start of packed_, so the rounding happens after skip_ is added.
    // With skip 3, begin 10 is packed byte 13; if a block is larger than that it rounds down to 0,
    // and max lifts it to 3. The window then begins at text offset 0 instead of below it.
    const std::size_t from = std::max((begin + skip_) / BLOCK * BLOCK, skip_);
    const std::size_t to = std::min((end + skip_ + BLOCK - 1) / BLOCK * BLOCK, packed_.size());
    if (windows_.size() < WINDOWS) {
        windows_.reserve(WINDOWS);  // never moved, as the views handed out point into them
        windows_.emplace_back();
    }
    Window& window = *std::min_element(windows_.begin(), windows_.end(),
                                       [](const Window& a, const Window& b) { return a.used < b.used; });
    window.bytes = std::string();  // freed before the next is unpacked
    window.bytes = packed_.read(from, to - from);
    window.begin = from - skip_;
    window.used = reads_;
    return {std::string_view(window.bytes).substr(begin - window.begin, end - begin), begin};
}

namespace {

// Line starts over a text that comes in pieces; a CR at the end of one piece may be the first
// half of a CR LF.
class LineIndex {
public:
    LineIndex() { starts_.push_back(0); }

    void add(std::string_view piece) {
        const char* const data = piece.data();
        const char* const end = data + piece.size();
        const char* p = data;
        // Settles a CR that ended the piece before. With "a\r" and then "\nb", the LF belongs to
        // that break and the next line starts at 3; with "b" following instead, it starts at 2. An
        // empty piece leaves the question open.
        if (after_cr_ && p != end) {
            after_cr_ = false;
            if (*p == '\n') {
                ++p;
            }
            push(offset_ + static_cast<std::size_t>(p - data));
        }
        const auto find = [end](const char* from, char c) {
            // An empty view has no buffer at all, and memchr must not see a null pointer.
            if (from == end) {
                return end;
            }
            const void* found = std::memchr(from, c, static_cast<std::size_t>(end - from));
            return found ? static_cast<const char*>(found) : end;
        };
        // Two memchr cursors, so that CR LF files index as fast as LF ones and a lone CR still
        // breaks the line.
        const char* cr = find(p, '\r');
        const char* lf = find(p, '\n');
        // Takes the nearer break each time. "a\r\nb\rc" has its first CR at 1 and LF at 2: both
        // are one break and a line starts at 3. The CR at 4 stands alone and gives 5, so the
        // starts are 0, 3 and 5.
        while (cr != end || lf != end) {
            if (cr + 1 == end && cr < lf) {
                after_cr_ = true;  // the next piece tells
                break;
            }
            const char* after = std::min(cr, lf) + 1;
            // A CR at the very end has left the loop above, so lf points to a real LF here and not
            // to the end mark.
            if (cr < lf && after == lf) {
                ++after;
            }
            push(offset_ + static_cast<std::size_t>(after - data));
            // Only a cursor that has been passed is searched again. Searching both each time would
            // rescan the text up to a distant CR for every LF.
            if (cr < after) {
                cr = find(after, '\r');
            }
            if (lf < after) {
                lf = find(after, '\n');
            }
        }
        offset_ += piece.size();
    }

    std::vector<std::uint32_t> finish() {
        // No further piece can bring an LF, so the CR is a break by itself. "a\r" gives the starts
        // 0 and 2, just as "a\n" does.
        if (after_cr_) {
            push(offset_);
        }
        starts_.shrink_to_fit();
        // Moves the starts out, so the index is spent after this call.
        return std::move(starts_);
    }

private:
    void push(std::size_t start) { starts_.push_back(static_cast<std::uint32_t>(start)); }

    std::vector<std::uint32_t> starts_;
    std::size_t offset_ = 0;
    bool after_cr_ = false;
};

}  // namespace

std::vector<std::uint32_t> line_starts(std::string_view text) {
    check_size(text.size());
    LineIndex index;
    index.add(text);
    return index.finish();
}

std::vector<std::uint32_t> line_starts(const reader::PackedBytes& text, std::size_t skip) {
    check_size(text.size() - skip);
    LineIndex index;
    // The pieces begin at skip while the index counts from 0, which makes the starts relative to
    // the shown text.
    text.for_each_piece(skip, [&index](std::string_view piece) { index.add(piece); });
    return index.finish();
}

QString RawXmlView::text() const {
    // Reads past the windows on purpose of size: the whole text would otherwise stay unpacked in
    // one of them.
    const std::string whole = packed_.read(skip_, text_size());
    return QString::fromUtf8(whole.data(), static_cast<qsizetype>(whole.size()));
}

QString RawXmlView::line_text(qsizetype line) const {
    const std::size_t begin = line_begin(line);
    const std::string bytes = packed_.read(skip_ + begin, line_end(line) - begin);
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The offset just after the line's last character, without its break. It is found by looking at no
// more than two bytes before the next line's start: for "ab\r\n" the next start is 4, LF and CR
// are dropped, and the result is 2.
std::size_t RawXmlView::line_end(qsizetype line) const {
    const std::size_t begin = line_begin(line);
    if (line + 1 >= line_count()) {
        return text_size();
    }
    std::size_t end = line_begin(line + 1);
    const TextStretch text = stretch(end - std::min<std::size_t>(2, end - begin), end);
    // LF is tested before CR, since that is their order from the back. The checks against begin
    // keep an empty line from reaching into the one before.
    if (end > begin && text[end - 1] == '\n') {
        --end;
    }
    if (end > begin && text[end - 1] == '\r') {
        --end;
    }
    return end;
}

qsizetype RawXmlView::line_of(std::size_t offset) const {
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), offset);
    return static_cast<qsizetype>(it - starts_.begin()) - 1;
}

// --- columns --------------------------------------------------------------------------------

const std::vector<RawXmlView::Mark>& RawXmlView::marks(qsizetype line) const {
    // Marks are built when a long line is first asked for and kept until the text changes. The
    // first is the line's begin at column 0, so the list is not empty, and both byte and column
    // rise along it, as the binary searches need.
    const auto [it, inserted] = marks_.try_emplace(line);
    if (inserted) {
        auto& out = it->second;
        const std::size_t end = line_end(line);
        std::size_t at = line_begin(line);
        qint64 column = 0;
        out.push_back({at, column});
        while (end - at > MARK_SPACING) {
            std::size_t next = at + MARK_SPACING;
            // Read a stretch at a time, so that a line of many blocks is never unpacked whole.
            const std::size_t limit = std::min(end, next + MARK_SPACING);
            const TextStretch text = stretch(at, limit);
            // A mark has to lie on a lead byte, because walks that start from it decode from
            // there.
            while (next < limit && is_continuation(text[next])) {
                ++next;
            }
            column = columns_through(text, at, next, column);
            at = next;
            out.push_back({at, column});
        }
    }
    return it->second;
}

RawXmlView::Mark RawXmlView::mark_before_column(qsizetype line, qint64 column) const {
    // A short line is cheap to walk from its begin, so it gets no entry in marks_.
    if (line_end(line) - line_begin(line) < LONG_LINE) {
        return {line_begin(line), 0};
    }
    const auto& all = marks(line);
    // Searches for the last mark at or before the column. With marks at columns 0, 4096 and 8192,
    // column 5000 starts from 4096.
    const auto it =
        std::upper_bound(all.begin(), all.end(), column, [](qint64 c, const Mark& mark) { return c < mark.column; });
    return it == all.begin() ? all.front() : *(it - 1);
}

RawXmlView::Mark RawXmlView::mark_before_byte(qsizetype line, std::size_t offset) const {
    if (line_end(line) - line_begin(line) < LONG_LINE) {
        return {line_begin(line), 0};
    }
    const auto& all = marks(line);
    const auto it =
        std::upper_bound(all.begin(), all.end(), offset, [](std::size_t o, const Mark& mark) { return o < mark.byte; });
    return it == all.begin() ? all.front() : *(it - 1);
}

qint64 RawXmlView::column_of(qsizetype line, std::size_t offset) const {
    // An offset inside the line break counts as the line's end, so the break adds no columns.
    offset = std::min(offset, line_end(line));
    const Mark mark = mark_before_byte(line, offset);
    return columns_between(mark.byte, offset, mark.column);
}

// A byte offset far enough to cover `columns` cells after the mark: a UTF-8 character has at most
// four bytes, and two cells are spare. 100 columns need no more than 4 * 102 = 408 bytes. A tab
// spans several cells with one byte, so it only makes the reach more generous.
std::size_t RawXmlView::within_reach(qsizetype line, const Mark& mark, qint64 columns, std::size_t end) const {
    if (end - line_begin(line) < LONG_LINE) {
        return end;
    }
    return std::min(end, mark.byte + 4 * static_cast<std::size_t>(std::max<qint64>(columns, 0) + 2));
}

// Goes through the range a block's length at a time, so a very long line is not unpacked in one
// go. The running column is passed on from part to part, since a tab's width depends on it.
qint64 RawXmlView::columns_between(std::size_t from, std::size_t to, qint64 column) const {
    // Lead bytes and tabs count the columns, so a stretch may end inside a character.
    while (from < to) {
        const std::size_t until = std::min(to, from + reader::PackedBytes::BLOCK);
        column = columns_through(stretch(from, until), from, until, column);
        from = until;
    }
    return column;
}

qint64 RawXmlView::max_columns() const {
    if (max_columns_ < 0) {
        qint64 widest = 0;
        // Walks the entire text once, which is why callers put it off until a column to the right
        // is wanted.
        for (qsizetype line = 0; line < line_count(); ++line) {
            const std::size_t begin = line_begin(line);
            const std::size_t end = line_end(line);
            widest = std::max(widest, columns_between(begin, end, 0));
        }
        max_columns_ = widest;
    }
    return max_columns_;
}

// --- geometry -------------------------------------------------------------------------------

void RawXmlView::update_metrics() {
    // Measured over a run so that the painter's rounding of glyph advances is included.
    const QFontMetricsF metrics(font(), viewport());
    cell_width_ = metrics.horizontalAdvance(QString(100, QLatin1Char('x'))) / 100.0;
    // Written as a negation so that NaN is caught too. Columns are computed by dividing by this
    // width.
    if (!(cell_width_ > 0)) {
        cell_width_ = 1;
    }
    const QFontMetrics whole(font(), viewport());
    line_height_ = std::max(1, whole.lineSpacing());
    ascent_ = whole.ascent();
    // The cached advances were measured in the former font.
    advances_.clear();
}

qreal RawXmlView::glyph_advance(char32_t c) const {
    const auto it = advances_.find(c);
    if (it != advances_.end()) {
        return it->second;
    }
    const qreal advance = QFontMetricsF(font(), viewport()).horizontalAdvance(QString::fromUcs4(&c, 1));
    // Each code point is measured once per font, as measuring on every repaint would be slow for
    // texts full of non-ASCII characters.
    advances_.emplace(c, advance);
    return advance;
}

int RawXmlView::visible_lines() const {
    // Counts whole lines only, so a line cut by the lower edge does not shorten the scroll range.
    // At least 1, even for a view without height.
    return std::max(1, static_cast<int>((viewport()->height() - MARGIN) / line_height_));
}

qint64 RawXmlView::visible_columns() const {
    // Rounded up, unlike the lines: a column cut by the right edge counts.
    return std::max<qint64>(1, static_cast<qint64>(std::ceil((viewport()->width() - MARGIN) / cell_width_)));
}

void RawXmlView::update_scroll_bars() {
    QScrollBar* const bar = verticalScrollBar();
    const int lines = visible_lines();
    // The bar's value is the index of the top line. With 100 lines and 30 visible it runs from 0
    // to 70, which puts the last line at the bottom. A text shorter than the view gives 0, and the
    // upper bound keeps the count within the bar's int.
    bar->setRange(
        0, std::max(0, static_cast<int>(std::min<qsizetype>(line_count() - lines, std::numeric_limits<int>::max()))));
    bar->setPageStep(lines);
    bar->setSingleStep(1);
}

int RawXmlView::first_visible_line() const {
    return verticalScrollBar()->value();
}

QRectF RawXmlView::cell_rect(qsizetype line, qint64 column) const {
    return QRectF(MARGIN + static_cast<qreal>(column - h_offset_) * cell_width_,
                  MARGIN + static_cast<qreal>(line - first_visible_line()) * line_height_, cell_width_, line_height_);
}

void RawXmlView::set_horizontal_offset(qint64 columns) {
    // The widest line is measured only once somebody looks to the right.
    const qint64 limit = columns > 0 ? std::max<qint64>(0, max_columns() + 1 - visible_columns()) : 0;
    columns = std::clamp<qint64>(columns, 0, limit);
    if (columns != h_offset_) {
        h_offset_ = columns;
        viewport()->update();
    }
}

// With `nearest` the result is the boundary closest to the point, as needed for placing a
// selection's end; without it, the start of the character under the point. At column 3.6 of
// "abcdef" the first gives offset 4, the second 3.
std::size_t RawXmlView::offset_at(QPointF point, bool nearest) const {
    // Points above or below the viewport are valid during a drag. They map to lines outside the
    // screen and are clamped to the text's first and last line.
    const qsizetype line = std::clamp<qsizetype>(
        first_visible_line() + static_cast<qsizetype>(std::floor((point.y() - MARGIN) / line_height_)), 0,
        line_count() - 1);
    const std::size_t end = line_end(line);
    const qreal column = static_cast<qreal>(h_offset_) + (point.x() - MARGIN) / cell_width_;
    if (column <= 0) {
        return line_begin(line);
    }
    const Mark mark = mark_before_column(line, static_cast<qint64>(column));
    std::size_t at = mark.byte;
    qint64 c = mark.column;
    // A point lies on the screen, so a long line is read only up to the screen's right edge.
    const std::size_t limit = within_reach(line, mark, static_cast<qint64>(column) - mark.column + 1, end);
    const TextStretch text = stretch(at, limit);
    while (at < limit) {
        const qint64 next = column_after(text[at], c);
        if (nearest ? column < static_cast<qreal>(c + next) / 2 : column < static_cast<qreal>(next)) {
            return at;
        }
        c = next;
        at = next_boundary(text, at, limit);
    }
    // A point right of the text lands on the line's end, before its break.
    return at;
}

// --- selection ------------------------------------------------------------------------------

void RawXmlView::set_selection(std::size_t anchor, std::size_t cursor) {
    // Mouse moves that stay on the same boundary cause no repaint.
    if (anchor != anchor_ || cursor != cursor_) {
        anchor_ = anchor;
        cursor_ = cursor;
        viewport()->update();
    }
}

QString RawXmlView::selected_text() const {
    // The cursor lies before the anchor after a drag to the left or upwards, so the two are sorted
    // first.
    const std::size_t from = std::min(anchor_, cursor_);
    const std::size_t to = std::max(anchor_, cursor_);
    const std::string bytes = packed_.read(skip_ + from, to - from);
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

void RawXmlView::select_all() {
    set_selection(0, text_size());
}

void RawXmlView::copy() const {
    // Without a selection the clipboard keeps what it has.
    if (has_selection()) {
        QGuiApplication::clipboard()->setText(selected_text());
    }
}

void RawXmlView::select_word_at(std::size_t offset) {
    const qsizetype line = line_of(offset);
    const std::size_t line_stop = line_end(line);
    // Right of the text there is no character to take, so the selection collapses to the line's
    // end.
    if (offset >= line_stop) {
        set_selection(line_stop, line_stop);
        return;
    }
    const std::size_t end = std::min(line_stop, offset + LONG_LINE);
    // A word is looked for within a long line's neighbourhood only, from a code point's start.
    std::size_t begin = std::max<std::size_t>(line_begin(line), offset > LONG_LINE ? offset - LONG_LINE : 0);
    const TextStretch text = stretch(begin, end);
    // Going back a fixed number of bytes can land inside a character; begin moves on to the next
    // lead byte.
    while (begin < offset && is_continuation(text[begin])) {
        ++begin;
    }
    std::size_t from = offset;
    // At least the character under the pointer is selected, even if it belongs to no word.
    std::size_t to = next_boundary(text, offset, end);
    if (is_word_char(code_point_at(text, offset, end))) {
        // Grows the range to both sides while word characters follow. In "ram:ID", starting on the
        // "D", it goes back to the "I" and stops at the colon, so "ID" is selected.
        while (from > begin) {
            const std::size_t before = previous_boundary(text, from, begin);
            if (!is_word_char(code_point_at(text, before, end))) {
                break;
            }
            from = before;
        }
        while (to < end && is_word_char(code_point_at(text, to, end))) {
            to = next_boundary(text, to, end);
        }
    }
    set_selection(from, to);
}

QMenu* RawXmlView::create_context_menu(QWidget* parent) {
    auto* const menu = new QMenu(parent);
    QAction* const copy_action = menu->addAction(QStringLiteral("Kopieren"), this, [this] { copy(); });
    copy_action->setShortcut(QKeySequence::Copy);
    // Enabled or not is decided when the menu is built, so a menu should be made for each use and
    // not kept.
    copy_action->setEnabled(has_selection());
    QAction* const all_action = menu->addAction(QStringLiteral("Alles auswählen"), this, [this] { select_all(); });
    all_action->setShortcut(QKeySequence::SelectAll);
    all_action->setEnabled(text_size() > 0);
    return menu;
}

// --- events ---------------------------------------------------------------------------------

bool RawXmlView::event(QEvent* event) {
    // Copy and select all belong to the view while it has the focus, whatever the window binds.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* const key = static_cast<QKeyEvent*>(event);
        if (key == QKeySequence::Copy || key == QKeySequence::SelectAll) {
            // Accepting the override makes Qt deliver the combination as an ordinary key press,
            // which keyPressEvent then handles.
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void RawXmlView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        // The new line height must be known before the scroll range is worked out from it.
        update_metrics();
        update_scroll_bars();
        viewport()->update();
    }
    QAbstractScrollArea::changeEvent(event);
}

void RawXmlView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    update_scroll_bars();
    // A wider view lowers the limit, so the offset is clamped again. An offset above 0 means the
    // widest line is already measured, so resizing does not trigger that walk.
    if (h_offset_ > 0) {
        set_horizontal_offset(h_offset_);
    }
}

void RawXmlView::scrollContentsBy(int, int) {
    // Painting reads the bar's value afresh, so a repaint is all that scrolling needs.
    viewport()->update();
}

qreal RawXmlView::x_of_column(qint64 column) const {
    return MARGIN + static_cast<qreal>(column - h_offset_) * cell_width_;
}

void RawXmlView::draw_segments(QPainter& painter, const std::vector<Segment>& segments, qreal baseline,
                               const QColor& colour) const {
    painter.setPen(colour);
    for (const Segment& segment : segments) {
        const qreal x = x_of_column(segment.column);
        // A negative advance marks a run whose characters each fill their cell, so it can be drawn
        // as one string without leaving the grid.
        if (segment.advance < 0) {
            painter.drawText(QPointF(x, baseline), segment.text);
        } else if (segment.advance > cell_width_) {
            // Wider than a cell (an emoji, a CJK character): squeezed into it.
            painter.save();
            // Moving the origin first makes the scaling start at the cell's left edge; scaled the
            // other way round, the position would shrink as well.
            painter.translate(x, baseline);
            painter.scale(cell_width_ / segment.advance, 1);
            painter.drawText(QPointF(0, 0), segment.text);
            painter.restore();
        } else {
            // A narrower glyph is centred: with a cell of 8 and an advance of 6 it moves right by
            // 1.
            painter.drawText(QPointF(x + (cell_width_ - segment.advance) / 2, baseline), segment.text);
        }
    }
}

// Turns the visible part of a line into segments to draw and notes where it begins and ends in
// bytes and columns. Selection ends that fall inside the part are recorded as columns on the way;
// selected_columns works out those outside.
RawXmlView::VisibleLine RawXmlView::lay_out_line(qsizetype line, qint64 first_column, qint64 last_column,
                                                 std::size_t sel_begin, std::size_t sel_end) const {
    // Only the visible cells are converted: from the code point that reaches the first column
    // to the one cut by the right edge.
    const Mark mark = mark_before_column(line, first_column);
    const std::size_t end = within_reach(line, mark, last_column - mark.column, line_end(line));
    const TextStretch text = stretch(mark.byte, end);
    std::size_t at = mark.byte;
    qint64 column = mark.column;
    while (at < end) {
        const qint64 next = column_after(text[at], column);
        // Stops at the character that reaches past the first column, not the one starting there.
        // With first_column 5, a tab at column 2 ends at 8 and is still laid out; what lies left
        // of the view is clipped.
        if (next > first_column) {
            break;
        }
        column = next;
        at = next_boundary(text, at, end);
    }
    VisibleLine shown;
    shown.begin_byte = at;
    shown.begin_column = column;
    // Runs of characters that fill their cells exactly are drawn as one string each; any
    // other character is fitted into its own cell, so that the grid never drifts.
    QString piece;
    qint64 piece_start = column;
    std::size_t run = at;
    // Appends the bytes from run up to at. It must therefore be called before at moves past a
    // character that is to be replaced.
    const auto take_run = [&] { piece += QString::fromUtf8(text.at(run), static_cast<qsizetype>(at - run)); };
    const auto close_piece = [&] {
        take_run();
        if (!piece.isEmpty()) {
            shown.segments.push_back({piece_start, std::move(piece), -1});
        }
        piece = QString();
    };
    while (at < end && column < last_column) {
        // Exact comparison works because selection offsets lie on character boundaries, and at
        // stops on each of them.
        if (at == sel_begin) {
            shown.selection_from = column;
        }
        if (at == sel_end) {
            shown.selection_to = column;
        }
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte == '\t') {
            take_run();
            const qint64 next = column_after(text[at], column);
            // A tab becomes as many spaces as it spans, three from column 5 to 8, so that the run
            // goes on in the same string.
            piece += QString(static_cast<qsizetype>(next - column), QLatin1Char(' '));
            column = next;
            run = ++at;
        } else if (byte >= 0x20 && byte < 0x7F) {
            ++column;
            ++at;
        } else {
            // Control characters show as their pictures, one cell wide like the rest.
            const std::size_t after = next_boundary(text, at, end);
            // The control pictures begin at U+2400 in the order of the control codes, so 0x1B
            // shows as U+241B; DEL has its own at U+2421.
            const char32_t c = byte < 0x20 ? 0x2400 + byte : byte == 0x7F ? 0x2421 : code_point_at(text, at, end);
            const qreal advance = glyph_advance(c);
            if (std::abs(advance - cell_width_) < 0.01) {
                // A fitting non-ASCII character stays in the run as it is. A control character has
                // to be swapped for its picture, so the run is taken up to here and starts again
                // after it.
                if (byte < 0x80) {
                    take_run();
                    piece += QChar(static_cast<char16_t>(c));
                    run = after;
                }
            } else {
                // The text so far is closed first, since this character gets a segment of its own
                // and the next string begins one cell further on.
                close_piece();
                shown.segments.push_back({column, QString::fromUcs4(&c, 1), advance});
                run = after;
                piece_start = column + 1;
            }
            ++column;
            at = after;
        }
    }
    // The last run is still pending when the loop ends.
    close_piece();
    shown.end_byte = at;
    shown.end_column = column;
    return shown;
}

// The cells of this line to highlight, as first column and column after the last, or nothing if no
// visible cell is selected. Selection ends outside the laid-out part are moved to its edges.
std::optional<std::pair<qint64, qint64>> RawXmlView::selected_columns(qsizetype line, const VisibleLine& shown,
                                                                      std::size_t sel_begin,
                                                                      std::size_t sel_end) const {
    const std::size_t begin = line_begin(line);
    const std::size_t end = line_end(line);
    const std::size_t next_line = line + 1 < line_count() ? line_begin(line + 1) : text_size();
    if (!(sel_begin < sel_end && sel_begin < next_line && sel_end > begin)) {
        return std::nullopt;
    }
    // A selected line break shows as one more cell after the line's end.
    const bool end_visible = shown.end_byte == end;
    qint64 from = -1;
    // A selection that starts at the line's end covers only the break, and shows only if that end
    // is on screen.
    if (sel_begin <= shown.begin_byte) {
        from = shown.begin_column;
    } else if (sel_begin >= shown.end_byte) {
        from = end_visible ? shown.end_column : -1;
    } else {
        from = shown.selection_from;
    }
    qint64 to = -1;
    if (sel_end >= shown.end_byte) {
        // A line of 10 columns selected together with its break gives 0 to 11. The last line has
        // no break, so no selection reaches past its end.
        to = shown.end_column + (end_visible && sel_end > end ? 1 : 0);
    } else if (sel_end > shown.begin_byte) {
        to = shown.selection_to;
    }
    // If the selection lies wholly left or right of the visible cells, one end stays at -1 or the
    // range comes out empty.
    if (from >= 0 && to > from) {
        return std::make_pair(from, to);
    }
    return std::nullopt;
}

void RawXmlView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.setFont(font());
    // Keeps characters that are scrolled partly out on the left from being drawn into the margin.
    painter.setClipRect(QRectF(MARGIN, 0, viewport()->width() - MARGIN, viewport()->height()), Qt::IntersectClip);
    const QColor text_colour = palette().color(QPalette::Text);
    const QColor highlight = palette().color(QPalette::Highlight);
    const QColor highlighted_text = palette().color(QPalette::HighlightedText);
    const std::size_t sel_begin = std::min(anchor_, cursor_);
    const std::size_t sel_end = std::max(anchor_, cursor_);
    const qint64 first_column = h_offset_;
    const qint64 last_column = h_offset_ + visible_columns() + 1;  // the cell cut by the right edge too
    const int first = first_visible_line();
    const QRect area = event->rect();

    for (qsizetype line = first; line < line_count(); ++line) {
        const qreal top = MARGIN + static_cast<qreal>(line - first) * line_height_;
        if (top > area.bottom()) {
            break;
        }
        // Lines outside the area to repaint are skipped before they are laid out, so their bytes
        // need not be unpacked.
        if (top + line_height_ < area.top()) {
            continue;
        }
        const VisibleLine shown = lay_out_line(line, first_column, last_column, sel_begin, sel_end);
        const qreal baseline = top + ascent_;
        draw_segments(painter, shown.segments, baseline, text_colour);
        if (const auto selected = selected_columns(line, shown, sel_begin, sel_end)) {
            const QRectF cells(x_of_column(selected->first), top,
                               static_cast<qreal>(selected->second - selected->first) * cell_width_, line_height_);
            painter.save();
            // The same segments are drawn again in the other colour, clipped to the selected
            // cells. Text keeps its exact position that way, even where the selection begins
            // within a segment.
            painter.setClipRect(cells, Qt::IntersectClip);
            painter.fillRect(cells, highlight);
            draw_segments(painter, shown.segments, baseline, highlighted_text);
            painter.restore();
        }
    }
}

void RawXmlView::keyPressEvent(QKeyEvent* event) {
    if (event == QKeySequence::Copy) {
        copy();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        select_all();
        return;
    }
    // There is no text caret: the arrow and page keys move the view and leave the selection alone.
    QScrollBar* const bar = verticalScrollBar();
    const bool control = event->modifiers().testFlag(Qt::ControlModifier);
    switch (event->key()) {
        case Qt::Key_Up:
            bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
            break;
        case Qt::Key_Down:
            bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            break;
        case Qt::Key_PageUp:
            bar->triggerAction(QAbstractSlider::SliderPageStepSub);
            break;
        case Qt::Key_PageDown:
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
            break;
        case Qt::Key_Left:
            set_horizontal_offset(h_offset_ - KEY_COLUMNS);
            break;
        case Qt::Key_Right:
            set_horizontal_offset(h_offset_ + KEY_COLUMNS);
            break;
        case Qt::Key_Home:
            if (control) {
                bar->triggerAction(QAbstractSlider::SliderToMinimum);
            }
            set_horizontal_offset(0);
            break;
        case Qt::Key_End:
            if (control) {
                bar->triggerAction(QAbstractSlider::SliderToMaximum);
            } else {
                // To the end of the longest line on screen, not of the whole text.
                qint64 widest = 0;
                // One line more than the whole ones, to include the line cut by the lower edge.
                const qsizetype last = std::min<qsizetype>(line_count(), first_visible_line() + visible_lines() + 1);
                for (qsizetype line = first_visible_line(); line < last; ++line) {
                    widest = std::max(widest, column_of(line, line_end(line)));
                }
                set_horizontal_offset(widest + 1 - visible_columns());
            }
            break;
        default:
            QAbstractScrollArea::keyPressEvent(event);
            // Returns before the accept below, so that keys not used here can go on to the parent.
            return;
    }
    event->accept();
}

void RawXmlView::wheelEvent(QWheelEvent* event) {
    // A usual wheel notch reports 120, so this is the number of lines to move, with fractions from
    // finer devices.
    QPointF turn = QPointF(event->angleDelta()) / 120.0 * QApplication::wheelScrollLines();
    // Shift turns the wheel sideways, unless the event already brings a horizontal part.
    if (event->modifiers().testFlag(Qt::ShiftModifier) && turn.x() == 0) {
        turn = QPointF(turn.y(), 0);
    }
    // Fractions are saved up, or slow touchpad moves would be lost. At 3 lines per notch a delta
    // of 20 is half a line: the first event moves nothing, the second moves one line and leaves 0.
    // Truncation towards zero makes this work in both directions.
    wheel_rest_ += turn;
    const auto across = static_cast<qint64>(wheel_rest_.x());
    const auto down = static_cast<int>(wheel_rest_.y());
    wheel_rest_ -= QPointF(static_cast<qreal>(across), down);
    if (across != 0) {
        set_horizontal_offset(h_offset_ - across * WHEEL_COLUMNS);
    }
    if (down != 0) {
        verticalScrollBar()->setValue(verticalScrollBar()->value() - down);
    }
    event->accept();
}

void RawXmlView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const std::size_t at = offset_at(event->position());
    // With Shift the anchor stays and the selection is extended to the click.
    set_selection(event->modifiers().testFlag(Qt::ShiftModifier) ? anchor_ : at, at);
    dragging_ = true;
    drag_point_ = event->position();
    event->accept();
}

void RawXmlView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_ || !event->buttons().testFlag(Qt::LeftButton)) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    drag_to(event->position());
    event->accept();
}

void RawXmlView::drag_to(QPointF point) {
    drag_point_ = point;
    set_selection(anchor_, offset_at(point));
    // Outside the view the text keeps moving under the pointer until it comes back.
    if (viewport()->rect().contains(point.toPoint())) {
        drag_scroll_.stop();
    } else if (!drag_scroll_.isActive()) {
        drag_scroll_.start(DRAG_SCROLL_MS, this);
    }
}

void RawXmlView::timerEvent(QTimerEvent* event) {
    if (event->timerId() != drag_scroll_.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    const QRect inside = viewport()->rect();
    // Further out scrolls faster.
    const auto speed = [](qreal distance, qreal unit) { return 1 + static_cast<int>(distance / unit); };
    if (drag_point_.y() < inside.top()) {
        verticalScrollBar()->setValue(first_visible_line() - speed(inside.top() - drag_point_.y(), line_height_));
    } else if (drag_point_.y() > inside.bottom()) {
        verticalScrollBar()->setValue(first_visible_line() + speed(drag_point_.y() - inside.bottom(), line_height_));
    }
    if (drag_point_.x() < inside.left()) {
        set_horizontal_offset(h_offset_ - speed(inside.left() - drag_point_.x(), cell_width_));
    } else if (drag_point_.x() > inside.right()) {
        set_horizontal_offset(h_offset_ + speed(drag_point_.x() - inside.right(), cell_width_));
    }
    // The pointer may rest while the text moves beneath it, so its point now means another offset
    // and the selection has to follow.
    set_selection(anchor_, offset_at(drag_point_));
}

void RawXmlView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !dragging_) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    dragging_ = false;
    // Without this the view would go on scrolling after a release outside it.
    drag_scroll_.stop();
    // Where the system has a selection clipboard (X11), a mouse selection goes there.
    QClipboard* const clipboard = QGuiApplication::clipboard();
    if (has_selection() && clipboard->supportsSelection()) {
        clipboard->setText(selected_text(), QClipboard::Selection);
    }
    event->accept();
}

void RawXmlView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    // Takes the character under the pointer. The nearest boundary would, on the right half of a
    // word's last letter, pick the character after the word.
    select_word_at(offset_at(event->position(), false));
    event->accept();
}

void RawXmlView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* const menu = create_context_menu(this);
    // popup returns at once, so the menu has to delete itself when closed; otherwise one would
    // pile up as the view's child with each use.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

}  // namespace kolvaro::app
