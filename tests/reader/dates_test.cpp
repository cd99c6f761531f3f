#include "reader/dates.hpp"

#include <gtest/gtest.h>

#include <ostream>

namespace kolvaro::reader {
namespace {

struct DateCase {
    const char* value;
    const char* shown;
};

void PrintTo(const DateCase& c, std::ostream* os) {
    *os << '"' << c.value << '"';
}

class FormatDate : public testing::TestWithParam<DateCase> {};

TEST_P(FormatDate, ReadsTheThreeFormsAndLeavesTheRestAlone) {
    EXPECT_EQ(format_date(GetParam().value), GetParam().shown) << '"' << GetParam().value << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Table, FormatDate,
    testing::Values(
        // the three forms
        DateCase{"20240115", "15.01.2024"}, DateCase{"2024-01-15", "15.01.2024"},
        DateCase{"2024-01-15T10:30:00+01:00", "15.01.2024 10:30:00"},
        DateCase{"2024-01-15T10:30:00", "15.01.2024 10:30:00"}, DateCase{"2024-01-15t10:30:00Z", "15.01.2024 10:30:00"},
        DateCase{"2024-01-15T00:00:00.000", "15.01.2024 00:00:00"},
        // one-digit fields, and the first choice that lets the rest match
        DateCase{"2024-1-5", "05.01.2024"}, DateCase{"2024115", "05.11.2024"}, DateCase{"202415", "05.01.2024"},
        DateCase{"2024-01- 5", "05.01.2024"}, DateCase{"2024-01-15T7:5:9", "15.01.2024 07:05:09"},
        // trimmed, empty
        DateCase{"  \n 2024-01-15\t\n", "15.01.2024"}, DateCase{"", ""}, DateCase{" \n\t", ""},
        DateCase{"\u00a02024-01-15\u00a0", "15.01.2024"},
        // calendar and clock
        DateCase{"2024-02-29", "29.02.2024"}, DateCase{"2023-02-29", "2023-02-29"},
        DateCase{"1900-02-29", "1900-02-29"}, DateCase{"2000-02-29", "29.02.2000"},
        DateCase{"2024-02-30", "2024-02-30"}, DateCase{"2024-04-31", "2024-04-31"},
        DateCase{"0000-01-01", "0000-01-01"}, DateCase{"0001-01-01", "01.01.0001"},
        DateCase{"2024-01-15T23:59:59", "15.01.2024 23:59:59"}, DateCase{"2024-01-15T24:00:00", "2024-01-15T24:00:00"},
        DateCase{"2024-01-15T10:30:60", "2024-01-15T10:30:60"},
        // no second way of splitting the digits; a leftover fails the form
        DateCase{"20241301", "20241301"}, DateCase{"20240230", "20240230"}, DateCase{"202401", "202401"},
        DateCase{"2024-01-15+01:00", "2024-01-15+01:00"}, DateCase{"2024-01-15T10:30", "2024-01-15T10:30"},
        DateCase{"2024-01-15 10:30:00", "2024-01-15 10:30:00"}, DateCase{"2024-13-01", "2024-13-01"},
        DateCase{"2024-00-10", "2024-00-10"}, DateCase{"24-01-15", "24-01-15"}, DateCase{"2024/01/15", "2024/01/15"},
        DateCase{"2024-01-15Z", "2024-01-15Z"},
        // kept in full, not cut to 19 characters
        DateCase{"not a date, but a longer text", "not a date, but a longer text"},
        DateCase{"15.01.2024", "15.01.2024"}, DateCase{"２０２４-01-15", "２０２４-01-15"}));

TEST(FormatDateRange, JoinsDifferentEndsAndCollapsesTheRest) {
    EXPECT_EQ(format_date_range("20240101", "20240131"), "01.01.2024 – 31.01.2024");
    EXPECT_EQ(format_date_range("2024-01-01", "20240101"), "01.01.2024");
    EXPECT_EQ(format_date_range("2024-01-01", ""), "01.01.2024");
    EXPECT_EQ(format_date_range(" ", "2024-01-31"), "31.01.2024");
    EXPECT_EQ(format_date_range("", ""), "");
    EXPECT_EQ(format_date_range("Anfang", "2024-01-31"), "Anfang – 31.01.2024");
}

}  // namespace
}  // namespace kolvaro::reader
