// The check frame: which rule set an invoice gets, the verdict line, the order of findings, the
// families not checked, the element paths, and checking from several threads at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <stop_token>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "check_support.hpp"
#include "checks/report_text.hpp"

namespace kolvaro::checks::test {
namespace {

constexpr const char* CII_OPEN =
    "<rsm:CrossIndustryInvoice xmlns:rsm=\"urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100\" "
    "xmlns:ram=\"urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100\">";

std::string cii_with_guideline(const std::string& id) {
    return std::string(CII_OPEN) +
           "<rsm:ExchangedDocumentContext><ram:GuidelineSpecifiedDocumentContextParameter><ram:ID>" + id +
           "</ram:ID></ram:GuidelineSpecifiedDocumentContextParameter></rsm:ExchangedDocumentContext>"
           "</rsm:CrossIndustryInvoice>";
}

std::string ubl_with_customization(const std::string& root, const std::string& id) {
    const std::string ns = root == "Invoice" ? "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2"
                                             : "urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2";
    return "<" + root + " xmlns=\"" + ns +
           "\" xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\">"
           "<cbc:CustomizationID>" +
           id + "</cbc:CustomizationID></" + root + ">";
}

struct RuleSetCase {
    const char* name;
    std::string xml;
    bool checked;
    const char* rule_set;
    const char* applied = "";  // the rule sets that ran, with their releases
};

// Named in test output by what the case is about, not by its bytes.
void PrintTo(const RuleSetCase& c, std::ostream* os) {
    *os << c.name;
}

std::string applied(const ValidationResult& r) {
    std::string out;
    for (const auto& s : r.rule_sets) out += (out.empty() ? "" : " · ") + s.name + " " + s.release;
    return out;
}

class RuleSetChoice : public ::testing::TestWithParam<RuleSetCase> {};

TEST_P(RuleSetChoice, NamesTheRuleSetFromTheSpecificationIdentifier) {
    const auto& c = GetParam();
    const Checked checked = check_xml(c.xml);
    EXPECT_EQ(checked.result.checked, c.checked) << checked.result.reason;
    EXPECT_EQ(checked.result.rule_set, c.rule_set);
    EXPECT_EQ(checked.result.reason.empty(), c.checked);
    EXPECT_EQ(applied(checked.result), c.applied);
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, RuleSetChoice,
    ::testing::Values(
        RuleSetCase{"En16931", cii_with_guideline("urn:cen.eu:en16931:2017"), true, "EN 16931", "EN 16931 1.3.16"},
        RuleSetCase{"XRechnung30",
                    cii_with_guideline("urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0"), true,
                    "XRechnung 3.0", "EN 16931 1.3.16 · XRechnung 3.0.2"},
        RuleSetCase{"XRechnungNewerThanTheRules",
                    cii_with_guideline("urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.1"), true,
                    "XRechnung 3.1", "EN 16931 1.3.16 · XRechnung 3.0.2"},
        RuleSetCase{
            "XRechnung23",
            ubl_with_customization("Invoice", "urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_2.3"),
            true, "XRechnung 2.3", "EN 16931 1.3.16 · XRechnung 2.3"},
        RuleSetCase{"XRechnung12",
                    cii_with_guideline("urn:cen.eu:en16931:2017#compliant#urn:xoev-de:kosit:standard:xrechnung_1.2"),
                    true, "XRechnung 1.2", "EN 16931 1.3.16 · XRechnung 1.2"},
        RuleSetCase{
            "XRechnungExtension",
            ubl_with_customization(
                "Invoice",
                "urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0#conformant#urn:xeinkauf.de:kosit:extension:xrechnung_3.0"),
            true, "XRechnung 3.0 (Extension)", "EN 16931 1.3.16 · XRechnung 3.0.2"},
        RuleSetCase{"FacturXExtended",
                    cii_with_guideline("urn:cen.eu:en16931:2017#conformant#urn:factur-x.eu:1p0:extended"), true,
                    "Factur-X EXTENDED", "Factur-X EXTENDED 1.09.2"},
        RuleSetCase{"ZugferdExtended",
                    cii_with_guideline("urn:cen.eu:en16931:2017#conformant#urn:zugferd.de:2p0:extended"), true,
                    "ZUGFeRD EXTENDED", "Factur-X EXTENDED 1.09.2"},
        RuleSetCase{"FacturXBasic", cii_with_guideline("urn:cen.eu:en16931:2017#compliant#urn:factur-x.eu:1p0:basic"),
                    true, "Factur-X BASIC", "Factur-X BASIC 1.09.2"},
        RuleSetCase{"FacturXMinimum", cii_with_guideline("urn:factur-x.eu:1p0:minimum"), true, "Factur-X MINIMUM",
                    "Factur-X MINIMUM 1.09.2"},
        RuleSetCase{"ZugferdMinimum", cii_with_guideline("urn:zugferd.de:2p0:minimum"), true, "ZUGFeRD MINIMUM",
                    "Factur-X MINIMUM 1.09.2"},
        RuleSetCase{"FacturXBasicWl", cii_with_guideline("urn:factur-x.eu:1p0:basicwl"), true, "Factur-X BASIC WL",
                    "Factur-X BASIC WL 1.09.2"},
        RuleSetCase{
            "Peppol",
            ubl_with_customization("CreditNote",
                                   "urn:cen.eu:en16931:2017#compliant#urn:fdc:peppol.eu:2017:poacc:billing:3.0"),
            true, "Peppol BIS Billing 3.0", "EN 16931 1.3.16 · Peppol BIS Billing 2026.5"},
        RuleSetCase{"UnknownIdentifier", cii_with_guideline("urn:example:eigenes-profil"), true, "EN 16931",
                    "EN 16931 1.3.16"},
        RuleSetCase{"NoIdentifier", "<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\"/>", true,
                    "EN 16931", "EN 16931 1.3.16"},
        RuleSetCase{"Zugferd10",
                    "<rsm:CrossIndustryDocument xmlns:rsm=\"urn:ferd:CrossIndustryDocument:invoice:1p0\"/>", false,
                    "ZUGFeRD 1.0"},
        RuleSetCase{"OtherXml", "<Bestellung xmlns=\"urn:example\"/>", false, "kein CII- oder UBL-Dokument"},
        RuleSetCase{"UblNameInTheWrongNamespace", "<Invoice xmlns=\"urn:example\"/>", false,
                    "kein CII- oder UBL-Dokument"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RuleSetChoice, NoXmlIsNotChecked) {
    const ValidationResult result = check_invoice(reader::Element());
    EXPECT_FALSE(result.checked);
    EXPECT_EQ(verdict_text(result), "Nicht geprüft: keine Rechnungs-XML");
}

// A release newer than the rules we carry is checked with the newest ones, and the result says so.
TEST(RuleSetChoice, ANewerReleaseIsCheckedWithTheNewestRulesAndSaysSo) {
    const Checked newer =
        check_xml(cii_with_guideline("urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.1"));
    EXPECT_NE(newer.result.note.find("XRechnung 3.1"), std::string::npos) << newer.result.note;
    EXPECT_NE(newer.result.note.find("3.0.2"), std::string::npos) << newer.result.note;
    const Checked known =
        check_xml(cii_with_guideline("urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0"));
    EXPECT_TRUE(known.result.note.empty()) << known.result.note;
}

// Every rule of a rule set is data: nothing is left unchecked.
TEST(ValidationResult, EveryRuleSetRuns) {
    const Checked checked = check_xml(cii_with_guideline("urn:cen.eu:en16931:2017"));
    EXPECT_TRUE(checked.result.families_not_checked.empty());
    for (const auto& f : checked.result.findings) EXPECT_EQ(f.rule_set, "EN 16931");
}

TEST(ValidationResult, ErrorsComeFirstThenDocumentOrder) {
    // A warning early in the document (CII-SR-002), an error later (BR-CL-04), another warning.
    const Checked checked = check_xml(
        std::string(CII_OPEN) +
        "<rsm:ExchangedDocumentContext><ram:TestIndicator/>"
        "<ram:GuidelineSpecifiedDocumentContextParameter><ram:ID>urn:cen.eu:en16931:2017</ram:ID>"
        "</ram:GuidelineSpecifiedDocumentContextParameter></rsm:ExchangedDocumentContext>"
        "<rsm:ExchangedDocument><ram:TypeCode>380</ram:TypeCode><ram:Name>x</ram:Name></rsm:ExchangedDocument>"
        "<rsm:SupplyChainTradeTransaction><ram:ApplicableHeaderTradeSettlement>"
        "<ram:InvoiceCurrencyCode>EURO</ram:InvoiceCurrencyCode>"
        "</ram:ApplicableHeaderTradeSettlement></rsm:SupplyChainTradeTransaction>"
        "</rsm:CrossIndustryInvoice>");
    // The fragment also lacks what the core rules require; the order is shown on the others.
    std::vector<Finding> findings;
    for (const auto& f : checked.result.findings) {
        if (f.rule.starts_with("CII-") || f.rule.starts_with("BR-CL-")) findings.push_back(f);
    }
    std::vector<std::string> order;
    for (const auto& f : findings) order.push_back(f.rule);
    const std::vector<std::string> expected = {"BR-CL-04", "CII-SR-002", "CII-SR-013"};
    EXPECT_EQ(order, expected) << checked.listing();
    ASSERT_EQ(findings.size(), expected.size());
    std::vector<std::string> warnings;
    for (const auto& f : findings) {
        if (f.severity == Severity::warning) warnings.push_back(f.rule);
    }
    EXPECT_EQ(warnings, (std::vector<std::string>{"CII-SR-002", "CII-SR-013"}));

    const Finding& currency = findings.front();
    EXPECT_EQ(currency.message, "„EURO“ steht nicht in der Codeliste „Währungscode der Rechnung (ISO 4217)“.");
    EXPECT_EQ(currency.business_terms, std::vector<std::string>{"BT-5"});
    EXPECT_EQ(currency.element.local(), "InvoiceCurrencyCode");
    EXPECT_EQ(
        currency.path,
        "/CrossIndustryInvoice[1]/SupplyChainTradeTransaction[1]/ApplicableHeaderTradeSettlement[1]/InvoiceCurrencyCode[1]");
    // The element to reveal is the one that should not be there, not its parent.
    EXPECT_EQ(findings[1].element.local(), "TestIndicator");
}

// An empty code is named as such, not shown as empty quotes.
TEST(ValidationResult, AnEmptyValueReadsAsEmpty) {
    const Checked checked = check_xml(std::string(CII_OPEN) +
                                      "<rsm:SupplyChainTradeTransaction><ram:ApplicableHeaderTradeSettlement>"
                                      "<ram:InvoiceCurrencyCode> </ram:InvoiceCurrencyCode>"
                                      "</ram:ApplicableHeaderTradeSettlement></rsm:SupplyChainTradeTransaction>"
                                      "</rsm:CrossIndustryInvoice>");
    for (const auto& f : checked.result.findings) {
        if (f.rule == "BR-CL-04") {
            EXPECT_EQ(f.message,
                      "Ein leerer Wert steht nicht in der Codeliste „Währungscode der Rechnung (ISO 4217)“.");
            return;
        }
    }
    ADD_FAILURE() << "BR-CL-04 did not fire:\n" << checked.listing();
}

TEST(ValidationResult, PathsCountSameNamedSiblings) {
    const Checked checked = check_xml(std::string(CII_OPEN) +
                                      "<rsm:SupplyChainTradeTransaction>"
                                      "<ram:IncludedSupplyChainTradeLineItem/>"
                                      "<ram:IncludedSupplyChainTradeLineItem><ram:LineStatusCode>1</ram:LineStatusCode>"
                                      "</ram:IncludedSupplyChainTradeLineItem>"
                                      "</rsm:SupplyChainTradeTransaction></rsm:CrossIndustryInvoice>");
    ASSERT_TRUE(checked.fired("CII-SR-037")) << checked.listing();
    for (const auto& f : checked.result.findings) {
        if (f.rule == "CII-SR-037") {
            EXPECT_EQ(
                f.path,
                "/CrossIndustryInvoice[1]/SupplyChainTradeTransaction[1]/IncludedSupplyChainTradeLineItem[2]/LineStatusCode[1]");
        }
    }
}

struct VerdictCase {
    std::size_t errors;
    std::size_t warnings;
    std::size_t notes;
    std::size_t schema_not_listed;  // schema errors counted beyond those listed
    bool complete;
    const char* text;
};

TEST(ValidationResult, VerdictLine) {
    const VerdictCase cases[] = {
        {0, 0, 0, 0, true, "XRechnung 3.0.2: konform"},
        {0, 1, 0, 0, true, "XRechnung 3.0.2: konform · 1 Warnung"},
        {0, 0, 2, 0, true, "XRechnung 3.0.2: konform · 2 Hinweise"},
        {2, 1, 0, 0, true, "XRechnung 3.0.2: nicht konform · 2 Fehler · 1 Warnung"},
        {3, 2, 1, 0, true, "XRechnung 3.0.2: nicht konform · 3 Fehler · 2 Warnungen · 1 Hinweis"},
        {1, 0, 0, 0, false, "XRechnung 3.0.2: nicht konform · 1 Fehler · nicht vollständig geprüft"},
        {1, 0, 0, 4, true, "XRechnung 3.0.2: nicht konform · 5 Fehler"},
    };
    for (const auto& c : cases) {
        ValidationResult r;
        r.checked = true;
        r.rule_set = "XRechnung 3.0.2";
        for (std::size_t i = 0; i < c.errors; ++i)
            r.findings.push_back({"XSD", Severity::fatal, "", {}, {}, "", Level::error});
        for (std::size_t i = 0; i < c.warnings; ++i)
            r.findings.push_back({"BR-02", Severity::warning, "", {}, {}, "", Level::warning});
        // A fatal rule that the configuration counts as information only.
        for (std::size_t i = 0; i < c.notes; ++i)
            r.findings.push_back({"BR-DE-TMP-32", Severity::fatal, "", {}, {}, "", Level::information});
        r.schema.checked = true;
        r.schema.errors = c.schema_not_listed + c.errors;
        r.schema.valid = r.schema.errors == 0;
        r.conformant = c.errors == 0;
        if (!c.complete) r.families_not_checked.emplace_back("Grundregeln (BR-01 bis BR-65)");
        EXPECT_EQ(verdict_text(r), c.text);
    }
    ValidationResult not_checked;
    not_checked.rule_set = "ZUGFeRD 1.0";
    EXPECT_EQ(verdict_text(not_checked), "Nicht geprüft: ZUGFeRD 1.0");
}

TEST(ReportText, VerdictRuleSetsAndOneEntryPerFinding) {
    ValidationResult r;
    r.checked = true;
    r.rule_set = "EN 16931";
    r.rule_sets = {{"Schema CII", "D16B"}, {"EN 16931", "1.3.16"}};
    r.schema = {true, false, 3, "Schema CII D16B", ""};
    r.e_invoice = {true, "CII-Rechnung mit strukturierten Rechnungsdaten nach der Norm EN 16931."};
    r.findings.push_back({"XSD",
                          Severity::fatal,
                          "Das Element „Foo“ ist hier nicht vorgesehen.",
                          {},
                          {},
                          "/A[1]/Foo[1]",
                          Level::error,
                          12});
    r.findings.push_back(
        {"BR-CO-10", Severity::fatal, "Die Summe stimmt nicht.", {"BT-106", "BT-131"}, {}, "/A[1]", Level::error});
    r.findings.push_back(
        {"CII-SR-013", Severity::warning, "„Name“ ist nicht vorgesehen.", {}, {}, "/A[1]/B[1]", Level::warning});
    r.findings.push_back({"BR-DE-TMP-32", Severity::fatal, "Vorläufig.", {}, {}, "/A[1]", Level::information});
    EXPECT_EQ(report_text(r, "rechnung.xml"),
              "Datei: rechnung.xml\n"
              "Ergebnis: EN 16931: nicht konform · 4 Fehler · 1 Warnung · 1 Hinweis\n"
              "Regelwerke: Schema CII D16B · EN 16931 1.3.16\n"
              "E-Rechnung: ja – CII-Rechnung mit strukturierten Rechnungsdaten nach der Norm EN 16931.\n"
              "Die Regeln wurden trotz Schemafehlern geprüft; ihre Ergebnisse können Folgefehler sein.\n"
              "Weitere 2 Schemafehler sind nicht einzeln aufgeführt.\n"
              "\n"
              "Fehler XSD: Das Element „Foo“ ist hier nicht vorgesehen.\n"
              "  Zeile 12 · Element: /A[1]/Foo[1]\n"
              "\n"
              "Fehler BR-CO-10: Die Summe stimmt nicht.\n"
              "  Geschäftsbegriff: BT-106, BT-131 · Element: /A[1]\n"
              "\n"
              "Warnung CII-SR-013: „Name“ ist nicht vorgesehen.\n"
              "  Element: /A[1]/B[1]\n"
              "\n"
              "Hinweis BR-DE-TMP-32: Vorläufig.\n"
              "  Element: /A[1]\n");
    ValidationResult skipped;
    skipped.rule_set = "ZUGFeRD 1.0";
    skipped.reason = "Zu alt.";
    EXPECT_EQ(report_text(skipped, ""), "Nicht geprüft: ZUGFeRD 1.0\nZu alt.\n");
}

// The report says when the rules are not exactly those of the invoice's release.
TEST(ReportText, NamesTheNewerRelease) {
    const Checked newer =
        check_xml(cii_with_guideline("urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.1"));
    const std::string text = report_text(newer.result, "");
    EXPECT_NE(text.find(newer.result.note), std::string::npos) << text;
    EXPECT_NE(text.find("XRechnung 3.1"), std::string::npos) << text;
}

// The window checks off the UI thread while the views read the same tree.
TEST(CheckInvoice, SeveralThreadsOnOneTreeAgree) {
    const std::string xml =
        std::string(CII_OPEN) +
        "<rsm:ExchangedDocument><ram:Name>x</ram:Name><ram:TypeCode>999</ram:TypeCode></rsm:ExchangedDocument>"
        "</rsm:CrossIndustryInvoice>";
    const Checked reference = check_xml(xml);
    ASSERT_FALSE(reference.result.findings.empty());
    std::vector<std::string> listings(8);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < listings.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                const ValidationResult r = check_invoice(reference.tree->root());
                std::string text;
                for (const auto& f : r.findings) text += f.rule + f.message + f.path + "\n";
                listings[t] = text;
            }
        });
    }
    for (auto& t : threads) t.join();
    std::string expected;
    for (const auto& f : reference.result.findings) expected += f.rule + f.message + f.path + "\n";
    for (const auto& l : listings) EXPECT_EQ(l, expected);
}

// A CII invoice of `lines` lines that each break several rules, and after them a currency code
// that breaks BR-CL-04 once.
std::string invoice_with_failing_lines(std::size_t lines) {
    std::string xml = std::string(CII_OPEN) +
                      "<rsm:ExchangedDocumentContext><ram:GuidelineSpecifiedDocumentContextParameter>"
                      "<ram:ID>urn:cen.eu:en16931:2017</ram:ID></ram:GuidelineSpecifiedDocumentContextParameter>"
                      "</rsm:ExchangedDocumentContext><rsm:SupplyChainTradeTransaction>";
    for (std::size_t i = 0; i < lines; ++i) {
        xml +=
            "<ram:IncludedSupplyChainTradeLineItem><ram:SpecifiedLineTradeDelivery>"
            "<ram:BilledQuantity>2</ram:BilledQuantity></ram:SpecifiedLineTradeDelivery>"
            "</ram:IncludedSupplyChainTradeLineItem>";
    }
    xml +=
        "<ram:ApplicableHeaderTradeSettlement><ram:InvoiceCurrencyCode>EURO</ram:InvoiceCurrencyCode>"
        "</ram:ApplicableHeaderTradeSettlement></rsm:SupplyChainTradeTransaction></rsm:CrossIndustryInvoice>";
    return xml;
}

// Findings on tens of thousands of siblings: the first MAX_LISTED_FINDINGS are listed with the
// right positions in their paths, the rest are counted, and the rule lists name every rule.
TEST(ValidationResult, FindingsOnManySiblingsAreListedUpToTheLimit) {
    const std::size_t lines = 30'000;
    const Checked checked = check_xml(invoice_with_failing_lines(lines));
    const ValidationResult& result = checked.result;
    ASSERT_TRUE(result.checked) << result.reason;
    ASSERT_EQ(result.findings.size(), MAX_LISTED_FINDINGS);
    const std::size_t total = result.findings.size() + result.not_listed.count();
    EXPECT_GT(result.not_listed.count(), 3 * lines);
    EXPECT_EQ(result.fatal_count() + result.warning_count(), total);

    // The one BR-CL-04 lies after every line, so it is not listed, yet its rule is named.
    for (const auto& f : result.findings) EXPECT_NE(f.rule, "BR-CL-04");
    const auto fatal = result.fatal_rules();
    EXPECT_NE(std::find(fatal.begin(), fatal.end(), "BR-CL-04"), fatal.end());

    // Each listed finding's path names the line it is on, counted independently here.
    std::unordered_map<std::uint32_t, std::size_t> line_number;
    const reader::Element transaction = checked.tree->root().first_child().next_sibling();
    std::size_t n = 0;
    for (reader::Element line = transaction.first_child(); line; line = line.next_sibling()) {
        if (line.local() == "IncludedSupplyChainTradeLineItem") line_number[line.index()] = ++n;
    }
    ASSERT_EQ(n, lines);
    std::size_t on_lines = 0;
    for (const auto& f : result.findings) {
        reader::Element e = f.element;
        while (e && !line_number.count(e.index())) e = e.parent();
        if (!e) continue;
        ++on_lines;
        const std::string step = "/IncludedSupplyChainTradeLineItem[" + std::to_string(line_number[e.index()]) + "]";
        EXPECT_NE(f.path.find(step), std::string::npos) << f.path;
    }
    EXPECT_GT(on_lines, MAX_LISTED_FINDINGS / 2);
    // Fatal first, each group in document order.
    for (std::size_t i = 1; i < result.findings.size(); ++i) {
        const Finding& a = result.findings[i - 1];
        const Finding& b = result.findings[i];
        if (a.severity == b.severity)
            EXPECT_LE(a.element.index(), b.element.index());
        else
            EXPECT_EQ(a.severity, Severity::fatal);
    }

    const std::string report = report_text(result, "");
    EXPECT_NE(report.find("\n\n" + not_listed_text(result) + "\n"), std::string::npos);
    EXPECT_TRUE(not_listed_text(result).starts_with("Weitere "));
    EXPECT_TRUE(not_listed_text(result).ends_with(" nicht aufgeführt; aufgeführt sind die ersten 10.000."));
}

TEST(ValidationResult, EveryFindingListedBelowTheLimit) {
    const Checked checked = check_xml(invoice_with_failing_lines(3));
    EXPECT_EQ(checked.result.not_listed.count(), 0u);
    EXPECT_EQ(not_listed_text(checked.result), "");
    EXPECT_GT(checked.result.fatal_count(), 9u);
}

// A value of a hundred thousand digits is named by its first few dozen in every message.
TEST(ValidationResult, MessagesShowAHugeNumberShortened) {
    std::string xml = invoice_with_failing_lines(1);
    const std::string huge = std::string(100'000, '4') + ".5";
    xml.replace(xml.find("<ram:BilledQuantity>2</ram:BilledQuantity>"), 42,
                "<ram:BilledQuantity>" + huge + "</ram:BilledQuantity>");
    xml.replace(xml.find("<ram:ApplicableHeaderTradeSettlement>"), 37,
                "<ram:ApplicableHeaderTradeSettlement><ram:SpecifiedTradeSettlementHeaderMonetarySummation>"
                "<ram:GrandTotalAmount>" +
                    huge + "</ram:GrandTotalAmount></ram:SpecifiedTradeSettlementHeaderMonetarySummation>");
    const Checked checked = check_xml(xml);
    bool named = false;
    for (const auto& f : checked.result.findings) {
        EXPECT_LT(f.message.size(), 2'000u) << f.rule;
        named = named || f.message.find(std::string(32, '4')) != std::string::npos ||
                f.message.find("444.444.444") != std::string::npos;
    }
    EXPECT_TRUE(named) << checked.listing().substr(0, 2'000);
}

TEST(CheckInvoice, AStoppedCheckEndsWithCheckCancelled) {
    const Checked checked = check_xml(invoice_with_failing_lines(10));
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(check_invoice(checked.tree->root(), stop.get_token()), CheckCancelled);
    // Without a stop the same tree checks as before.
    EXPECT_EQ(check_invoice(checked.tree->root(), std::stop_source().get_token()).findings.size(),
              checked.result.findings.size());
}

}  // namespace
}  // namespace kolvaro::checks::test
