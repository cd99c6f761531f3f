#include "checks/amount_text.hpp"

#include <cmath>
#include <cstdio>

namespace kolvaro::checks {

namespace {

std::string_view trim_xml(std::string_view s) {
    auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && ws(s.front())) s.remove_prefix(1);
    while (!s.empty() && ws(s.back())) s.remove_suffix(1);
    return s;
}

struct Decimal {
    bool negative = false;
    std::string integer;   // without leading zeros, "0" at least
    std::string fraction;  // as written
};

bool parse_decimal(std::string_view text, Decimal& d) {
    std::string_view s = trim_xml(text);
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        d.negative = s.front() == '-';
        s.remove_prefix(1);
    }
    const std::size_t dot = s.find('.');
    std::string_view whole = s.substr(0, dot);
    std::string_view fraction = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
    if (whole.empty() && fraction.empty()) return false;
    for (char c : whole) {
        if (c < '0' || c > '9') return false;
    }
    for (char c : fraction) {
        if (c < '0' || c > '9') return false;
    }
    while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
    d.integer = whole.empty() ? "0" : std::string(whole);
    d.fraction = std::string(fraction);
    if (d.integer == "0" && d.fraction.find_first_not_of('0') == std::string::npos) d.negative = false;
    return true;
}

std::string grouped(const std::string& digits) {
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += '.';
        out += digits[i];
    }
    return out;
}

std::string with_currency(std::string text, std::string_view currency) {
    if (!currency.empty()) {
        text += ' ';
        text += trim_xml(currency);
    }
    return text;
}

std::string quoted(std::string_view text) {
    std::string out = "„";
    out += trim_xml(text);
    out += "“";
    return out;
}

std::string german(const Decimal& d, bool with_fraction) {
    std::string out = d.negative ? "-" : "";
    out += grouped(d.integer);
    if (with_fraction) {
        out += ',';
        out += d.fraction;
    }
    return out;
}

}  // namespace

std::string format_amount(std::string_view decimal_text, std::string_view currency) {
    Decimal d;
    if (!parse_decimal(decimal_text, d)) return with_currency(quoted(decimal_text), currency);
    while (d.fraction.size() < 2) d.fraction += '0';
    return with_currency(german(d, true), currency);
}

std::string format_amount(double value, std::string_view currency) {
    if (!std::isfinite(value)) return with_currency(quoted(std::to_string(value)), currency);
    const double cents = std::floor(value * 100 + 0.5);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.0f", std::fabs(cents));
    std::string digits = buffer;
    while (digits.size() < 3) digits.insert(digits.begin(), '0');
    Decimal d;
    d.negative = cents < 0;
    d.integer = digits.substr(0, digits.size() - 2);
    d.fraction = digits.substr(digits.size() - 2);
    return with_currency(german(d, true), currency);
}

std::string format_decimal(std::string_view decimal_text) {
    Decimal d;
    if (!parse_decimal(decimal_text, d)) return quoted(decimal_text);
    return german(d, !d.fraction.empty());
}

}  // namespace kolvaro::checks
