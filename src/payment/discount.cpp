// Discounts for early payment: the XRechnung lines of BT-20 and CII's discount terms.

#include "payment/discount.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace kolvaro::payment::detail {
namespace {

// YYYY-MM-DD → days since 1970-01-01; false for anything else.
bool days_of(std::string_view iso, std::chrono::sys_days& out) {
    if (iso.size() != 10 || iso[4] != '-' || iso[7] != '-') return false;
    int y = 0, m = 0, d = 0;
    for (std::size_t i : {0u, 1u, 2u, 3u}) y = y * 10 + (iso[i] - '0');
    m = (iso[5] - '0') * 10 + (iso[6] - '0');
    d = (iso[8] - '0') * 10 + (iso[9] - '0');
    const std::chrono::year_month_day date{std::chrono::year(y), std::chrono::month(static_cast<unsigned>(m)),
                                           std::chrono::day(static_cast<unsigned>(d))};
    if (!date.ok()) return false;
    out = std::chrono::sys_days(date);
    return true;
}

std::string iso_of(std::chrono::sys_days days) {
    const std::chrono::year_month_day date(days);
    char out[16];
    std::snprintf(out, sizeof out, "%04d-%02u-%02u", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()));
    return out;
}

std::string plus_days(std::string_view iso, long days) {
    std::chrono::sys_days start;
    if (!days_of(iso, start)) return {};
    return iso_of(start + std::chrono::days(days));
}

std::string plus_months(std::string_view iso, long months) {
    std::chrono::sys_days start;
    if (!days_of(iso, start)) return {};
    std::chrono::year_month_day date(start);
    date += std::chrono::months(months);
    // The 31st of a month without one: its last day.
    if (!date.ok()) date = date.year() / date.month() / std::chrono::last;
    return iso_of(std::chrono::sys_days(date));
}

bool is_digits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "2.00", "-3.21": digits, a point, two digits.
bool is_two_decimals(std::string_view text, bool sign) {
    if (sign && !text.empty() && text.front() == '-') text.remove_prefix(1);
    const std::size_t point = text.find('.');
    return point != std::string_view::npos && is_digits(text.substr(0, point)) && text.size() - point == 3 &&
           is_digits(text.substr(point + 1));
}

// XPath's normalize-space: ends trimmed, inner runs of blanks one space.
std::string normalized(std::string_view line) {
    std::string out;
    for (const char c : line) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (!out.empty() && out.back() != ' ') out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

Discount make(const model::Decimal& percent, const model::Decimal& base, const model::Decimal& amount_due,
              std::string until) {
    Discount d;
    d.percent = percent;
    d.amount = (base * percent.shifted(-2)).round_half_away(2);
    d.until = std::move(until);
    if (amount_due.is_number() && d.amount.is_number()) d.amount_due_with_discount = amount_due - d.amount;
    return d;
}

}  // namespace

std::optional<SkontoLine> parse_skonto_line(std::string_view raw) {
    const std::string line = normalized(raw);
    // #SKONTO#TAGE=n#PROZENT=n.nn#  or  #SKONTO#TAGE=n#PROZENT=n.nn#BASISBETRAG=-?n.nn#
    constexpr std::string_view HEAD = "#SKONTO#TAGE=";
    if (!line.starts_with(HEAD) || line.back() != '#') return std::nullopt;
    std::string_view rest = std::string_view(line).substr(HEAD.size(), line.size() - HEAD.size() - 1);
    const std::size_t days_end = rest.find('#');
    // More than a few thousand days is no discount period; it also keeps the number in range.
    if (days_end == std::string_view::npos || days_end > 5 || !is_digits(rest.substr(0, days_end))) return std::nullopt;
    SkontoLine out;
    out.days = std::stol(std::string(rest.substr(0, days_end)));
    rest.remove_prefix(days_end + 1);
    constexpr std::string_view PERCENT = "PROZENT=";
    if (!rest.starts_with(PERCENT)) return std::nullopt;
    rest.remove_prefix(PERCENT.size());
    const std::size_t percent_end = rest.find('#');
    const std::string_view percent = rest.substr(0, percent_end);
    if (!is_two_decimals(percent, false)) return std::nullopt;
    out.percent = model::Decimal::parse(percent);
    if (percent_end == std::string_view::npos) return out;
    rest.remove_prefix(percent_end + 1);
    constexpr std::string_view BASE = "BASISBETRAG=";
    if (!rest.starts_with(BASE) || !is_two_decimals(rest.substr(BASE.size()), true)) return std::nullopt;
    out.base = model::Decimal::parse(rest.substr(BASE.size()));
    return out;
}

std::vector<Discount> discounts_of(const model::Invoice& invoice) {
    std::vector<Discount> out;
    const model::Decimal& due = invoice.totals.amount_due.value;
    const std::string& issued = invoice.issue_date.iso;
    const std::string& terms = invoice.payment_terms.text;
    for (std::size_t start = 0; start <= terms.size();) {
        std::size_t end = terms.find('\n', start);
        if (end == std::string::npos) end = terms.size();
        if (const auto line = parse_skonto_line(std::string_view(terms).substr(start, end - start))) {
            const model::Decimal base = line->base.is_number() ? line->base : due;
            if (base.is_number()) out.push_back(make(line->percent, base, due, plus_days(issued, line->days)));
        }
        start = end + 1;
    }
    for (const model::PaymentDiscountTerms& terms_of : invoice.payment_discounts) {
        const model::Decimal base = terms_of.basis_amount.value.is_number() ? terms_of.basis_amount.value : due;
        if (!terms_of.percent.value.is_number() && !terms_of.actual_amount.value.is_number()) continue;
        std::string until;
        const model::Decimal& period = terms_of.basis_period.value;
        const std::string& from = !terms_of.basis_date.iso.empty() ? terms_of.basis_date.iso : issued;
        if (period.is_number() && period.fraction_digits() == 0 && period.sign() >= 0 &&
            period.to_string().size() <= 5) {
            const long n = std::stol(period.to_string());
            const std::string& unit = terms_of.basis_period.unit.text;
            until = unit == "MON" ? plus_months(from, n) : plus_days(from, unit == "WEE" ? 7 * n : n);
        } else if (!terms_of.term_due_date.iso.empty()) {
            until = terms_of.term_due_date.iso;
        } else {
            until = terms_of.basis_date.iso;
        }
        Discount d;
        if (terms_of.percent.value.is_number() && base.is_number()) {
            d = make(terms_of.percent.value, base, due, until);
        } else {
            d.until = until;
        }
        if (terms_of.actual_amount.value.is_number()) {
            d.amount = terms_of.actual_amount.value;
            if (due.is_number()) d.amount_due_with_discount = due - d.amount;
        }
        if (d.amount.is_number()) out.push_back(std::move(d));
    }
    std::stable_sort(out.begin(), out.end(), [](const Discount& a, const Discount& b) {
        return !a.until.empty() && (b.until.empty() || a.until < b.until);
    });
    return out;
}

std::string local_today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char out[16];
    std::strftime(out, sizeof out, "%Y-%m-%d", &local);
    return out;
}

}  // namespace kolvaro::payment::detail
