#include "pdf_consistency/page_search.hpp"

#include <algorithm>
#include <array>

#include "payment/payment.hpp"
#include "text/unicode.hpp"

namespace kolvaro::pdf_consistency::detail {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
// Bytes of multi-byte UTF-8 count as letters: "ä" glues a word as "a" does.
bool is_word_char(char c) {
    return is_digit(c) || is_ascii_letter(c) || (static_cast<unsigned char>(c) & 0x80) != 0;
}
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The blanks that page text carries besides the ASCII ones: no-break, narrow no-break and thin
// spaces, which amounts and IBANs use between their groups.
std::size_t unicode_blank(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    if (at + 1 < text.size() && byte(at) == 0xC2 && byte(at + 1) == 0xA0) return 2;
    if (at + 2 < text.size() && byte(at) == 0xE2 && byte(at + 1) == 0x80 &&
        (byte(at + 2) == 0xAF || byte(at + 2) == 0x89 || byte(at + 2) == 0x8A || byte(at + 2) == 0x88))
        return 3;
    return 0;
}

// Hyphens that typesetting puts into numbers ("2024‑001" with a non-breaking hyphen) and the
// minus sign: all the hyphen-minus an XML writes.
std::size_t unicode_hyphen(std::string_view text, std::size_t at) {
    if (at + 2 >= text.size() || static_cast<unsigned char>(text[at]) != 0xE2) return 0;
    const auto second = static_cast<unsigned char>(text[at + 1]);
    const auto third = static_cast<unsigned char>(text[at + 2]);
    if (second == 0x80 && third >= 0x90 && third <= 0x92) return 3;
    if (second == 0x88 && third == 0x92) return 3;
    return 0;
}

std::string plain_blanks(std::string_view page) {
    std::string out;
    out.reserve(page.size() + 1);
    for (std::size_t i = 0; i < page.size();) {
        if (const std::size_t n = unicode_blank(page, i)) {
            out.push_back(' ');
            i += n;
            continue;
        }
        if (const std::size_t n = unicode_hyphen(page, i)) {
            out.push_back('-');
            i += n;
            continue;
        }
        const char c = page[i++];
        if (c == '\r' || c == '\f' || c == '\v') {
            out.push_back('\n');
        } else if (c == '\t') {
            out.push_back(' ');
        } else if (c != '\0') {
            out.push_back(c);
        }
    }
    out.push_back('\n');
    return out;
}

std::string without_blanks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
        if (c != ' ' && c != '\n') out.push_back(c);
    return out;
}

// Glued to the text around it: a letter or digit directly before or after.
bool glued(std::string_view text, std::size_t at, std::size_t length) {
    if (at > 0 && is_word_char(text[at - 1])) return true;
    const std::size_t end = at + length;
    return end < text.size() && is_word_char(text[end]);
}

// Part of a longer number: a digit beside it, or a separator with a digit beyond it.
bool inside_number(std::string_view text, std::size_t at, std::size_t length) {
    if (at > 0) {
        const char before = text[at - 1];
        if (is_digit(before)) return true;
        if ((before == '.' || before == ',') && at > 1 && is_digit(text[at - 2])) return true;
    }
    const std::size_t end = at + length;
    if (end < text.size()) {
        const char after = text[end];
        if (is_digit(after)) return true;
        if ((after == '.' || after == ',') && end + 1 < text.size() && is_digit(text[end + 1])) return true;
    }
    return false;
}

template <class Rejected>
bool find_free(std::string_view text, std::string_view value, Rejected rejected) {
    if (value.empty()) return false;
    for (std::size_t at = text.find(value); at != std::string_view::npos; at = text.find(value, at + 1))
        if (!rejected(text, at, value.size())) return true;
    return false;
}

// "1234567" with groups of three from the right joined by `separator`.
std::string grouped(std::string_view digits, std::string_view separator) {
    std::string out;
    const std::size_t head = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    out.append(digits.substr(0, head));
    for (std::size_t i = head; i < digits.size(); i += 3) {
        out.append(separator);
        out.append(digits.substr(i, 3));
    }
    return out;
}

constexpr std::array<std::string_view, 12> MONTHS = {"januar",    "februar", "märz",     "april",
                                                     "mai",       "juni",    "juli",     "august",
                                                     "september", "oktober", "november", "dezember"};

bool valid_date(int year, int month, int day) {
    if (year < 1900 || year > 2200 || month < 1 || month > 12 || day < 1) return false;
    static constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= DAYS[month - 1] + (month == 2 && leap ? 1 : 0);
}

std::string iso_of(int year, int month, int day) {
    char out[11];
    std::snprintf(out, sizeof out, "%04d-%02d-%02d", year, month, day);
    return out;
}

// Digits from `at`, at most `most`; their count.
std::size_t digits_at(std::string_view text, std::size_t at, std::size_t most, int& value) {
    std::size_t n = 0;
    value = 0;
    while (at + n < text.size() && n < most && is_digit(text[at + n])) value = value * 10 + (text[at + n++] - '0');
    return n;
}

// A date at `at`, with its length; false when none starts there.
bool parse_date(std::string_view text, std::size_t at, LabelledDate& date) {
    int a = 0;
    int b = 0;
    int c = 0;
    const std::size_t na = digits_at(text, at, 4, a);
    if (na == 0) return false;
    std::size_t pos = at + na;
    if (pos >= text.size()) return false;
    const char sep = text[pos];
    if (sep != '.' && sep != '-' && sep != '/') return false;
    const std::size_t nb = digits_at(text, pos + 1, 2, b);
    if (nb == 0 || pos + 1 + nb >= text.size() || text[pos + 1 + nb] != sep) return false;
    pos += 2 + nb;
    const std::size_t nc = digits_at(text, pos, 4, c);
    if (nc == 0 || (pos + nc < text.size() && is_digit(text[pos + nc]))) return false;
    date.text = std::string(text.substr(at, pos + nc - at));
    date.isos.clear();
    if (na == 4 && sep == '-') {
        if (nc <= 2 && valid_date(a, b, c)) date.isos.push_back(iso_of(a, b, c));
    } else if (na <= 2 && (nc == 4 || nc == 2)) {
        const int year = nc == 2 ? 2000 + c : c;
        if (valid_date(year, b, a)) date.isos.push_back(iso_of(year, b, a));
        if (sep == '/' && a != b && valid_date(year, a, b)) date.isos.push_back(iso_of(year, a, b));
    }
    return !date.isos.empty();
}

// An amount at `at` ("-1.234,50", "1,234.50", "1 234,50", "1234.50"), with its length.
bool parse_amount(std::string_view text, std::size_t at, LabelledAmount& amount) {
    std::size_t pos = at;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
        negative = text[pos] == '-';
        ++pos;
    }
    int ignored = 0;
    std::size_t n = digits_at(text, pos, 15, ignored);
    if (n == 0) return false;
    std::string digits(text.substr(pos, n));
    pos += n;
    // Groups of three after a separator ("1.234", "1 234", "1'234"); "1,234" alone counts as
    // thousands too.
    while (pos + 3 < text.size() && (text[pos] == '.' || text[pos] == ',' || text[pos] == ' ' || text[pos] == '\'')) {
        if (digits_at(text, pos + 1, 4, ignored) != 3) break;
        digits.append(text.substr(pos + 1, 3));
        pos += 4;
    }
    std::string fraction;
    if (pos + 1 < text.size() && (text[pos] == '.' || text[pos] == ',')) {
        const std::size_t f = digits_at(text, pos + 1, 3, ignored);
        if (f >= 1 && f <= 2) {
            fraction = std::string(text.substr(pos + 1, f));
            pos += 1 + f;
        }
    }
    if (pos < text.size() && is_digit(text[pos])) return false;
    amount.text = std::string(text.substr(at, pos - at));
    amount.value = model::Decimal::parse((negative ? "-" : "") + digits + (fraction.empty() ? "" : "." + fraction));
    return amount.value.is_number();
}

}  // namespace

std::string compact_upper(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t n = unicode_blank(text, i)) {
            i += n;
            continue;
        }
        const char c = text[i++];
        if (c != ' ' && c != '\n' && c != '\t' && c != '\r' && c != '\f' && c != '\v') out.push_back(upper(c));
    }
    return out;
}

PageSearch::PageSearch(const PageText& pages) {
    for (const std::string& page : pages.pages) text_ += plain_blanks(page);
    lower_ = text_;
    for (char& c : lower_) c = lower(c);
    has_text_ = std::any_of(text_.begin(), text_.end(), [](char c) { return is_digit(c) || is_ascii_letter(c); });
    compact_ = compact_upper(text_);
    folded_ = without_blanks(text::fold_case(text_));
}

bool PageSearch::contains_compact(std::string_view value) const {
    const std::string wanted = compact_upper(value);
    return !wanted.empty() && compact_.find(wanted) != std::string::npos;
}

bool PageSearch::contains_name(std::string_view name) const {
    std::string plain = without_blanks(text::fold_case(plain_blanks(name)));
    return !plain.empty() && folded_.find(plain) != std::string::npos;
}

bool PageSearch::contains_identifier(std::string_view value) const {
    return find_free(text_, value, glued);
}

bool PageSearch::contains_amount(const model::Decimal& value) const {
    if (!value.is_number()) return false;
    const std::string fixed = value.abs().to_fixed(2);
    const std::size_t point = fixed.find('.');
    const std::string whole = fixed.substr(0, point);
    const std::string cents = fixed.substr(point + 1);
    struct Notation {
        std::string_view group;
        char decimal;
    };
    static constexpr Notation NOTATIONS[] = {{"", ','},  {"", '.'},  {".", ','}, {",", '.'},
                                             {" ", ','}, {" ", '.'}, {"'", '.'}};
    for (const Notation& notation : NOTATIONS) {
        const std::string form = grouped(whole, notation.group) + notation.decimal + cents;
        if (find_free(text_, form, inside_number)) return true;
    }
    return false;
}

bool PageSearch::contains_date(std::string_view iso) const {
    if (iso.size() != 10) return false;
    const std::string y(iso.substr(0, 4));
    const std::string m(iso.substr(5, 2));
    const std::string d(iso.substr(8, 2));
    const std::string m1 = m[0] == '0' ? m.substr(1) : m;
    const std::string d1 = d[0] == '0' ? d.substr(1) : d;
    const std::string forms[] = {d + "." + m + "." + y, d1 + "." + m1 + "." + y, d + "." + m + "." + y.substr(2),
                                 std::string(iso),      d + "/" + m + "/" + y,   m + "/" + d + "/" + y};
    for (const std::string& form : forms)
        if (find_free(text_, form, [](std::string_view text, std::size_t at, std::size_t length) {
                if (at > 0 && is_digit(text[at - 1])) return true;
                const std::size_t end = at + length;
                return end < text.size() && is_digit(text[end]);
            }))
            return true;
    const int month = (m[0] - '0') * 10 + (m[1] - '0');
    if (month >= 1 && month <= 12) {
        for (const std::string& day : {d1 + ". ", d + ". "}) {
            const std::string form = day + std::string(MONTHS[static_cast<std::size_t>(month - 1)]) + " " + y;
            if (find_free(lower_, form, [](std::string_view text, std::size_t at, std::size_t) {
                    return at > 0 && is_digit(text[at - 1]);
                }))
                return true;
        }
    }
    return false;
}

std::vector<std::size_t> PageSearch::value_starts(const std::vector<Label>& labels) const {
    std::vector<std::size_t> starts;
    for (const Label& label : labels) {
        const std::string_view first = label.text.substr(0, label.text.find(' '));
        for (std::size_t at = lower_.find(first); at != std::string::npos; at = lower_.find(first, at + 1)) {
            if (!label.inside && at > 0 && is_word_char(lower_[at - 1])) continue;
            // The rest of the label; a blank in it takes any run of blanks on the line.
            std::size_t pos = at;
            bool matched = true;
            for (std::size_t i = 0; i < label.text.size() && matched; ++i) {
                if (label.text[i] == ' ') {
                    if (pos >= lower_.size() || lower_[pos] != ' ') matched = false;
                    while (pos < lower_.size() && lower_[pos] == ' ') ++pos;
                } else if (pos < lower_.size() && lower_[pos] == label.text[i]) {
                    ++pos;
                } else {
                    matched = false;
                }
            }
            if (!matched) continue;
            // A label ends a word: "iban" is not the start of "ibanumber".
            if (is_ascii_letter(label.text.back()) && pos < lower_.size() && is_ascii_letter(lower_[pos])) continue;
            starts.push_back(pos);
        }
    }
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    return starts;
}

namespace {

// Past what stands between a label and its value on the same line: blanks, colons, "Nr.", a
// currency, a bracketed remark ("(inkl. USt.)"). Stops at the line's end (returns npos).
std::size_t skip_filler(std::string_view text, std::string_view lower_text, std::size_t pos, bool words) {
    // Blanks are free (a table's columns lie far apart); other filler is short.
    std::size_t filler = 0;
    while (pos < text.size() && filler < 48) {
        const char c = text[pos];
        if (c == '\n') return std::string::npos;
        if (c == ' ') {
            ++pos;
            continue;
        }
        ++filler;
        if (c == ':' || c == '=' || c == '#' || c == '.' || c == '*') {
            ++pos;
            continue;
        }
        if (text.substr(pos, 2) == "\xC2\xB0") {  // "°" of "N°"
            pos += 2;
            continue;
        }
        if (words) {
            if (text.substr(pos, 3) == "\xE2\x82\xAC") {  // €
                pos += 3;
                continue;
            }
            if (c == '(') {
                const std::size_t close = text.find(')', pos);
                const std::size_t line_end = text.find('\n', pos);
                if (close == std::string::npos || close > line_end || close - pos > 30) return pos;
                pos = close + 1;
                continue;
            }
            // A currency code or "in", "am", "vom", "bis", "zum" before the value.
            std::size_t end = pos;
            while (end < text.size() && is_ascii_letter(text[end])) ++end;
            const std::string_view word = lower_text.substr(pos, end - pos);
            if (word == "eur" || word == "usd" || word == "chf" || word == "gbp" || word == "in" || word == "am" ||
                word == "vom" || word == "bis" || word == "zum" || word == "on" || word == "le") {
                pos = end;
                continue;
            }
        } else {
            std::size_t end = pos;
            while (end < text.size() && is_ascii_letter(text[end])) ++end;
            const std::string_view word = lower_text.substr(pos, end - pos);
            if (word == "nr" || word == "no" || word == "n") {
                pos = end;
                continue;
            }
        }
        if (c == '-' && !words && pos + 1 < text.size() && !is_word_char(text[pos + 1])) {
            ++pos;
            continue;
        }
        return pos;
    }
    return pos < text.size() && text[pos] != '\n' ? pos : std::string::npos;
}

}  // namespace

std::vector<std::string> PageSearch::labelled_ibans() const {
    static const std::vector<Label> LABELS = {{"iban", true}};
    std::vector<std::string> found;
    for (std::size_t pos : value_starts(LABELS)) {
        // "IBAN-Nr.:", "IBAN :", "IBAN"
        if (pos < text_.size() && text_[pos] == '-') ++pos;
        pos = skip_filler(text_, lower_, pos, false);
        if (pos == std::string::npos) continue;
        // Letters and digits, single blanks between groups, as far as an IBAN can reach.
        std::string collected;
        for (std::size_t i = pos; i < text_.size() && collected.size() < 34; ++i) {
            const char c = text_[i];
            if (is_digit(c) || is_ascii_letter(c)) {
                collected.push_back(upper(c));
            } else if (c == ' ' && i + 1 < text_.size() && text_[i + 1] != ' ' && !collected.empty()) {
                continue;
            } else {
                break;
            }
        }
        for (std::size_t length = collected.size(); length >= 15; --length) {
            const std::string candidate = collected.substr(0, length);
            if (payment::iban_is_valid(candidate)) {
                found.push_back(candidate);
                break;
            }
        }
    }
    return found;
}

std::vector<std::string> PageSearch::labelled_identifiers(const std::vector<Label>& labels) const {
    std::vector<std::string> found;
    for (const std::size_t start : value_starts(labels)) {
        const std::size_t pos = skip_filler(text_, lower_, start, false);
        if (pos == std::string::npos) continue;
        std::size_t end = pos;
        while (end < text_.size() && text_[end] != ' ' && text_[end] != '\n') ++end;
        std::string word = text_.substr(pos, end - pos);
        while (!word.empty() && (word.back() == ',' || word.back() == ';' || word.back() == ':' || word.back() == '.' ||
                                 word.back() == ')'))
            word.pop_back();
        if (std::none_of(word.begin(), word.end(), is_digit)) continue;
        LabelledDate date;
        if (parse_date(word, 0, date) && date.text.size() == word.size()) continue;
        found.push_back(std::move(word));
    }
    return found;
}

std::vector<LabelledAmount> PageSearch::labelled_amounts(const std::vector<Label>& labels) const {
    std::vector<LabelledAmount> found;
    for (const std::size_t start : value_starts(labels)) {
        const std::size_t pos = skip_filler(text_, lower_, start, true);
        if (pos == std::string::npos) continue;
        LabelledAmount amount;
        if (parse_amount(text_, pos, amount) && amount.value.fraction_digits() == 2) found.push_back(std::move(amount));
    }
    return found;
}

std::vector<LabelledDate> PageSearch::labelled_dates(const std::vector<Label>& labels) const {
    std::vector<LabelledDate> found;
    for (const std::size_t start : value_starts(labels)) {
        const std::size_t pos = skip_filler(text_, lower_, start, true);
        if (pos == std::string::npos) continue;
        LabelledDate date;
        if (parse_date(text_, pos, date)) found.push_back(std::move(date));
    }
    return found;
}

std::vector<std::string> PageSearch::labelled_vat_ids(const std::vector<Label>& labels) const {
    std::vector<std::string> found;
    for (const std::size_t start : value_starts(labels)) {
        std::size_t pos = skip_filler(text_, lower_, start, false);
        if (pos == std::string::npos) continue;
        std::string collected;
        for (std::size_t i = pos; i < text_.size() && collected.size() < 15; ++i) {
            const char c = text_[i];
            if (is_digit(c) || is_ascii_letter(c)) {
                collected.push_back(upper(c));
            } else if (c == ' ' && i + 1 < text_.size() && is_digit(text_[i + 1]) && !collected.empty()) {
                continue;
            } else {
                break;
            }
        }
        if (collected.size() < 4 || !is_ascii_letter(collected[0]) || !is_ascii_letter(collected[1]) ||
            std::none_of(collected.begin() + 2, collected.end(), is_digit))
            continue;
        found.push_back(std::move(collected));
    }
    return found;
}

}  // namespace kolvaro::pdf_consistency::detail
