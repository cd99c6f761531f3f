#include "app/print/text_wrap.hpp"

#include <algorithm>

namespace kolvaro::app {

QStringList words_of(const QString& text) {
    QStringList words;
    qsizetype begin = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool space = i == text.size() || text.at(i).isSpace();
        if (!space && begin < 0) begin = i;
        if (space && begin >= 0) {
            words << text.mid(begin, i - begin);
            begin = -1;
        }
    }
    return words;
}

double longest_word_width(const QString& text, const QFontMetricsF& metrics) {
    double widest = 0;
    for (const QString& word : words_of(text)) widest = std::max(widest, metrics.horizontalAdvance(word));
    return widest;
}

QStringList split_long_word(const QString& word, const QFontMetricsF& metrics, double width) {
    QStringList pieces;
    QString rest = word;
    while (!rest.isEmpty() && metrics.horizontalAdvance(rest) > width) {
        // The longest start that fits, by halving; at least one character.
        qsizetype low = 1;
        qsizetype high = rest.size();
        while (low < high) {
            const qsizetype middle = (low + high + 1) / 2;
            if (metrics.horizontalAdvance(rest.left(middle)) <= width)
                low = middle;
            else
                high = middle - 1;
        }
        // Back to the last place a reader expects a break: after a separator, not before the
        // first third of the piece (a break that leaves a stub helps no one).
        qsizetype cut = low;
        for (qsizetype i = low; i > low / 3 && i > 1; --i) {
            const QChar c = rest.at(i - 1);
            if (c == QLatin1Char('@') || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('/') ||
                c == QLatin1Char('_')) {
                cut = i;
                break;
            }
        }
        pieces << rest.left(cut);
        rest = rest.mid(cut);
    }
    if (!rest.isEmpty()) pieces << rest;
    return pieces;
}

std::vector<double> column_widths(const std::vector<ColumnNeed>& needs, double width, std::size_t stretch) {
    const std::size_t count = needs.size();
    std::vector<double> widths(count, 0);
    if (count == 0) return widths;
    std::vector<double> soft(count);
    double line_sum = 0;
    double soft_sum = 0;
    double word_sum = 0;
    for (std::size_t c = 0; c < count; ++c) {
        soft[c] = needs[c].keep_line ? std::max(needs[c].word, needs[c].line) : needs[c].word;
        line_sum += std::max(needs[c].line, needs[c].word);
        soft_sum += soft[c];
        word_sum += needs[c].word;
    }
    // Spreads `spare` over the columns by how much each still wants beyond `from`.
    const auto spread = [&](const std::vector<double>& from, const auto& wants, double spare) {
        double wanted = 0;
        for (std::size_t c = 0; c < count; ++c) wanted += wants(c);
        for (std::size_t c = 0; c < count; ++c) widths[c] = from[c] + (wanted > 0 ? spare * wants(c) / wanted : 0);
    };
    if (line_sum <= width) {
        for (std::size_t c = 0; c < count; ++c) widths[c] = std::max(needs[c].line, needs[c].word);
        widths[std::min(stretch, count - 1)] += width - line_sum;
    } else if (soft_sum <= width) {
        spread(
            soft, [&](std::size_t c) { return std::max(needs[c].line, needs[c].word) - soft[c]; }, width - soft_sum);
    } else if (word_sum <= width) {
        std::vector<double> words(count);
        for (std::size_t c = 0; c < count; ++c) words[c] = needs[c].word;
        spread(
            words, [&](std::size_t c) { return soft[c] - needs[c].word; }, width - word_sum);
    } else {
        // The one width for the widest columns that makes them all fit: the narrow ones keep theirs.
        std::vector<double> sorted;
        for (const ColumnNeed& need : needs) sorted.push_back(need.word);
        std::sort(sorted.begin(), sorted.end());
        double cap = width / static_cast<double>(count);
        double below = 0;  // the sum of the columns narrower than the cap
        for (std::size_t i = 0; i < count; ++i) {
            const double candidate = (width - below) / static_cast<double>(count - i);
            if (sorted[i] >= candidate) {
                cap = candidate;
                break;
            }
            below += sorted[i];
        }
        for (std::size_t c = 0; c < count; ++c) widths[c] = std::min(needs[c].word, cap);
    }
    return widths;
}

}  // namespace kolvaro::app
