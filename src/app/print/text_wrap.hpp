#pragma once
// Line breaking for printed cells: text wraps between words only; a word wider than its column
// is the one thing that breaks, after "@", ".", "-", "/" or "_" where one fits, else where the
// column ends. Widths are measured with QFontMetricsF, so the result matches what is painted.

#include <vector>

#include <QFontMetricsF>
#include <QString>
#include <QStringList>

namespace kolvaro::app {

// The words of `text`, split at white space (a line break included); empty words dropped.
QStringList words_of(const QString& text);

// The widest word of `text`.
double longest_word_width(const QString& text, const QFontMetricsF& metrics);

// Pieces of `word`, each at most `width` wide (a piece of one character may be wider).
QStringList split_long_word(const QString& word, const QFontMetricsF& metrics, double width);

// What a table column needs: its longest word, its longest line unwrapped, and whether it holds
// numbers, which had rather not wrap at all.
struct ColumnNeed {
    double word = 0;
    double line = 0;
    bool keep_line = false;
};

// Widths for columns sharing `width`, in this order of preference: every line whole (the spare
// room to column `stretch`); the numbers whole and the text wrapped between words; every word
// whole; and only when even the words do not fit, the widest columns cut to one width, where
// their long words break.
std::vector<double> column_widths(const std::vector<ColumnNeed>& needs, double width, std::size_t stretch);

// A run of text in one font, and where a wrapped line puts it.
struct Span {
    QString text;
    int style = 0;
};

struct PlacedWord {
    QString text;
    int style = 0;
    double x = 0;
    double width = 0;
};

struct WrappedLine {
    std::vector<PlacedWord> words;
    double width = 0;
};

// Lines of at most `width` from the spans, which flow on as one paragraph; `metrics_of(style)`
// gives each style's metrics. A span's line breaks ("\n") start a new line.
template <typename MetricsOf>
std::vector<WrappedLine> wrap_spans(const std::vector<Span>& spans, double width, const MetricsOf& metrics_of) {
    std::vector<WrappedLine> lines(1);
    bool space_before = false;
    const auto place = [&](const QString& word, int style, const QFontMetricsF& metrics) {
        const double word_width = metrics.horizontalAdvance(word);
        WrappedLine* line = &lines.back();
        const double gap = line->words.empty() || !space_before ? 0 : metrics.horizontalAdvance(QLatin1Char(' '));
        if (line->width + gap + word_width <= width) {
            line->words.push_back({word, style, line->width + gap, word_width});
            line->width += gap + word_width;
        } else if (word_width <= width) {
            lines.emplace_back();
            lines.back().words.push_back({word, style, 0, word_width});
            lines.back().width = word_width;
        } else {
            // Too wide for any line: its pieces fill lines of their own.
            if (!line->words.empty()) lines.emplace_back();
            const QStringList pieces = split_long_word(word, metrics, width);
            for (qsizetype i = 0; i < pieces.size(); ++i) {
                if (i > 0) lines.emplace_back();
                const double piece_width = metrics.horizontalAdvance(pieces[i]);
                lines.back().words.push_back({pieces[i], style, 0, piece_width});
                lines.back().width = piece_width;
            }
        }
        space_before = false;
    };
    for (const Span& span : spans) {
        const QFontMetricsF& metrics = metrics_of(span.style);
        qsizetype begin = -1;
        for (qsizetype i = 0; i <= span.text.size(); ++i) {
            const bool end = i == span.text.size();
            const QChar c = end ? QChar() : span.text.at(i);
            if (!end && !c.isSpace()) {
                if (begin < 0) begin = i;
                continue;
            }
            if (begin >= 0) {
                place(span.text.mid(begin, i - begin), span.style, metrics);
                begin = -1;
            }
            if (end) break;
            if (c == QLatin1Char('\n')) {
                lines.emplace_back();
                space_before = false;
            } else {
                space_before = true;
            }
        }
    }
    return lines;
}

}  // namespace kolvaro::app
