// The XRechnung rules against a correct XRechnung of the official test suite (tests/data/xrechnung,
// in both syntaxes): unchanged it gives no finding at all; each case changes one thing and names
// the XRechnung rules that must then fire, no more and no fewer. The expectations follow the
// official XRechnung 3.0 Schematron. Besides, every pair of the test suite in ../shared stays free
// of VAT and XRechnung findings.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "check_support.hpp"

namespace kolvaro::checks {
namespace {

namespace fs = std::filesystem;

const fs::path DATA_DIR = fs::path(KOLVARO_TEST_DATA_DIR) / "xrechnung";
const fs::path PAIRS_DIR = fs::path(KOLVARO_VALIDATION_DIR) / "pairs";

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

const std::string& ubl_invoice() {
    static const std::string text = read_file(DATA_DIR / "01.01a-INVOICE_ubl.xml");
    return text;
}
const std::string& cii_invoice() {
    static const std::string text = read_file(DATA_DIR / "01.01a-INVOICE_uncefact.xml");
    return text;
}
// A clean-vehicles invoice (CII) of the suite; EN 16931's code list does not know its scheme
// "CVD", so only its XRechnung findings are compared.
const std::string& cvd_invoice() {
    static const std::string text = read_file(DATA_DIR / "02.01a-cvd_INVOICE_uncefact.xml");
    return text;
}

std::set<std::string> xrechnung_findings(const test::Checked& checked) {
    std::set<std::string> out;
    for (const Finding& f : checked.result.findings)
        if (f.rule_set == "XRechnung" && f.level != Level::information)
            out.insert(f.rule + (f.severity == Severity::fatal ? ":fatal" : ":warning"));
    return out;
}

TEST(XRechnungFixture, TheCorrectInvoiceGivesNoFinding) {
    for (const std::string* text : {&ubl_invoice(), &cii_invoice()}) {
        ASSERT_FALSE(text->empty()) << "Testdatei fehlt unter " << DATA_DIR;
        const test::Checked checked = test::check_xml(*text);
        EXPECT_EQ(checked.result.rule_set, "XRechnung 3.0");
        // Only a hint: BR-DE-TMP-32 asks for a delivery date, which the suite's invoice leaves out.
        for (const auto& f : checked.result.findings) {
            EXPECT_EQ(f.level, Level::information) << checked.listing();
            EXPECT_EQ(f.rule, "BR-DE-TMP-32");
        }
    }
}

struct Edit {
    std::string find, replace;
};

enum Base { UBL, CII, CVD };

struct MutationCase {
    const char* name;
    Base base;
    std::vector<Edit> edits;
    std::set<std::string> expected;  // "RULE:fatal" / "RULE:warning"
};

// Named in test output by what the case is about, not by its bytes.
void PrintTo(const MutationCase& c, std::ostream* os) {
    *os << c.name;
}

std::string apply(std::string text, const std::vector<Edit>& edits) {
    for (const Edit& e : edits) {
        const std::size_t at = text.find(e.find);
        if (at == std::string::npos) throw std::runtime_error("Stelle nicht gefunden: " + e.find);
        text.replace(at, e.find.size(), e.replace);
    }
    return text;
}

const std::string UBL_EXTENSION_ID =
    "urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0#conformant#urn:xeinkauf.de:kosit:extension:xrechnung_3.0";
const Edit UBL_TO_EXTENSION{"xrechnung_3.0</cbc:CustomizationID>",
                            UBL_EXTENSION_ID.substr(UBL_EXTENSION_ID.find("xrechnung_3.0")) + "</cbc:CustomizationID>"};
const Edit CII_TO_EXTENSION{"xrechnung_3.0</ram:ID>",
                            UBL_EXTENSION_ID.substr(UBL_EXTENSION_ID.find("xrechnung_3.0")) + "</ram:ID>"};
const std::string UBL_ATTACHMENT =
    "<cac:AdditionalDocumentReference><cbc:ID>A1</cbc:ID><cac:Attachment>"
    "<cbc:EmbeddedDocumentBinaryObject mimeCode=\"MIME\" filename=\"a.pdf\">QUJD</cbc:EmbeddedDocumentBinaryObject>"
    "</cac:Attachment></cac:AdditionalDocumentReference>";
std::string ubl_attachment(const std::string& mime) {
    std::string s = UBL_ATTACHMENT;
    s.replace(s.find("MIME"), 4, mime);
    return s;
}

class XRechnungMutation : public ::testing::TestWithParam<MutationCase> {};

TEST_P(XRechnungMutation, NamedRulesFire) {
    const MutationCase& c = GetParam();
    const std::string& base = c.base == CVD ? cvd_invoice() : c.base == CII ? cii_invoice() : ubl_invoice();
    ASSERT_FALSE(base.empty()) << "Testdatei fehlt unter " << DATA_DIR;
    const test::Checked checked = test::check_xml(apply(base, c.edits));
    ASSERT_TRUE(checked.result.checked) << checked.result.reason;
    EXPECT_EQ(xrechnung_findings(checked), c.expected) << checked.listing();
    for (const Finding& f : checked.result.findings) {
        if (f.rule_set != "XRechnung") continue;
        EXPECT_FALSE(f.message.empty()) << f.rule;
        EXPECT_EQ(f.message.find("[BR"), std::string::npos) << f.message;  // our words, not the rule text
    }
}

const MutationCase CASES[] = {
    // --- UBL ---
    {"ubl_no_buyer_reference",
     UBL,
     {{"<cbc:BuyerReference>04011000-12345-03</cbc:BuyerReference>", ""}},
     {"BR-DE-15:fatal"}},
    {"ubl_blank_buyer_reference",
     UBL,
     {{">04011000-12345-03<", ">  <"}},
     {"BR-DE-15:fatal", "PEPPOL-EN16931-R008:fatal"}},
    {"ubl_no_payment_means",
     UBL,
     {{"<cac:PaymentMeans>", "<cac:Removed>"}, {"</cac:PaymentMeans>", "</cac:Removed>"}},
     {"BR-DE-1:fatal"}},
    {"ubl_iban_check_digits", UBL, {{"DE79000000001234567890", "DE78000000001234567890"}}, {"BR-DE-19:warning"}},
    {"ubl_iban_with_spaces_is_fine", UBL, {{"DE79000000001234567890", "DE79 0000 0000 1234 5678 90"}}, {}},
    {"ubl_credit_transfer_without_account",
     UBL,
     {{"<cbc:PaymentMeansCode>58</cbc:PaymentMeansCode>", "<cbc:PaymentMeansCode>30</cbc:PaymentMeansCode>"},
      {"<cac:PayeeFinancialAccount>", "<cac:Removed>"},
      {"</cac:PayeeFinancialAccount>", "</cac:Removed>"}},
     {"BR-DE-23-a:fatal"}},
    {"ubl_card_payment_with_account", UBL, {{">58<", ">48<"}}, {"BR-DE-24-a:fatal", "BR-DE-24-b:fatal"}},
    {"ubl_direct_debit_with_account",
     UBL,
     {{">58<", ">59<"}},
     {"BR-DE-20:warning", "BR-DE-25-a:fatal", "BR-DE-25-b:fatal", "PEPPOL-EN16931-R061:fatal"}},
    {"ubl_direct_debit_without_creditor_id",
     UBL,
     {{"<cac:PayeeFinancialAccount>", "<cac:PaymentMandate><cbc:ID>M-1</cbc:ID><cac:PayerFinancialAccount>"},
      {"</cac:PayeeFinancialAccount>", "</cac:PayerFinancialAccount></cac:PaymentMandate>"},
      {">58<", ">59<"}},
     {"BR-DE-30:fatal"}},
    {"ubl_direct_debit_with_creditor_id",
     UBL,
     {{"<cac:PayeeFinancialAccount>", "<cac:PaymentMandate><cbc:ID>M-1</cbc:ID><cac:PayerFinancialAccount>"},
      {"</cac:PayeeFinancialAccount>", "</cac:PayerFinancialAccount></cac:PaymentMandate>"},
      {">58<", ">59<"},
      {"<cac:PartyName>",
       "<cac:PartyIdentification><cbc:ID schemeID=\"SEPA\">DE98ZZZ09999999999</cbc:ID>"
       "</cac:PartyIdentification><cac:PartyName>"}},
     {}},
    {"ubl_no_seller_contact", UBL, {{"<cac:Contact>", "<!--"}, {"</cac:Contact>", "-->"}}, {"BR-DE-2:fatal"}},
    {"ubl_no_contact_point", UBL, {{"<cbc:Name>nicht vorhanden</cbc:Name>", ""}}, {"BR-DE-5:fatal"}},
    {"ubl_no_telephone",
     UBL,
     {{"<cbc:Telephone>+49 1234-5678</cbc:Telephone>", ""}},
     {"BR-DE-6:fatal", "BR-DE-27:warning"}},
    {"ubl_telephone_two_digits", UBL, {{"+49 1234-5678", "+49 Zentrale"}}, {"BR-DE-27:warning"}},
    {"ubl_no_email",
     UBL,
     {{"<cbc:ElectronicMail>seller@email.de</cbc:ElectronicMail>", ""}},
     {"BR-DE-7:fatal", "BR-DE-28:warning"}},
    {"ubl_email_without_domain",
     UBL,
     {{"<cbc:ElectronicMail>seller@email.de", "<cbc:ElectronicMail>seller@email"}},
     {"BR-DE-28:warning"}},
    {"ubl_no_seller_city", UBL, {{"<cbc:CityName>[Seller city]</cbc:CityName>", ""}}, {"BR-DE-3:fatal"}},
    {"ubl_no_seller_post_code", UBL, {{"<cbc:PostalZone>12345</cbc:PostalZone>", ""}}, {"BR-DE-4:fatal"}},
    {"ubl_no_buyer_city", UBL, {{"<cbc:CityName>[Buyer city]</cbc:CityName>", ""}}, {"BR-DE-8:fatal"}},
    {"ubl_deliver_to_without_city",
     UBL,
     {{"<cac:PaymentMeans>",
       "<cac:Delivery><cac:DeliveryLocation><cac:Address><cbc:PostalZone>10115</cbc:PostalZone>"
       "<cac:Country><cbc:IdentificationCode>DE</cbc:IdentificationCode></cac:Country></cac:Address>"
       "</cac:DeliveryLocation></cac:Delivery><cac:PaymentMeans>"}},
     {"BR-DE-10:fatal"}},
    {"ubl_no_breakdown_rate", UBL, {{"<cbc:Percent>7</cbc:Percent>", ""}}, {"BR-DE-14:fatal"}},
    {"ubl_no_seller_vat_id",
     UBL,
     {{"<cac:PartyTaxScheme>", "<!--"}, {"</cac:PartyTaxScheme>", "-->"}},
     {"BR-DE-16:fatal"}},
    {"ubl_type_code_outside_the_list", UBL, {{">380<", ">383<"}}, {"BR-DE-17:warning"}},
    {"ubl_corrected_invoice_without_preceding", UBL, {{">380<", ">384<"}}, {"BR-DE-26:warning"}},
    // An older release is judged by its own rules, which know its identifier.
    {"ubl_older_version",
     UBL,
     {{"urn:xeinkauf.de:kosit:xrechnung_3.0", "urn:xoev-de:kosit:standard:xrechnung_2.3"}},
     {}},
    {"ubl_unknown_version",
     UBL,
     {{"urn:xeinkauf.de:kosit:xrechnung_3.0", "urn:xeinkauf.de:kosit:xrechnung_3.0.9"}},
     {"BR-DE-21:warning"}},
    {"ubl_misspelled_identifier",
     UBL,
     {{"urn:xeinkauf.de:kosit:xrechnung_3.0", "urn:xeinkauf.de:kosit:xrechnung_3.0 "}},
     {"BR-DE-21:warning"}},
    {"ubl_skonto_correct", UBL, {{"Zahlbar sofort ohne Abzug.", "#SKONTO#TAGE=14#PROZENT=2.00#\n"}}, {}},
    {"ubl_skonto_with_base_amount",
     UBL,
     {{"Zahlbar sofort ohne Abzug.", "#SKONTO#TAGE=7#PROZENT=3.00#BASISBETRAG=-120.50#\nNetto 30 Tage"}},
     {}},
    {"ubl_skonto_without_final_line_break",
     UBL,
     {{"Zahlbar sofort ohne Abzug.", "#SKONTO#TAGE=14#PROZENT=2.00#"}},
     {"BR-DE-18:fatal"}},
    {"ubl_skonto_lower_case",
     UBL,
     {{"Zahlbar sofort ohne Abzug.", "#skonto#TAGE=14#PROZENT=2.00#\n"}},
     {"BR-DE-18:fatal"}},
    {"ubl_skonto_percent_one_decimal",
     UBL,
     {{"Zahlbar sofort ohne Abzug.", "#SKONTO#TAGE=14#PROZENT=2.0#\n"}},
     {"BR-DE-18:fatal"}},
    {"ubl_external_document_without_scheme",
     UBL,
     {{"<cac:AccountingSupplierParty>",
       "<cac:AdditionalDocumentReference><cbc:ID>A1</cbc:ID><cac:Attachment><cac:ExternalReference>"
       "<cbc:URI>www.example.com/a.pdf</cbc:URI></cac:ExternalReference></cac:Attachment>"
       "</cac:AdditionalDocumentReference><cac:AccountingSupplierParty>"}},
     {"BR-TMP-2:warning"}},
    {"ubl_same_file_name_twice",
     UBL,
     {{"<cac:AccountingSupplierParty>",
       ubl_attachment("application/pdf") + ubl_attachment("application/pdf") + "<cac:AccountingSupplierParty>"}},
     {"BR-DE-22:fatal"}},
    {"ubl_xml_attachment_outside_the_extension",
     UBL,
     {{"<cac:AccountingSupplierParty>", ubl_attachment("application/xml") + "<cac:AccountingSupplierParty>"}},
     {}},
    {"ubl_extension_text_attachment",
     UBL,
     {UBL_TO_EXTENSION,
      {"<cac:AccountingSupplierParty>", ubl_attachment("text/plain") + "<cac:AccountingSupplierParty>"}},
     {"BR-DEX-01:fatal"}},
    {"ubl_extension_xml_attachment",
     UBL,
     {UBL_TO_EXTENSION,
      {"<cac:AccountingSupplierParty>", ubl_attachment("application/xml") + "<cac:AccountingSupplierParty>"}},
     {}},
    {"ubl_extension_third_party_payment",
     UBL,
     {UBL_TO_EXTENSION,
      {"<cac:TaxTotal>",
       "<cac:PrepaidPayment><cbc:ID>Gutschein</cbc:ID><cbc:PaidAmount currencyID=\"EUR\">10.00"
       "</cbc:PaidAmount><cbc:InstructionID>Aktion 7</cbc:InstructionID></cac:PrepaidPayment>"
       "<cac:TaxTotal>"},
      {"<cbc:PayableAmount currencyID=\"EUR\">336.9<", "<cbc:PayableAmount currencyID=\"EUR\">346.9<"}},
     {}},
    {"ubl_extension_third_party_payment_incomplete",
     UBL,
     {UBL_TO_EXTENSION,
      {"<cac:TaxTotal>",
       "<cac:PrepaidPayment><cbc:ID>Gutschein</cbc:ID><cbc:PaidAmount currencyID=\"USD\">10.001"
       "</cbc:PaidAmount></cac:PrepaidPayment><cac:TaxTotal>"}},
     {"BR-DEX-09:fatal", "BR-DEX-12:fatal", "BR-DEX-13:fatal", "BR-DEX-14:fatal"}},
    {"ubl_extension_unknown_endpoint_scheme",
     UBL,
     {UBL_TO_EXTENSION, {"<cbc:EndpointID schemeID=\"EM\">", "<cbc:EndpointID schemeID=\"XX\">"}},
     {"BR-DEX-07:fatal"}},
    {"ubl_extension_endpoint_scheme_of_the_extension",
     UBL,
     {UBL_TO_EXTENSION, {"<cbc:EndpointID schemeID=\"EM\">", "<cbc:EndpointID schemeID=\"XR01\">"}},
     {}},

    // --- CII ---
    {"cii_no_buyer_reference",
     CII,
     {{"<ram:BuyerReference>04011000-12345-03</ram:BuyerReference>", ""}},
     {"BR-DE-15:fatal"}},
    {"cii_no_payment_means",
     CII,
     {{"<ram:SpecifiedTradeSettlementPaymentMeans>", "<ram:Removed>"},
      {"</ram:SpecifiedTradeSettlementPaymentMeans>", "</ram:Removed>"}},
     {"BR-DE-1:fatal"}},
    {"cii_iban_check_digits", CII, {{"DE79000000001234567890", "DE7900000000123456789"}}, {"BR-DE-19:warning"}},
    {"cii_card_payment_with_account",
     CII,
     {{"<ram:TypeCode>58</ram:TypeCode>", "<ram:TypeCode>54</ram:TypeCode>"}},
     {"BR-DE-24-a:fatal", "BR-DE-24-b:fatal"}},
    {"cii_direct_debit_without_mandate_terms",
     CII,
     {{"<ram:TypeCode>58</ram:TypeCode>", "<ram:TypeCode>59</ram:TypeCode>"}},
     {"BR-DE-20:warning", "BR-DE-25-a:fatal", "BR-DE-25-b:fatal", "PEPPOL-EN16931-R061:fatal"}},
    {"cii_direct_debit_without_creditor_id",
     CII,
     {{"<ram:TypeCode>58</ram:TypeCode>", "<ram:TypeCode>59</ram:TypeCode>"},
      {"<ram:PayeePartyCreditorFinancialAccount>", "<ram:PayerPartyDebtorFinancialAccount>"},
      {"</ram:PayeePartyCreditorFinancialAccount>", "</ram:PayerPartyDebtorFinancialAccount>"},
      {"<ram:Description>Zahlbar sofort ohne Abzug.</ram:Description>",
       "<ram:Description>Zahlbar sofort ohne Abzug.</ram:Description><ram:DirectDebitMandateID>M-1</ram:DirectDebitMandateID>"}},
     {"BR-DE-30:fatal"}},
    {"cii_no_seller_contact",
     CII,
     {{"<ram:DefinedTradeContact>", "<!--"}, {"</ram:DefinedTradeContact>", "-->"}},
     {"BR-DE-2:fatal"}},
    {"cii_contact_point_as_department",
     CII,
     {{"<ram:PersonName>nicht vorhanden</ram:PersonName>", "<ram:DepartmentName>Buchhaltung</ram:DepartmentName>"}},
     {}},
    {"cii_no_contact_point", CII, {{"<ram:PersonName>nicht vorhanden</ram:PersonName>", ""}}, {"BR-DE-5:fatal"}},
    {"cii_no_email",
     CII,
     {{"<ram:EmailURIUniversalCommunication>", "<!--"}, {"</ram:EmailURIUniversalCommunication>", "-->"}},
     {"BR-DE-7:fatal", "BR-DE-28:warning"}},
    {"cii_no_seller_post_code", CII, {{"<ram:PostcodeCode>12345</ram:PostcodeCode>", ""}}, {"BR-DE-4:fatal"}},
    {"cii_deliver_to_without_post_code",
     CII,
     {{"<ram:ApplicableHeaderTradeDelivery/>",
       "<ram:ApplicableHeaderTradeDelivery><ram:ShipToTradeParty><ram:PostalTradeAddress>"
       "<ram:CityName>Berlin</ram:CityName><ram:CountryID>DE</ram:CountryID></ram:PostalTradeAddress>"
       "</ram:ShipToTradeParty></ram:ApplicableHeaderTradeDelivery>"}},
     {"BR-DE-11:fatal"}},
    {"cii_blank_breakdown_rate",
     CII,
     {{"<ram:CategoryCode>S</ram:CategoryCode>\n                <ram:RateApplicablePercent>7</ram:RateApplicablePercent>\n            </ram:ApplicableTradeTax>\n            <ram:SpecifiedTradePaymentTerms>",
       "<ram:CategoryCode>S</ram:CategoryCode>\n                <ram:RateApplicablePercent> </ram:RateApplicablePercent>\n            </ram:ApplicableTradeTax>\n            <ram:SpecifiedTradePaymentTerms>"}},
     {"BR-DE-14:fatal", "PEPPOL-EN16931-R008:fatal"}},
    {"cii_no_seller_vat_id",
     CII,
     {{"<ram:SpecifiedTaxRegistration>", "<!--"}, {"</ram:SpecifiedTaxRegistration>", "-->"}},
     {"BR-DE-16:fatal"}},
    {"cii_tax_number_is_enough", CII, {{"<ram:ID schemeID=\"VA\">", "<ram:ID schemeID=\"FC\">"}}, {}},
    {"cii_corrected_invoice_without_preceding",
     CII,
     {{"<ram:TypeCode>380</ram:TypeCode>", "<ram:TypeCode>384</ram:TypeCode>"}},
     {"BR-DE-26:warning"}},
    {"cii_skonto_with_space",
     CII,
     {{"Zahlbar sofort ohne Abzug.", "#SKONTO#TAGE=14#PROZENT=2.00 #\n"}},
     {"BR-DE-18:fatal"}},
    {"cii_differing_basis_quantities",
     CII,
     {{"<ram:NetPriceProductTradePrice>\n                    <ram:ChargeAmount>288.79</ram:ChargeAmount>",
       "<ram:GrossPriceProductTradePrice><ram:ChargeAmount>288.79</ram:ChargeAmount>"
       "<ram:BasisQuantity unitCode=\"XPP\">1</ram:BasisQuantity></ram:GrossPriceProductTradePrice>"
       "<ram:NetPriceProductTradePrice><ram:ChargeAmount>288.79</ram:ChargeAmount>"
       "<ram:BasisQuantity unitCode=\"XPP\">2</ram:BasisQuantity>"}},
     {"BR-TMP-3:fatal"}},
    {"cii_extension_parent_line",
     CII,
     {CII_TO_EXTENSION,
      {"<ram:LineID>Porto + Versandkosten</ram:LineID>",
       "<ram:LineID>Porto + Versandkosten</ram:LineID><ram:ParentLineID>Zeitschrift [...]</ram:ParentLineID>"}},
     {"BR-DEX-15:warning"}},
    {"cii_extension_unknown_uri_scheme",
     CII,
     {CII_TO_EXTENSION, {"<ram:URIID schemeID=\"EM\">buyer", "<ram:URIID schemeID=\"ZZ\">buyer"}},
     {"BR-DEX-07:fatal"}},

    // --- clean vehicles (CII) ---
    {"cvd_as_given", CVD, {}, {}},
    {"cvd_unknown_vehicle_class", CVD, {{">M2<", ">M4<"}}, {"BR-DE-CVD-04:fatal"}},
    {"cvd_unknown_attribute_value",
     CVD,
     {{"<ram:Value>clean</ram:Value>", "<ram:Value>sauber</ram:Value>"}},
     {"BR-DE-CVD-05:fatal"}},
    {"cvd_no_contract_reference",
     CVD,
     {{"<ram:IssuerAssignedID>0000000752</ram:IssuerAssignedID>", ""}},
     {"BR-DE-CVD-01:fatal", "PEPPOL-EN16931-R008:fatal"}},
    {"cvd_no_tender_reference", CVD, {{"<ram:TypeCode>50</ram:TypeCode>", ""}}, {"BR-DE-CVD-02:fatal"}},
    {"cvd_class_without_the_attribute",
     CVD,
     {{"<ram:Description>cva</ram:Description>", "<ram:Description>Farbe</ram:Description>"}},
     {"BR-DE-CVD-03:fatal", "BR-DE-CVD-06-a:fatal"}},
    {"cvd_attribute_without_the_class",
     CVD,
     {{"listID=\"CVD\">M2<", "listID=\"TSP\">M2<"}},
     {"BR-DE-CVD-03:fatal", "BR-DE-CVD-06-b:fatal"}},
    {"cvd_unknown_classification_scheme", CVD, {{"listID=\"IB\"", "listID=\"XYZ\""}}, {"BR-TMP-CVD-01:fatal"}},
    {"cvd_rules_only_for_clean_vehicles",
     CVD,
     {{"#compliant#urn:xeinkauf.de:kosit:xrechnung:cvd_0.9", ""}, {">M2<", ">M4<"}},
     {}},
};

INSTANTIATE_TEST_SUITE_P(Fixture, XRechnungMutation, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the pairs of the official test suite, none of which has a finding ----------------------

std::vector<fs::path> pair_files() {
    std::vector<fs::path> files;
    if (!fs::is_directory(PAIRS_DIR)) return files;
    for (const auto& entry : fs::directory_iterator(PAIRS_DIR))
        if (entry.path().extension() == ".xml") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

class XRechnungPair : public ::testing::TestWithParam<fs::path> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(XRechnungPair);

TEST_P(XRechnungPair, NoVatOrXRechnungRuleFires) {
    const test::Checked checked = test::check_xml(read_file(GetParam()));
    ASSERT_TRUE(checked.result.checked) << checked.result.reason;
    EXPECT_TRUE(checked.result.rule_set.starts_with("XRechnung")) << checked.result.rule_set;
    static const std::regex vat_rule(R"(^BR-(S|Z|E|AE|K|G|O|IC|IG|IP|AF|AG|B)-)");
    for (const Finding& f : checked.result.findings) {
        const bool ours =
            (f.rule_set == "XRechnung" && f.level != Level::information) || std::regex_search(f.rule, vat_rule);
        EXPECT_FALSE(ours) << f.rule << ": " << f.message;
    }
}

INSTANTIATE_TEST_SUITE_P(Pairs, XRechnungPair, ::testing::ValuesIn(pair_files()), [](const auto& info) {
    std::string name = info.param.stem().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

TEST(XRechnungPairs, PresentWithTheValidationMaterial) {
    if (!fs::is_directory(PAIRS_DIR)) GTEST_SKIP() << "keine Paare unter " << PAIRS_DIR;
    EXPECT_EQ(pair_files().size() % 2, 0u);
    EXPECT_GE(pair_files().size(), 2u);
}

}  // namespace
}  // namespace kolvaro::checks
