#pragma once
// A read-only view for large texts. It keeps the UTF-8 bytes packed, unpacks only the few blocks
// it reads at a time, indexes the line starts once, and lays out only the lines and columns on
// screen, so that a 50 MB invoice costs a small part of its size. Every code point takes one cell of the monospace font; tabs
// run to the next multiple of eight. Lines are not wrapped.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QPointF>

#include "reader/packed_bytes.hpp"

class QMenu;

class QPainter;

namespace kolvaro::app {

// The offset of each line's start: lines end at LF, CR LF or a lone CR. Toolkit-free, so that a
// large text is indexed off the UI thread. Throws std::length_error for a text of 4 GiB or more.
std::vector<std::uint32_t> line_starts(std::string_view utf8);
// The same for packed bytes from `skip` on, read block by block.
std::vector<std::uint32_t> line_starts(const reader::PackedBytes& utf8, std::size_t skip);

// Bytes of a text unpacked in one piece, read at the text's own offsets.
struct TextStretch {
    std::string_view bytes;
    std::size_t base = 0;  // the text's offset of bytes[0]
    char operator[](std::size_t at) const { return bytes[at - base]; }
    const char* at(std::size_t offset) const { return bytes.data() + (offset - base); }
};

class RawXmlView : public QAbstractScrollArea {
public:
    explicit RawXmlView(QWidget* parent = nullptr);
    ~RawXmlView() override;

    // Shows the packed bytes from `skip` on, with their line_starts made beforehand; the view
    // shares them instead of copying them.
    void set_text(reader::PackedBytes utf8, std::size_t skip, std::vector<std::uint32_t> starts);
    void set_text(std::string_view utf8);
    // Empties the view and lets go of the text.
    void clear();

    const reader::PackedBytes& packed() const { return packed_; }
    QString text() const;
    // Lines end at LF, CR LF or a lone CR; an empty text is one empty line.
    qsizetype line_count() const { return static_cast<qsizetype>(starts_.size()); }
    QString line_text(qsizetype line) const;  // without its line break, tabs unexpanded

    bool has_selection() const { return anchor_ != cursor_; }
    QString selected_text() const;
    void select_all();
    void copy() const;
    // The context menu's entries; the caller owns the menu.
    QMenu* create_context_menu(QWidget* parent);

    int first_visible_line() const;
    qint64 horizontal_offset() const { return h_offset_; }  // in cells
    // Where the cell `column` of `line` is painted, in viewport coordinates.
    QRectF cell_rect(qsizetype line, qint64 column) const;

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // The unpacked blocks last read, so that painting a screen of lines unpacks a block once.
    struct Window {
        std::size_t begin = 0;  // the text's offset of bytes[0]
        std::string bytes;
        std::uint64_t used = 0;
    };

    // A code point boundary of a long line with its cell column, so that a walk to any column
    // starts nearby instead of at the line's start.
    struct Mark {
        std::size_t byte;
        qint64 column;
    };

    // Part of a painted line: a run that fills its cells exactly (advance -1), or one character
    // of another width, fitted into its cell.
    struct Segment {
        qint64 column;
        QString text;
        qreal advance;
    };

    // The visible cells of one line as painted segments, with the bytes and columns they span
    // and the columns at which the selection's ends fall among them (-1 where they do not).
    struct VisibleLine {
        std::vector<Segment> segments;
        std::size_t begin_byte = 0;
        qint64 begin_column = 0;
        std::size_t end_byte = 0;
        qint64 end_column = 0;
        qint64 selection_from = -1;
        qint64 selection_to = -1;
    };

    void show_text(reader::PackedBytes utf8, std::size_t skip, std::vector<std::uint32_t> starts);
    // The text's bytes [begin, end) in one piece; valid until a few further reads have passed.
    TextStretch stretch(std::size_t begin, std::size_t end) const;
    std::size_t text_size() const { return packed_.size() - skip_; }
    void update_metrics();
    void update_scroll_bars();

    std::size_t line_begin(qsizetype line) const { return starts_[static_cast<std::size_t>(line)]; }
    std::size_t line_end(qsizetype line) const;  // before the line break
    qsizetype line_of(std::size_t offset) const;
    const std::vector<Mark>& marks(qsizetype line) const;
    Mark mark_before_column(qsizetype line, qint64 column) const;
    Mark mark_before_byte(qsizetype line, std::size_t offset) const;
    qint64 column_of(qsizetype line, std::size_t offset) const;
    // columns_through over the text, a block at a time.
    qint64 columns_between(std::size_t from, std::size_t to, qint64 column) const;
    // The farthest a walk of `columns` cells from `mark` can read, capped at `end`; as a cell
    // takes four bytes at most, a long line is read only as far as the screen shows it.
    std::size_t within_reach(qsizetype line, const Mark& mark, qint64 columns, std::size_t end) const;
    // The code point boundary nearest to `point`, or with `nearest` false the start of the code
    // point under it.
    std::size_t offset_at(QPointF point, bool nearest = true) const;
    qint64 max_columns() const;
    qreal glyph_advance(char32_t c) const;
    int visible_lines() const;
    qint64 visible_columns() const;

    VisibleLine lay_out_line(qsizetype line, qint64 first_column, qint64 last_column, std::size_t sel_begin,
                             std::size_t sel_end) const;
    // The selected cells of a laid-out line as [from, to) columns; nothing when none is shown.
    std::optional<std::pair<qint64, qint64>> selected_columns(qsizetype line, const VisibleLine& shown,
                                                              std::size_t sel_begin, std::size_t sel_end) const;
    qreal x_of_column(qint64 column) const;
    void draw_segments(QPainter& painter, const std::vector<Segment>& segments, qreal baseline,
                       const QColor& colour) const;

    void set_horizontal_offset(qint64 columns);
    void set_selection(std::size_t anchor, std::size_t cursor);
    void select_word_at(std::size_t offset);
    void drag_to(QPointF point);

    reader::PackedBytes packed_;
    std::size_t skip_ = 0;  // bytes before the text, such as a byte-order mark
    mutable std::vector<Window> windows_;
    mutable std::uint64_t reads_ = 0;
    std::vector<std::uint32_t> starts_;  // the text is far below 4 GiB; set_text checks
    mutable std::unordered_map<qsizetype, std::vector<Mark>> marks_;
    mutable qint64 max_columns_ = -1;                       // measured on the first horizontal move
    mutable std::unordered_map<char32_t, qreal> advances_;  // beyond ASCII, per font

    std::size_t anchor_ = 0;  // the selection, as byte offsets at code point boundaries
    std::size_t cursor_ = 0;
    bool dragging_ = false;
    QPointF drag_point_;
    QBasicTimer drag_scroll_;

    qint64 h_offset_ = 0;
    qreal cell_width_ = 1;
    int line_height_ = 1;
    int ascent_ = 0;
    QPointF wheel_rest_;  // wheel turns below one step, in lines, kept for the next event
};

}  // namespace kolvaro::app
