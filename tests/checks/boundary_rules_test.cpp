// Rules at their edges, once in CII and once in UBL, on the correct XRechnung of the official test
// suite with one thing changed. The expectations are what the official stylesheets say of the
// same documents; where the two syntaxes' rules differ (the UBL rules let a 0 % IGIC line rate
// pass, CII sums untyped amounts as xs:double), so do the expectations.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "check_support.hpp"

namespace kolvaro::checks {
namespace {

namespace fs = std::filesystem;

const fs::path DATA_DIR = fs::path(KOLVARO_TEST_DATA_DIR) / "xrechnung";

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

struct Edit {
    std::string find, replace;
};

struct BoundaryCase {
    const char* name;
    const char* rule;
    bool fires_in_cii;
    bool fires_in_ubl;
    std::vector<Edit> cii;
    std::vector<Edit> ubl;
    bool clean_vehicles = false;  // the CII base is the suite's clean-vehicles invoice
};

// Named in test output by what the case is about, not by its bytes.
void PrintTo(const BoundaryCase& c, std::ostream* os) {
    *os << c.name;
}

std::string apply(std::string text, const std::vector<Edit>& edits) {
    for (const auto& e : edits) {
        const auto at = text.find(e.find);
        if (at == std::string::npos) throw std::runtime_error("Stelle nicht gefunden: " + e.find);
        text.replace(at, e.find.size(), e.replace);
    }
    return text;
}

const Edit CII_LINE_3_DECIMALS{"<ram:LineTotalAmount>288.79<", "<ram:LineTotalAmount>288.790<"};
const Edit UBL_LINE_3_DECIMALS{">288.79</cbc:LineExtensionAmount>", ">288.790</cbc:LineExtensionAmount>"};
Edit cii_line(const char* amount) {
    return {"<ram:LineTotalAmount>288.79<", std::string("<ram:LineTotalAmount>") + amount + "<"};
}
Edit ubl_line(const char* amount) {
    return {">288.79</cbc:LineExtensionAmount>", std::string(">") + amount + "</cbc:LineExtensionAmount>"};
}
Edit cii_line_sum(const char* amount) {
    return {"<ram:LineTotalAmount>314.86<", std::string("<ram:LineTotalAmount>") + amount + "<"};
}
Edit ubl_line_sum(const char* amount) {
    return {"<cbc:LineExtensionAmount currencyID=\"EUR\">314.86<",
            std::string("<cbc:LineExtensionAmount currencyID=\"EUR\">") + amount + "<"};
}
Edit iban(const char* value) {
    return {"DE79000000001234567890", value};
}
Edit cii_card(const char* number) {
    return {"<ram:TypeCode>58</ram:TypeCode>",
            std::string("<ram:TypeCode>58</ram:TypeCode><ram:ApplicableTradeSettlementFinancialCard><ram:ID>") +
                number + "</ram:ID></ram:ApplicableTradeSettlementFinancialCard>"};
}
Edit ubl_card(const char* number) {
    return {
        "<cbc:PaymentMeansCode>58</cbc:PaymentMeansCode>",
        std::string("<cbc:PaymentMeansCode>58</cbc:PaymentMeansCode><cac:CardAccount><cbc:PrimaryAccountNumberID>") +
            number + "</cbc:PrimaryAccountNumberID><cbc:NetworkID>VISA</cbc:NetworkID></cac:CardAccount>"};
}
Edit cii_line_category(const char* rate) {
    return {
        "<ram:CategoryCode>S</ram:CategoryCode>\n                    <ram:RateApplicablePercent>7",
        std::string("<ram:CategoryCode>L</ram:CategoryCode>\n                    <ram:RateApplicablePercent>") + rate};
}
Edit ubl_line_category(const char* rate) {
    return {
        "<cbc:ID>S</cbc:ID>\n                <cbc:Percent>7</cbc:Percent>\n                <cac:TaxScheme>\n"
        "                    <cbc:ID>VAT</cbc:ID>\n                </cac:TaxScheme>\n"
        "            </cac:ClassifiedTaxCategory>\n        </cac:Item>",
        std::string("<cbc:ID>L</cbc:ID>\n                <cbc:Percent>") + rate +
            "</cbc:Percent>\n                <cac:TaxScheme>\n                    <cbc:ID>VAT</cbc:ID>\n"
            "                </cac:TaxScheme>\n            </cac:ClassifiedTaxCategory>\n        </cac:Item>"};
}
// The UBL invoice as one about clean vehicles: the identifier, a vehicle class and the attribute.
std::vector<Edit> ubl_clean_vehicles(std::vector<Edit> more) {
    std::vector<Edit> edits = {
        {"xrechnung_3.0</cbc:CustomizationID>",
         "xrechnung_3.0#compliant#urn:xeinkauf.de:kosit:xrechnung:cvd_0.9</cbc:CustomizationID>"},
        {"listID=\"IB\">0721-880X", "listID=\"CVD\">M2"},
        {"</cac:ClassifiedTaxCategory>",
         "</cac:ClassifiedTaxCategory><cac:AdditionalItemProperty><cbc:Name>cva</cbc:Name><cbc:Value>clean</cbc:Value>"
         "</cac:AdditionalItemProperty>"}};
    edits.insert(edits.end(), more.begin(), more.end());
    return edits;
}

// A 34-character IBAN (the longest there is) with correct check digits, and one character more.
constexpr const char* IBAN_34 = "LC79ABCD00000000000000123456789012";
constexpr const char* IBAN_35 = "LC02ABCD000000000000000123456789012";

const BoundaryCase CASES[] = {
    {"ThreeDecimalsInALineAmount", "BR-DEC-23", true, true, {CII_LINE_3_DECIMALS}, {UBL_LINE_3_DECIMALS}},
    {"OneDecimalInALineAmount", "BR-DEC-23", false, false, {cii_line("288.7")}, {ubl_line("288.7")}},
    // 288.785 + 26.07 = 314.855, rounded half up: the stated 314.86 is right, 314.85 is not.
    {"HalfCentRoundsUp", "BR-CO-10", false, false, {cii_line("288.785")}, {ubl_line("288.785")}},
    {"HalfCentRoundedDown",
     "BR-CO-10",
     true,
     true,
     {cii_line("288.785"), cii_line_sum("314.85")},
     {ubl_line("288.785"), ubl_line_sum("314.85")}},
    // -288.785 + 26.07 = -262.715: UBL sums exact decimals and rounds the half towards +∞
    // (-262.71); CII sums the untyped amounts as doubles, whose sum lies just below the half.
    {"NegativeHalfCentTowardsPlusInfinity",
     "BR-CO-10",
     true,
     false,
     {cii_line("-288.785"), cii_line_sum("-262.71")},
     {ubl_line("-288.785"), ubl_line_sum("-262.71")}},
    {"NegativeHalfCentAwayFromZero",
     "BR-CO-10",
     false,
     true,
     {cii_line("-288.785"), cii_line_sum("-262.72")},
     {ubl_line("-288.785"), ubl_line_sum("-262.72")}},
    {"IbanOf34Characters", "BR-DE-19", false, false, {iban(IBAN_34)}, {iban(IBAN_34)}},
    {"IbanOf35Characters", "BR-DE-19", true, true, {iban(IBAN_35)}, {iban(IBAN_35)}},
    // string-length counts characters, not the bytes of UTF-8.
    {"CardNumberOfTenUmlauts", "BR-51", false, false, {cii_card("ÄÖÜäöüßÄÖÜ")}, {ubl_card("ÄÖÜäöüßÄÖÜ")}},
    {"CardNumberOfElevenUmlauts", "BR-51", true, true, {cii_card("ÄÖÜäöüßÄÖÜß")}, {ubl_card("ÄÖÜäöüßÄÖÜß")}},
    {"IgicLineRateZero", "BR-AF-05", true, false, {cii_line_category("0")}, {ubl_line_category("0")}},
    {"IgicLineRateSeven", "BR-AF-05", false, false, {cii_line_category("7")}, {ubl_line_category("7")}},
    {"VehicleClassOfTheList",
     "BR-DE-CVD-04",
     false,
     false,
     {{">M2<", ">N3<"}},
     ubl_clean_vehicles({{"listID=\"CVD\">M2", "listID=\"CVD\">N3"}}),
     true},
    {"VehicleClassNotInTheList",
     "BR-DE-CVD-04",
     true,
     true,
     {{">M2<", ">M4<"}},
     ubl_clean_vehicles({{"listID=\"CVD\">M2", "listID=\"CVD\">M4"}}),
     true},
    {"VehicleAttributeOfTheList",
     "BR-DE-CVD-05",
     false,
     false,
     {{"<ram:Value>clean</ram:Value>", "<ram:Value>zero-emission</ram:Value>"}},
     ubl_clean_vehicles({{"<cbc:Value>clean<", "<cbc:Value>zero-emission<"}}),
     true},
    {"VehicleAttributeInCapitals",
     "BR-DE-CVD-05",
     true,
     true,
     {{"<ram:Value>clean</ram:Value>", "<ram:Value>Clean</ram:Value>"}},
     ubl_clean_vehicles({{"<cbc:Value>clean<", "<cbc:Value>Clean<"}}),
     true},
    // An untyped "-0.00" compared with the number 0 is not equal for the reference processor
    // (CII); UBL compares decimals, where -0 is 0.
    {"NegativeZeroChargeTotal",
     "BR-CO-12",
     true,
     false,
     {{"<ram:LineTotalAmount>314.86</ram:LineTotalAmount>",
       "<ram:LineTotalAmount>314.86</ram:LineTotalAmount><ram:ChargeTotalAmount>-0.00</ram:ChargeTotalAmount>"}},
     {{"<cbc:TaxExclusiveAmount",
       "<cbc:ChargeTotalAmount currencyID=\"EUR\">-0.00</cbc:ChargeTotalAmount><cbc:TaxExclusiveAmount"}}},
    {"ZeroChargeTotal",
     "BR-CO-12",
     false,
     false,
     {{"<ram:LineTotalAmount>314.86</ram:LineTotalAmount>",
       "<ram:LineTotalAmount>314.86</ram:LineTotalAmount><ram:ChargeTotalAmount>0.00</ram:ChargeTotalAmount>"}},
     {{"<cbc:TaxExclusiveAmount",
       "<cbc:ChargeTotalAmount currencyID=\"EUR\">0.00</cbc:ChargeTotalAmount><cbc:TaxExclusiveAmount"}}},
    // UBL allows the taxable amount to be off by less than 1, with 313.86 + 1 computed as a double
    // and taken exactly as a decimal (314.86000000000001364…), which is more than 314.86; CII
    // wants the rounded sum.
    {"TaxableAmountOneBelowTheLines",
     "BR-S-08",
     true,
     false,
     {{"<ram:BasisAmount>314.86<", "<ram:BasisAmount>313.86<"}},
     {{"<cbc:TaxableAmount currencyID=\"EUR\">314.86<", "<cbc:TaxableAmount currencyID=\"EUR\">313.86<"}}},
    {"TaxableAmountMoreThanOneBelowTheLines",
     "BR-S-08",
     true,
     true,
     {{"<ram:BasisAmount>314.86<", "<ram:BasisAmount>313.85<"}},
     {{"<cbc:TaxableAmount currencyID=\"EUR\">314.86<", "<cbc:TaxableAmount currencyID=\"EUR\">313.85<"}}},
};

class BoundaryRule : public ::testing::TestWithParam<BoundaryCase> {};

TEST_P(BoundaryRule, InCii) {
    const BoundaryCase& c = GetParam();
    const std::string base =
        read_file(DATA_DIR / (c.clean_vehicles ? "02.01a-cvd_INVOICE_uncefact.xml" : "01.01a-INVOICE_uncefact.xml"));
    ASSERT_FALSE(base.empty()) << "Testdatei fehlt unter " << DATA_DIR;
    const test::Checked checked = test::check_xml(apply(base, c.cii));
    EXPECT_EQ(checked.fired(c.rule), c.fires_in_cii) << c.rule << "\n" << checked.listing();
}

TEST_P(BoundaryRule, InUbl) {
    const BoundaryCase& c = GetParam();
    const std::string base = read_file(DATA_DIR / "01.01a-INVOICE_ubl.xml");
    ASSERT_FALSE(base.empty()) << "Testdatei fehlt unter " << DATA_DIR;
    const test::Checked checked = test::check_xml(apply(base, c.ubl));
    EXPECT_EQ(checked.fired(c.rule), c.fires_in_ubl) << c.rule << "\n" << checked.listing();
}

INSTANTIATE_TEST_SUITE_P(Edges, BoundaryRule, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kolvaro::checks
