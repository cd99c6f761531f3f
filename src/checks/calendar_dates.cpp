#include "checks/calendar_dates.hpp"

#include <string>

namespace kolvaro::checks {

namespace {

bool is_leap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// YYYYMMDD naming a day that exists.
bool calendar_date(std::string_view text) {
    if (text.size() != 8) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    auto number = [&](std::size_t from, std::size_t count) {
        int v = 0;
        for (std::size_t i = from; i < from + count; ++i) v = v * 10 + (text[i] - '0');
        return v;
    };
    const int year = number(0, 4), month = number(4, 2), day = number(6, 2);
    static constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || month < 1 || month > 12 || day < 1) return false;
    return day <= DAYS[month - 1] + (month == 2 && is_leap(year) ? 1 : 0);
}

std::string_view format_of(reader::Element e) {
    for (std::size_t i = 0; i < e.attribute_count(); ++i) {
        const auto a = e.attribute(i);
        if (a.name == "format") return a.value;
    }
    return {};
}

}  // namespace

void check_calendar_dates(reader::Element root, std::vector<Finding>& findings) {
    if (!root || root.local() != "CrossIndustryInvoice") return;
    const reader::XmlTree& tree = *root.tree();
    for (std::uint32_t i = root.index(); i < root.subtree_end(); ++i) {
        const reader::Element e = tree.element(i);
        const std::string_view local = e.local();
        if (local != "DateTimeString" && local != "DateString") continue;
        if (reader::trim(format_of(e)) != "102") continue;
        const std::string_view value = reader::trim(e.text());
        if (calendar_date(value)) continue;
        Finding f;
        f.rule = CALENDAR_DATE_RULE;
        f.severity = Severity::fatal;
        f.level = Level::error;
        f.message = "„" + std::string(value) + "“ ist kein gültiges Datum der Form JJJJMMTT (Format 102).";
        f.element = e;
        findings.push_back(std::move(f));
    }
}

}  // namespace kolvaro::checks
