// Whether a document is an E-Rechnung, by format and profile.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "checks/checks.hpp"
#include "reader/xml_parse.hpp"

namespace {

struct Profile {
    const char* name;
    const char* xml;
    bool is_e_invoice;
    const char* reason_part;
};

// Named in test output by the profile, not by its bytes.
void PrintTo(const Profile& c, std::ostream* os) {
    *os << c.name;
}

std::string cii(const char* id) {
    return std::string(
               "<rsm:CrossIndustryInvoice xmlns:rsm=\"urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100\" "
               "xmlns:ram=\"urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100\">"
               "<rsm:ExchangedDocumentContext><ram:GuidelineSpecifiedDocumentContextParameter><ram:ID>") +
           id +
           "</ram:ID></ram:GuidelineSpecifiedDocumentContextParameter></rsm:ExchangedDocumentContext>"
           "</rsm:CrossIndustryInvoice>";
}

std::string ubl(const char* id, const std::string& root = "Invoice") {
    return "<" + root + " xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:" + root + "-2\" " +
           "xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\">" +
           "<cbc:CustomizationID>" + id + "</cbc:CustomizationID></" + root + ">";
}

class EInvoice : public ::testing::TestWithParam<Profile> {};

TEST_P(EInvoice, ByProfile) {
    const Profile& p = GetParam();
    const auto tree = kolvaro::reader::safe_parse_xml(p.xml);
    const auto status = kolvaro::checks::e_invoice_status(tree->root());
    EXPECT_EQ(status.is_e_invoice, p.is_e_invoice);
    EXPECT_NE(status.reason.find(p.reason_part), std::string::npos) << status.reason;
    EXPECT_TRUE(kolvaro::checks::e_invoice_text(status).starts_with(p.is_e_invoice ? "ja – " : "nein – "));
}

const std::string XRECHNUNG = cii("urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0");
const std::string XRECHNUNG_UBL = ubl("urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0");
const std::string EN16931 = cii("urn:cen.eu:en16931:2017");
const std::string EN16931_UBL = ubl("urn:cen.eu:en16931:2017");
const std::string CREDIT_NOTE = ubl("urn:cen.eu:en16931:2017", "CreditNote");
const std::string PEPPOL = ubl("urn:cen.eu:en16931:2017#compliant#urn:fdc:peppol.eu:2017:poacc:billing:3.0");
const std::string EXTENDED = cii("urn:cen.eu:en16931:2017#conformant#urn:factur-x.eu:1p0:extended");
const std::string BASIC = cii("urn:cen.eu:en16931:2017#compliant#urn:factur-x.eu:1p0:basic");
const std::string BASIC_WL = cii("urn:factur-x.eu:1p0:basicwl");
const std::string MINIMUM = cii("urn:zugferd.de:2p0:minimum");
const std::string UNKNOWN = ubl("urn:example:eigene-regeln");
const std::string ZUGFERD_1 = "<rsm:CrossIndustryDocument xmlns:rsm=\"urn:ferd:CrossIndustryDocument:invoice:1p0\"/>";
const std::string OTHER_XML = "<Bestellung xmlns=\"urn:example\"/>";

INSTANTIATE_TEST_SUITE_P(
    Profiles, EInvoice,
    ::testing::Values(Profile{"XRechnungCii", XRECHNUNG.c_str(), true, "XRechnung"},
                      Profile{"XRechnungUbl", XRECHNUNG_UBL.c_str(), true, "XRechnung"},
                      Profile{"En16931", EN16931.c_str(), true, "EN 16931"},
                      Profile{"En16931Ubl", EN16931_UBL.c_str(), true, "UBL-Rechnung mit"},
                      Profile{"CreditNote", CREDIT_NOTE.c_str(), true, "UBL-Gutschrift mit"},
                      Profile{"Peppol", PEPPOL.c_str(), true, "Peppol BIS Billing 3.0"},
                      Profile{"Extended", EXTENDED.c_str(), true, "Factur-X EXTENDED"},
                      Profile{"Basic", BASIC.c_str(), true, "Factur-X BASIC"},
                      Profile{"BasicWl", BASIC_WL.c_str(), false,
                              "BASIC WL ist eine Buchungshilfe, keine E-Rechnung im Sinne des § 14 UStG"},
                      Profile{"Minimum", MINIMUM.c_str(), false, "ZUGFeRD MINIMUM ist eine Buchungshilfe"},
                      Profile{"UnknownRules", UNKNOWN.c_str(), false, "BT-24"},
                      Profile{"Zugferd1", ZUGFERD_1.c_str(), false, "seit 2025"},
                      Profile{"OtherXml", OTHER_XML.c_str(), false, "weder eine CII- noch eine UBL-Rechnung"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EInvoice, NothingWithoutXml) {
    EXPECT_FALSE(kolvaro::checks::e_invoice_status(kolvaro::reader::Element()).is_e_invoice);
}

}  // namespace
