/*
 * Turns the date forms of invoice XML into German text by matching the value against small step
 * tables instead of regular expressions. format_date trims and cuts the value and offers it to
 * try_form once per form; try_form runs a Matcher over the steps, checks the calendar and writes
 * the result. A form that does not fit gives nullopt, and when none fits the trimmed value is
 * returned. Everything here is free of shared state: each attempt has its own Matcher, and the
 * tables are constants.
 */
#include "reader/dates.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <span>

#include "reader/xml_tree.hpp"

namespace kolvaro::reader {
namespace {

// One way of writing a field: one or two characters, each from an inclusive range.
struct Choice {
    char first_lo, first_hi;
    char second_lo = 0, second_hi = 0;  // 0: a one-character choice

    std::size_t length() const { return second_lo == 0 ? 1 : 2; }
    bool matches(std::string_view s, std::size_t pos) const {
        // Tested before any character is read, so a choice reaching past the end simply does not
        // match.
        if (pos + length() > s.size()) return false;
        if (s[pos] < first_lo || s[pos] > first_hi) return false;
        return second_lo == 0 || (s[pos + 1] >= second_lo && s[pos + 1] <= second_hi);
    }
};

// Choices in the order they are tried: the first with which the rest can still match wins.
constexpr std::array<Choice, 3> MONTH{{{'1', '1', '0', '2'}, {'0', '0', '1', '9'}, {'1', '9'}}};
// The last choice takes a blank in place of the leading zero, so "2024-03- 5" is read as day 5.
constexpr std::array<Choice, 5> DAY{
    {{'3', '3', '0', '1'}, {'1', '2', '0', '9'}, {'0', '0', '1', '9'}, {'1', '9'}, {' ', ' ', '1', '9'}}};
constexpr std::array<Choice, 3> HOUR{{{'2', '2', '0', '3'}, {'0', '1', '0', '9'}, {'0', '9'}}};
constexpr std::array<Choice, 2> MINUTE{{{'0', '5', '0', '9'}, {'0', '9'}}};
// 60 and 61 match here but try_form refuses seconds above 59, so such a value comes back as
// written.
constexpr std::array<Choice, 3> SECOND{{{'6', '6', '0', '1'}, {'0', '5', '0', '9'}, {'0', '9'}}};
constexpr std::array<Choice, 1> YEAR_DIGITS{{{'0', '9', '0', '9'}}};

// FIELD_COUNT has two uses: it sizes the Matcher's values and marks a step that is a literal.
enum Field { YEAR, MON, DAY_OF_MONTH, HOURS, MINUTES, SECONDS, FIELD_COUNT };

// A step is either a field (its choices) or a literal separator.
struct Step {
    Field field = FIELD_COUNT;
    std::span<const Choice> choices;
    char literal = 0;
};

constexpr Step field(Field f, std::span<const Choice> choices) {
    return {f, choices, 0};
}
constexpr Step lit(char c) {
    return {FIELD_COUNT, {}, c};
}

// Only ASCII letters are folded, which lets a small "t" stand between date and time.
bool same_letter(char a, char b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(a) == lower(b);
}

int digits_value(std::string_view s) {
    int v = 0;
    // Skipping what is no digit lets a blank-padded day count as its one digit.
    for (const char c : s)
        if (c >= '0' && c <= '9') v = v * 10 + (c - '0');
    return v;
}

class Matcher {
public:
    Matcher(std::string_view text, std::span<const Step> steps) : text_(text), steps_(steps) {}

    // The end of the first match of the steps from the text's start, in the order a
    // backtracking pattern matcher would find it; the fields hold that match's values.
    std::optional<std::size_t> run() { return match(0, 0); }
    // Meaningful only after run() has returned an end: a failed run can leave values of abandoned
    // attempts behind.
    int value(Field f) const { return values_[f]; }

private:
    std::optional<std::size_t> match(std::size_t step, std::size_t pos) {
        if (step == steps_.size()) return pos;
        const Step& s = steps_[step];
        if (s.field == FIELD_COUNT) {
            if (pos >= text_.size() || !same_letter(text_[pos], s.literal)) return std::nullopt;
            return match(step + 1, pos + 1);
        }
        if (s.field == YEAR) {
            // Exactly four digits: two two-digit pieces.
            if (!s.choices[0].matches(text_, pos) || !s.choices[0].matches(text_, pos + 2)) return std::nullopt;
            values_[YEAR] = digits_value(text_.substr(pos, 4));
            return match(step + 1, pos + 4);
        }
        // A choice is kept only if all later steps match too. In "202411" the month first takes
        // "11", which leaves nothing for the day; the next fitting choice takes "1", the day gets
        // the other "1", and the result is 01.01.2024. Each new attempt overwrites the field's
        // earlier value.
        for (const Choice& c : s.choices) {
            if (!c.matches(text_, pos)) continue;
            values_[s.field] = digits_value(text_.substr(pos, c.length()));
            if (auto end = match(step + 1, pos + c.length())) return end;
        }
        return std::nullopt;
    }

    std::string_view text_;
    std::span<const Step> steps_;
    std::array<int, FIELD_COUNT> values_{};
};

constexpr std::array<Step, 3> COMPACT{{field(YEAR, YEAR_DIGITS), field(MON, MONTH), field(DAY_OF_MONTH, DAY)}};
constexpr std::array<Step, 5> DASHED{
    {field(YEAR, YEAR_DIGITS), lit('-'), field(MON, MONTH), lit('-'), field(DAY_OF_MONTH, DAY)}};
constexpr std::array<Step, 11> WITH_TIME{{field(YEAR, YEAR_DIGITS), lit('-'), field(MON, MONTH), lit('-'),
                                          field(DAY_OF_MONTH, DAY), lit('T'), field(HOURS, HOUR), lit(':'),
                                          field(MINUTES, MINUTE), lit(':'), field(SECONDS, SECOND)}};

bool is_leap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool real_date(int year, int month, int day) {
    static constexpr std::array<int, 12> DAYS{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || month < 1 || month > 12 || day < 1) return false;
    // The comparison adds one day as 0 or 1: February ends on 29 in 2024 and on 28 in 1900.
    const int last = DAYS[static_cast<std::size_t>(month - 1)] + (month == 2 && is_leap(year));
    return day <= last;
}

void append_two(std::string& out, int v) {
    out += static_cast<char>('0' + v / 10 % 10);
    out += static_cast<char>('0' + v % 10);
}

// The first `count` characters (code points) of UTF-8 text.
std::string_view first_characters(std::string_view text, std::size_t count) {
    std::size_t pos = 0;
    for (std::size_t n = 0; n < count && pos < text.size(); ++n) {
        // Steps over the lead byte, then over its continuation bytes (10xxxxxx), so a character is
        // never split.
        ++pos;
        while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
    }
    return text.substr(0, pos);
}

std::optional<std::string> try_form(std::string_view cut, std::span<const Step> steps, bool with_time) {
    Matcher m(cut, steps);
    const auto end = m.run();
    // Only the first match counts, even if it stops early. "20241305" reads as month 1 and day 30
    // with "5" left over, and is refused here.
    if (!end || *end != cut.size()) return std::nullopt;
    const int year = m.value(YEAR), month = m.value(MON), day = m.value(DAY_OF_MONTH);
    if (!real_date(year, month, day)) return std::nullopt;
    if (with_time && (m.value(HOURS) > 23 || m.value(MINUTES) > 59 || m.value(SECONDS) > 59)) return std::nullopt;
    std::string out;
    append_two(out, day);
    out += '.';
    append_two(out, month);
    out += '.';
    // Adding 10000 and dropping the leading 1 pads the year to four digits: 987 becomes 10987,
    // then "0987".
    out += std::to_string(10000 + year).substr(1);
    if (with_time) {
        out += ' ';
        append_two(out, m.value(HOURS));
        out += ':';
        append_two(out, m.value(MINUTES));
        out += ':';
        append_two(out, m.value(SECONDS));
    }
    return out;
}

}  // namespace

std::string format_date(std::string_view value) {
    const auto trimmed = trim(value);
    if (trimmed.empty()) return {};
    // 19 characters are the length of the form with time, so "2024-03-05T10:20:30+01:00" loses its
    // offset and shows the time as written. A date with an offset but no time is 16 characters
    // long, stays whole and fits no form.
    const auto cut = first_characters(trimmed, 19);
    // At most one form can fit, since a digit or a dash follows the year and only the last form
    // has a time; the order does not affect the result.
    if (auto r = try_form(cut, COMPACT, false)) return *r;
    if (auto r = try_form(cut, DASHED, false)) return *r;
    if (auto r = try_form(cut, WITH_TIME, true)) return *r;
    return std::string(trimmed);
}

std::string format_date_range(std::string_view start, std::string_view end) {
    auto from = format_date(start);
    auto to = format_date(end);
    // Compared after formatting, so "20240305" and "2024-03-05" count as the same day and are
    // shown once.
    if (!from.empty() && !to.empty() && from != to) return from + " – " + to;
    return !from.empty() ? from : to;
}

}  // namespace kolvaro::reader
