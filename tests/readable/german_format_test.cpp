// German forms of numbers, amounts, dates, periods and IBANs, as tables of cases.

#include "readable/codes.hpp"
#include "readable/german_format.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using namespace kolvaro;
using namespace kolvaro::readable;

namespace {

struct DecimalCase {
    const char* written;
    int min_fraction;
    const char* expected;
};

void PrintTo(const DecimalCase& c, std::ostream* os) {
    *os << testing::PrintToString(std::string(c.written)) << " with at least " << c.min_fraction << " decimals -> "
        << testing::PrintToString(std::string(c.expected));
}

class GermanDecimal : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(GermanDecimal, KeepsEveryWrittenDigit) {
    EXPECT_EQ(german_decimal(GetParam().written, GetParam().min_fraction), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GermanDecimal,
    ::testing::Values(DecimalCase{"1234.56", 2, "1.234,56"}, DecimalCase{"1234567.5", 2, "1.234.567,50"},
                      DecimalCase{"7", 2, "7,00"}, DecimalCase{"0.1275", 2, "0,1275"},
                      DecimalCase{"10.5000", 2, "10,5000"},  // written digits stay, even zeros
                      DecimalCase{"-1000", 2, "-1.000,00"}, DecimalCase{"+12.3", 2, "12,30"},
                      DecimalCase{"007.10", 2, "7,10"}, DecimalCase{".5", 2, "0,50"}, DecimalCase{"5.", 2, "5,00"},
                      DecimalCase{"-0.00", 2, "0,00"},       // no minus before a zero
                      DecimalCase{"  99.9 \n", 2, "99,90"},  // surrounding white space
                      DecimalCase{"999", 0, "999"}, DecimalCase{"1000", 0, "1.000"},
                      DecimalCase{"12,50", 2, "12,50"},  // not a decimal: as written
                      DecimalCase{"1e3", 2, "1e3"}, DecimalCase{"", 2, ""}, DecimalCase{"-", 2, "-"},
                      DecimalCase{"123456789012345678901234567890.123", 2,
                                  "123.456.789.012.345.678.901.234.567.890,123"}));

struct PercentCase {
    const char* written;
    const char* expected;
};

void PrintTo(const PercentCase& c, std::ostream* os) {
    *os << testing::PrintToString(std::string(c.written)) << " -> " << testing::PrintToString(std::string(c.expected));
}

class GermanPercent : public ::testing::TestWithParam<PercentCase> {};

TEST_P(GermanPercent, ShortestExactForm) {
    EXPECT_EQ(german_percent(GetParam().written), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, GermanPercent,
                         ::testing::Values(PercentCase{"19", "19 %"}, PercentCase{"19.00", "19 %"},
                                           PercentCase{"5.50", "5,5 %"}, PercentCase{"0", "0 %"},
                                           PercentCase{"0.000", "0 %"}, PercentCase{"7.125", "7,125 %"},
                                           PercentCase{"1000", "1.000 %"}, PercentCase{"", ""},
                                           PercentCase{"neunzehn", "neunzehn %"}));

model::Amount amount(const char* text, const char* currency = nullptr) {
    model::Amount a;
    a.text = text;
    a.count = 1;
    if (currency) {
        a.currency.text = currency;
        a.currency.present = true;
    }
    return a;
}

TEST(FormatAmount, OwnCurrencyBeforeTheInvoices) {
    EXPECT_EQ(format_amount(amount("1234.56"), "EUR"), "1.234,56 EUR");
    EXPECT_EQ(format_amount(amount("1234.56", "CHF"), "EUR"), "1.234,56 CHF");
    EXPECT_EQ(format_amount(amount("-5"), "EUR"), "-5,00 EUR");
    EXPECT_EQ(format_amount(amount("3.14159"), ""), "3,14159");
    EXPECT_EQ(format_amount(amount(""), "EUR"), "");  // absent or empty: nothing to show
}

model::Date date(const char* text, const char* iso) {
    model::Date d;
    d.text = text;
    d.iso = iso;
    return d;
}

TEST(FormatDate, ValidDatesGermanOthersAsWritten) {
    EXPECT_EQ(format_date(date("20240305", "2024-03-05")), "05.03.2024");
    EXPECT_EQ(format_date(date("2024-12-31", "2024-12-31")), "31.12.2024");
    EXPECT_EQ(format_date(date("20241332", "")), "20241332");
    EXPECT_EQ(format_date(date("", "")), "");
}

TEST(FormatPeriod, BothEndsOrTheOneGiven) {
    model::Period period;
    period.start = date("20240301", "2024-03-01");
    period.end = date("20240331", "2024-03-31");
    EXPECT_EQ(format_period(period), "01.03.2024 – 31.03.2024");
    period.end = date("20240301", "2024-03-01");
    EXPECT_EQ(format_period(period), "01.03.2024");
    period.end = date("", "");
    EXPECT_EQ(format_period(period), "ab 01.03.2024");
    period.start = date("", "");
    period.end = date("20240331", "2024-03-31");
    EXPECT_EQ(format_period(period), "bis 31.03.2024");
}

struct IbanCase {
    const char* account;
    const char* expected;
};

void PrintTo(const IbanCase& c, std::ostream* os) {
    *os << testing::PrintToString(std::string(c.account)) << " -> " << testing::PrintToString(std::string(c.expected));
}

class GroupIban : public ::testing::TestWithParam<IbanCase> {};

TEST_P(GroupIban, GroupsOfFour) {
    EXPECT_EQ(group_iban(GetParam().account), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, GroupIban,
                         ::testing::Values(IbanCase{"DE02120300000000202051", "DE02 1203 0000 0000 2020 51"},
                                           IbanCase{"de02 1203 0000 0000 2020 51", "DE02 1203 0000 0000 2020 51"},
                                           IbanCase{"NL91ABNA0417164300", "NL91 ABNA 0417 1643 00"},
                                           IbanCase{"1234567890", "1234567890"},          // an account number
                                           IbanCase{"DE02-1203-0000", "DE02-1203-0000"},  // not an IBAN
                                           IbanCase{"", ""}));

struct CodeCase {
    std::string (*function)(std::string_view);
    const char* code;
    const char* expected;
};

void PrintTo(const CodeCase& c, std::ostream* os) {
    *os << testing::PrintToString(std::string(c.code)) << " -> " << testing::PrintToString(std::string(c.expected));
}

class CodeTexts : public ::testing::TestWithParam<CodeCase> {};

TEST_P(CodeTexts, GermanTextOrTheCode) {
    EXPECT_EQ(GetParam().function(GetParam().code), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CodeTexts,
    ::testing::Values(
        CodeCase{document_type_text, "380", "380 – Rechnung"},
        CodeCase{document_type_text, "326", "326 – Teilrechnung"}, CodeCase{document_type_text, "999", "999"},
        CodeCase{explained_code, "58", "58 – SEPA-Überweisung"}, CodeCase{explained_code, "S", "S – Regelsteuersatz"},
        CodeCase{unit_name, "C62", "Stück"}, CodeCase{unit_name, "HUR", "Stunde"}, CodeCase{unit_name, "XYZ", "XYZ"},
        CodeCase{country_name, "DE", "Deutschland"}, CodeCase{country_name, "NL", "Niederlande"},
        CodeCase{country_name, "AT", "Österreich"}, CodeCase{country_name, "QQ", "QQ"},  // no such country
        CodeCase{country_name, "de", "de"}, CodeCase{country_name, "DEU", "DEU"},
        CodeCase{payment_means_text, "1", "1 – Nicht definiert"},
        CodeCase{payment_means_text, "58", "58 – SEPA-Überweisung"},
        CodeCase{payment_means_text, "ZZZ", "ZZZ – Gegenseitig vereinbart"}, CodeCase{payment_means_text, "77", "77"},
        CodeCase{note_subject_text, "REG", "Regulatorische Angaben"},
        CodeCase{note_subject_text, "AAI", "Allgemeine Informationen"}, CodeCase{note_subject_text, "XYZ", "XYZ"},
        CodeCase{vat_point_code_text, "5", "5 – Rechnungsdatum"},
        CodeCase{vat_point_code_text, "432", "432 – Zahlungsdatum"}, CodeCase{vat_point_code_text, "9", "9"}));

}  // namespace
