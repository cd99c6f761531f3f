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

}  // namespace kolvaro::app
