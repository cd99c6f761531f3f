#include "readable/german_format.hpp"

#include <cctype>

#include "text/long_numbers.hpp"

namespace kolvaro::readable {
namespace {

std::string_view trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

struct DecimalParts {
    bool negative = false;
    std::string_view integer;   // without leading zeros; empty means "0"
    std::string_view fraction;  // as written
};

// The xs:decimal lexical form; false for anything else.
bool split_decimal(std::string_view text, DecimalParts& parts) {
    if (text.empty()) return false;
    if (text.front() == '+' || text.front() == '-') {
        parts.negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const auto point = text.find('.');
    std::string_view integer = text.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (integer.empty() && fraction.empty()) return false;
    for (char c : integer)
        if (!is_digit(c)) return false;
    for (char c : fraction)
        if (!is_digit(c)) return false;
    while (!integer.empty() && integer.front() == '0') integer.remove_prefix(1);
    parts.integer = integer;
    parts.fraction = fraction;
    return true;
}

std::string grouped(std::string_view integer) {
    if (integer.empty()) return "0";
    std::string out;
    out.reserve(integer.size() + integer.size() / 3);
    for (std::size_t i = 0; i < integer.size(); ++i) {
        if (i > 0 && (integer.size() - i) % 3 == 0) out += '.';
        out += integer[i];
    }
    return out;
}

bool all_zero(std::string_view digits) {
    for (char c : digits)
        if (c != '0') return false;
    return true;
}

}  // namespace

std::string german_decimal(std::string_view written, int min_fraction) {
    const auto text = trim(written);
    DecimalParts parts;
    if (!split_decimal(text, parts)) return text::shorten_long_numbers(text);
    std::string out;
    // "-0.00" is zero: no sign that would read as a debt.
    if (parts.negative && !(parts.integer.empty() && all_zero(parts.fraction))) out += '-';
    out += grouped(parts.integer);
    std::string fraction(parts.fraction);
    while (static_cast<int>(fraction.size()) < min_fraction) fraction += '0';
    if (!fraction.empty()) out += ',' + fraction;
    return text::shorten_long_numbers(out);
}

std::string german_percent(std::string_view written) {
    const auto text = trim(written);
    if (text.empty()) return {};
    DecimalParts parts;
    if (!split_decimal(text, parts)) return text::shorten_long_numbers(text) + " %";
    while (!parts.fraction.empty() && parts.fraction.back() == '0') parts.fraction.remove_suffix(1);
    std::string shortest = parts.negative && !(parts.integer.empty() && parts.fraction.empty()) ? "-" : "";
    shortest += parts.integer.empty() ? std::string("0") : std::string(parts.integer);
    if (!parts.fraction.empty()) shortest.append(".").append(parts.fraction);
    return german_decimal(shortest, 0) + " %";
}

std::string format_amount(const model::Amount& amount, std::string_view currency) {
    if (amount.blank()) return {};
    std::string out = german_decimal(amount.text, 2);
    const std::string_view unit =
        amount.currency.present && !amount.currency.text.empty() ? std::string_view(amount.currency.text) : currency;
    if (!unit.empty()) out.append(" ").append(unit);
    return out;
}

std::string format_quantity(const model::Number& number) {
    if (number.blank()) return {};
    return german_decimal(number.text, 2);
}

std::string format_date(const model::Date& date) {
    return format_date(date.iso, date.text);
}

std::string format_date(std::string_view iso, std::string_view written) {
    if (iso.size() != 10) return std::string(written);
    std::string out;
    out.reserve(10);
    out.append(iso.substr(8, 2)).append(".").append(iso.substr(5, 2)).append(".").append(iso.substr(0, 4));
    return out;
}

std::string format_period(const model::Period& period) {
    const std::string start = format_date(period.start);
    const std::string end = format_date(period.end);
    if (!start.empty() && !end.empty()) return start == end ? start : start + " – " + end;
    if (!start.empty()) return "ab " + start;
    if (!end.empty()) return "bis " + end;
    return {};
}

std::string group_iban(std::string_view account) {
    std::string compact;
    for (char c : account)
        if (c != ' ') compact += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const bool iban_like =
        compact.size() >= 15 && compact.size() <= 34 && std::isalpha(static_cast<unsigned char>(compact[0])) &&
        std::isalpha(static_cast<unsigned char>(compact[1])) && is_digit(compact[2]) && is_digit(compact[3]);
    if (!iban_like) return std::string(trim(account));
    for (char c : compact)
        if (!std::isalnum(static_cast<unsigned char>(c))) return std::string(trim(account));
    std::string out;
    for (std::size_t i = 0; i < compact.size(); ++i) {
        if (i > 0 && i % 4 == 0) out += ' ';
        out += compact[i];
    }
    return out;
}

std::string with_scheme(const model::Identifier& identifier) {
    if (identifier.scheme.present && !identifier.scheme.text.empty())
        return identifier.text + " (" + identifier.scheme.text + ")";
    return identifier.text;
}

}  // namespace kolvaro::readable
