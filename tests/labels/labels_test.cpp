#include "labels/labels.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <string_view>

#include "labels/tables.hpp"
#include "reader/xml_parse.hpp"

namespace kolvaro::labels {
namespace {

// Test names carry the printed case, so control characters are shown escaped.
std::string escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out;
}

struct Case {
    std::string input;
    std::string expected;
};
std::ostream& operator<<(std::ostream& os, const Case& c) {
    return os << '"' << escaped(c.input) << "\" → \"" << c.expected << '"';
}

// --- the tables themselves ------------------------------------------------------------------

TEST(Tables, RowCounts) {
    EXPECT_EQ(LABELS.size(), 216u);
    EXPECT_EQ(ATTRIBUTE_LABELS.size(), 9u);
    EXPECT_EQ(UNIT_CODES.size(), 140u);
    EXPECT_EQ(CODE_VALUES.size(), 22u);
}

// A key written twice would make one of its texts unreachable, and a blank at either end of a
// key could never match a trimmed code or a local name.
TEST(Tables, KeysAreUniqueAndTextsFilled) {
    for (const auto table : {LABELS, ATTRIBUTE_LABELS, UNIT_CODES, CODE_VALUES}) {
        std::set<std::string_view> keys;
        for (const auto& row : table) {
            EXPECT_TRUE(keys.insert(row.key).second) << "twice: " << row.key;
            EXPECT_FALSE(row.key.empty());
            EXPECT_EQ(reader::trim(row.key), row.key) << row.key;
            EXPECT_FALSE(row.text.empty()) << row.key;
            EXPECT_EQ(reader::trim(row.text), row.text) << row.key;
        }
    }
}

// The ends of each table and a few rows with characters worth getting wrong: a shift or a cut
// while generating shows up here.
TEST(Tables, RowsAsWritten) {
    EXPECT_EQ(LABELS.front().key, "CrossIndustryInvoice");
    EXPECT_EQ(LABELS.front().text, "Elektronische Rechnung (CII)");
    EXPECT_EQ(LABELS.back().key, "Filename");
    EXPECT_EQ(LABELS.back().text, "Dateiname");
    EXPECT_EQ(ATTRIBUTE_LABELS.front().key, "unitCode");
    EXPECT_EQ(ATTRIBUTE_LABELS.back().key, "characterSetCode");
    EXPECT_EQ(ATTRIBUTE_LABELS.back().text, "Zeichensatz");
    EXPECT_EQ(UNIT_CODES.front().key, "C62");
    EXPECT_EQ(UNIT_CODES.back().key, "XVI");
    EXPECT_EQ(UNIT_CODES.back().text, "Fläschchen");
    EXPECT_EQ(CODE_VALUES.front().key, "380");
    EXPECT_EQ(CODE_VALUES.back().key, "false");
    EXPECT_EQ(CODE_VALUES.back().text, "Nein");

    EXPECT_EQ(explain_code("T3"), "T3 – 1.000 Stück");
    EXPECT_EQ(explain_code("Z"), "Z – Steuersatz 0 %");
    EXPECT_EQ(humanize_identifier("TaxTotalAmount"), "Steuersumme");
}

// Every unit is a code of UN/ECE Recommendation 20 or 21 as the official code list of the EN 16931
// rules has them (list 8 of the Factur-X code database); a typo would name a unit no invoice uses.
TEST(Tables, EveryUnitIsAnOfficialCode) {
    const std::filesystem::path path =
        std::filesystem::path(KOLVARO_VALIDATION_DIR) / "facturx-1.09" / "xslt" / "FACTUR-X_EN16931_codedb.xml";
    std::ifstream in(path, std::ios::binary);
    if (!in) GTEST_SKIP() << "no code list at " << path;
    const std::string database((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto begin = database.find(R"(<cl id="8">)");
    ASSERT_NE(begin, std::string::npos);
    const std::string list = database.substr(begin, database.find("</cl>", begin) - begin);
    for (const auto& row : UNIT_CODES)
        EXPECT_NE(list.find(R"(value=")" + std::string(row.key) + "\""), std::string::npos) << row.key;
    // Units and the other codes share explain_code: a unit under a key of another list would hide it.
    for (const auto& row : UNIT_CODES)
        for (const auto& other : CODE_VALUES) EXPECT_NE(row.key, other.key);
}

// Every row is found under its own key, whatever order the lookup keeps them in.
TEST(Tables, EveryRowIsFound) {
    for (const auto& row : LABELS) EXPECT_EQ(humanize_identifier(row.key), row.text);
    for (const auto& row : ATTRIBUTE_LABELS) EXPECT_EQ(attribute_label(row.key), row.text);
    for (const auto& row : UNIT_CODES)
        EXPECT_EQ(explain_code(row.key), std::string(row.key) + " – " + std::string(row.text));
    for (const auto& row : CODE_VALUES)
        EXPECT_EQ(explain_code(row.key), std::string(row.key) + " – " + std::string(row.text));
}

// --- element labels -------------------------------------------------------------------------

class ElementLabel : public testing::TestWithParam<Case> {};
TEST_P(ElementLabel, FromTheTable) {
    EXPECT_EQ(humanize_identifier(GetParam().input), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(
    Labels, ElementLabel,
    testing::Values(Case{"BuyerReference", "Käuferreferenz / Leitweg-ID"},
                    Case{"CrossIndustryInvoice", "Elektronische Rechnung (CII)"},
                    Case{"Invoice", "Elektronische Rechnung (UBL)"},
                    Case{"CreditNote", "Elektronische Gutschrift (UBL)"},
                    // The CII and the UBL name of the same thing share a label.
                    Case{"SellerTradeParty", "Verkäufer"}, Case{"AccountingSupplierParty", "Verkäufer"},
                    Case{"ShipToTradeParty", "Warenempfänger"}, Case{"DeliveryCustomerParty", "Warenempfänger"},
                    Case{"PostalTradeAddress", "Anschrift"}, Case{"PostalAddress", "Anschrift"},
                    Case{"PostcodeCode", "Postleitzahl"}, Case{"PostalZone", "Postleitzahl"},
                    Case{"IncludedSupplyChainTradeLineItem", "Rechnungsposition"},
                    Case{"InvoiceLine", "Rechnungsposition"},
                    Case{"BillingSpecifiedPeriod", "Abrechnungs-/Leistungszeitraum"},
                    Case{"InvoicePeriod", "Abrechnungs-/Leistungszeitraum"},
                    Case{"DueDateDateTime", "Fälligkeitsdatum"}, Case{"PaymentDueDate", "Fälligkeitsdatum"},
                    Case{"SpecifiedTradeSettlementHeaderMonetarySummation", "Rechnungssummen"},
                    Case{"LegalMonetaryTotal", "Rechnungssummen"}, Case{"ID", "Kennung / Nummer"},
                    // Exact and case-sensitive: other spellings fall back to the readable name.
                    Case{"buyerReference", "Buyer Reference"}, Case{"Id", "Id"}, Case{"Name ", "Name"}));

class ReadableName : public testing::TestWithParam<Case> {};
TEST_P(ReadableName, ForNamesNoTableKnows) {
    EXPECT_EQ(humanize_identifier(GetParam().input), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Fallback, ReadableName,
                         testing::Values(Case{"languageID", "Language ID"}, Case{"lineID", "Line ID"},
                                         Case{"someXMLThing", "Some XMLThing"},  // a run of capitals stays together
                                         Case{"Line2Amount", "Line2 Amount"}, Case{"my_field_name", "My field name"},
                                         Case{"TaxPointDate", "Tax Point Date"}, Case{"", ""}, Case{"_", "_"},
                                         Case{"___", "___"},
                                         Case{"_private_", "Private"},  // underscores at the ends are trimmed away
                                         Case{"a__b", "A  b"},          // inside, every underscore stays a space
                                         Case{"2ndLine", "2nd Line"}, Case{"x", "X"},
                                         Case{"zÄhler", "ZÄhler"},  // only ASCII capitals start a word
                                         Case{"äquivalentWert", "Äquivalent Wert"},
                                         Case{"ßpunkt", "SSpunkt"},  // a capital form of two letters gives both
                                         Case{"ﬁeldName", "FIeld Name"}));

// --- attribute labels -----------------------------------------------------------------------

class AttributeLabel : public testing::TestWithParam<Case> {};
TEST_P(AttributeLabel, TableThenElementLabelThenReadableName) {
    EXPECT_EQ(attribute_label(GetParam().input), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(
    Attributes, AttributeLabel,
    testing::Values(Case{"schemeID", "Kennungsschema"}, Case{"unitCode", "Einheit"}, Case{"currencyID", "Währung"},
                    Case{"format", "Datumsformat"}, Case{"mimeCode", "MIME-Typ"}, Case{"listID", "List ID"},
                    Case{"Name", "Name / Bezeichnung"},  // an element's label
                    Case{"Filename", "Dateiname"},       // the element table, not `filename` of the attributes
                    Case{"UnitCode", "Unit Code"}, Case{"", ""}));

// --- code explanations ----------------------------------------------------------------------

class CodeExplanation : public testing::TestWithParam<Case> {};
TEST_P(CodeExplanation, TrimmedCodeWithItsExplanation) {
    EXPECT_EQ(explain_code(GetParam().input), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Codes, CodeExplanation,
                         testing::Values(Case{"C62", "C62 – Stück"}, Case{"HUR", "HUR – Stunde"},
                                         Case{"LS", "LS – Pauschale"}, Case{" 380 ", "380 – Rechnung"},
                                         Case{"\n\t58\r\n", "58 – SEPA-Überweisung"},
                                         Case{"\u00a0VAT\u00a0", "VAT – Umsatzsteuer"},  // trimmed in the Unicode sense
                                         Case{"AE", "AE – Umkehrung der Steuerschuld"}, Case{"true", "true – Ja"},
                                         Case{"false", "false – Nein"},
                                         // Unknown or differently written codes are shown unexplained, trimmed.
                                         Case{"ZZZ", "ZZZ"}, Case{"c62", "c62"}, Case{"TRUE", "TRUE"},
                                         Case{" EUR ", "EUR"}, Case{"C 62", "C 62"}, Case{"", ""}, Case{" \n ", ""}));

struct AttributeCase {
    std::string name;
    std::string value;
    std::string expected;
};
std::ostream& operator<<(std::ostream& os, const AttributeCase& c) {
    return os << c.name << "=\"" << escaped(c.value) << "\" → \"" << c.expected << '"';
}

class AttributeValue : public testing::TestWithParam<AttributeCase> {};
TEST_P(AttributeValue, OnlyUnitCodesAreExplained) {
    EXPECT_EQ(explain_attribute(GetParam().name, GetParam().value), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Attributes, AttributeValue,
                         testing::Values(AttributeCase{"unitCode", "HUR", "HUR – Stunde"},
                                         AttributeCase{"unitCode", " C62 ", "C62 – Stück"},
                                         AttributeCase{"unitCode", "ZZZ", "ZZZ"}, AttributeCase{"unitCode", "", ""},
                                         AttributeCase{"currencyID", "EUR", "EUR"},
                                         AttributeCase{"schemeID", " 0088 ", " 0088 "},  // untrimmed
                                         AttributeCase{"listID", "VAT", "VAT"},  // known code, but not a unit attribute
                                         AttributeCase{"UnitCode", "HUR", "HUR"},
                                         AttributeCase{"unitCodeListID", "C62", "C62"}));

// --- display values -------------------------------------------------------------------------

struct DisplayCase {
    std::string xml;
    std::string element;  // local name of the first such element in document order
    std::string expected;
};
std::ostream& operator<<(std::ostream& os, const DisplayCase& c) {
    return os << c.element << " in " << escaped(c.xml) << " → \"" << c.expected << '"';
}

class DisplayValue : public testing::TestWithParam<DisplayCase> {};
TEST_P(DisplayValue, OfTheElementsOwnText) {
    const auto tree = reader::safe_parse_xml(GetParam().xml);
    const auto element = reader::first_descendant(tree->root(), GetParam().element);
    ASSERT_TRUE(element);
    EXPECT_EQ(format_display_value(element), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(
    Dates, DisplayValue,
    testing::Values(
        DisplayCase{"<DateTimeString format='102'>20240115</DateTimeString>", "DateTimeString", "15.01.2024"},
        DisplayCase{"<cbc:IssueDate xmlns:cbc='urn:cbc'>2024-01-15</cbc:IssueDate>", "IssueDate", "15.01.2024"},
        DisplayCase{"<DueDate>2024-01-15</DueDate>", "DueDate", "2024-01-15"},  // not a date element
        DisplayCase{"<PaymentDueDate>\n  2024-03-01\n</PaymentDueDate>", "PaymentDueDate", "01.03.2024"},
        DisplayCase{"<StartDate>2024-01-15T10:30:00+01:00</StartDate>", "StartDate", "15.01.2024 10:30:00"},
        DisplayCase{"<EndDate> bis auf Weiteres </EndDate>", "EndDate", "bis auf Weiteres"},
        DisplayCase{"<ActualDeliveryDate>2024-02-30</ActualDeliveryDate>", "ActualDeliveryDate", "2024-02-30"},
        DisplayCase{"<issuedate>2024-01-15</issuedate>", "issuedate", "2024-01-15"},
        // The date element's container holds no text of its own.
        DisplayCase{"<IssueDateTime><DateTimeString>20240115</DateTimeString></IssueDateTime>", "IssueDateTime", ""}));
INSTANTIATE_TEST_SUITE_P(
    Codes, DisplayValue,
    testing::Values(DisplayCase{"<CategoryCode>S</CategoryCode>", "CategoryCode", "S – Regelsteuersatz"},
                    DisplayCase{"<PaymentMeansCode>58</PaymentMeansCode>", "PaymentMeansCode", "58 – SEPA-Überweisung"},
                    DisplayCase{"<TaxTypeCode>VAT</TaxTypeCode>", "TaxTypeCode", "VAT – Umsatzsteuer"},
                    DisplayCase{"<TypeCode> 380 </TypeCode>", "TypeCode", "380 – Rechnung"},
                    // One flat table, whatever the code types: a payment means code among document types.
                    DisplayCase{"<PaymentMeans><TypeCode>58</TypeCode></PaymentMeans>", "TypeCode",
                                "58 – SEPA-Überweisung"},
                    DisplayCase{"<TypeCode>C62</TypeCode>", "TypeCode", "C62 – Stück"},
                    DisplayCase{"<TypeCode>999</TypeCode>", "TypeCode", "999"},
                    DisplayCase{"<cbc:ChargeIndicator xmlns:cbc='urn:cbc'>true</cbc:ChargeIndicator>",
                                "ChargeIndicator", "true – Ja"},
                    // In CII the truth value stands in a child: the container shows nothing, the child's
                    // value is plain.
                    DisplayCase{"<ram:ChargeIndicator xmlns:ram='urn:ram' xmlns:udt='urn:udt'>\n"
                                "  <udt:Indicator>true</udt:Indicator>\n</ram:ChargeIndicator>",
                                "ChargeIndicator", ""},
                    DisplayCase{"<ram:ChargeIndicator xmlns:ram='urn:ram' xmlns:udt='urn:udt'>\n"
                                "  <udt:Indicator>true</udt:Indicator>\n</ram:ChargeIndicator>",
                                "Indicator", "true"}));
INSTANTIATE_TEST_SUITE_P(
    Plain, DisplayValue,
    testing::Values(DisplayCase{"<ID>380</ID>", "ID", "380"},  // a known code in an element that is no code
                    DisplayCase{"<Note>  Zahlbar ohne  Abzug \n</Note>", "Note", "Zahlbar ohne  Abzug"},
                    DisplayCase{"<Note> \n\t \r\n </Note>", "Note", ""}, DisplayCase{"<Note/>", "Note", ""},
                    // Own text only: neither a child's text nor its tail.
                    DisplayCase{"<Note>vorher<b>mitte</b>nachher</Note>", "Note", "vorher"},
                    DisplayCase{"<r><ID>1</ID> danach</r>", "ID", "1"},
                    DisplayCase{"<Name>Müller &amp; Söhne</Name>", "Name", "Müller & Söhne"}));

TEST(DisplayValueOfAbsent, IsEmpty) {
    EXPECT_EQ(format_display_value(reader::Element()), "");
}

}  // namespace
}  // namespace kolvaro::labels
