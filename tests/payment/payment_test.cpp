// The payment box from real XML, the EPC payload against the format's rules, and the QR code read
// back by an independent decoder (zbarimg).

#include "payment/payment.hpp"

#include "model/invoice.hpp"
#include "reader/xml_parse.hpp"
#include "cii_payment_invoices.hpp"
#include "test_files.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

using namespace kolvaro;
using payment::Payment;

namespace {

namespace fs = std::filesystem;

// --- the payload ---------------------------------------------------------------------------

Payment transfer() {
    Payment p;
    p.amount_due = "1190.00";
    p.amount_due_value = model::Decimal::parse("1190.00");
    p.currency = "EUR";
    p.payee = "Muster GmbH";
    p.iban = "DE89370400440532013000";
    p.iban_valid = true;
    p.bic = "COBADEFFXXX";
    p.remittance = "Rechnung 2024-17";
    p.means_code = "58";
    return p;
}

std::string lines(std::initializer_list<std::string> parts) {
    std::string out;
    bool first = true;
    for (const auto& part : parts) {
        if (!first) out += '\n';
        out += part;
        first = false;
    }
    return out;
}

struct PayloadCase {
    const char* name;
    void (*change)(Payment&);
    std::optional<std::string> expected;
};

std::ostream& operator<<(std::ostream& out, const PayloadCase& c) {
    return out << c.name;
}

class Payload : public ::testing::TestWithParam<PayloadCase> {};

TEST_P(Payload, IsExactlyTheFormatsText) {
    Payment p = transfer();
    GetParam().change(p);
    EXPECT_EQ(payment::epc_payload(p), GetParam().expected);
}

const std::string NAME_70(70, 'N');

INSTANTIATE_TEST_SUITE_P(
    Epc, Payload,
    ::testing::Values(
        PayloadCase{"WithBic", [](Payment&) {},
                    lines({"BCD", "002", "1", "SCT", "COBADEFFXXX", "Muster GmbH", "DE89370400440532013000",
                           "EUR1190.00", "", "", "Rechnung 2024-17"})},
        PayloadCase{"WithoutBic", [](Payment& p) { p.bic.clear(); },
                    lines({"BCD", "002", "1", "SCT", "", "Muster GmbH", "DE89370400440532013000", "EUR1190.00",
                           "", "", "Rechnung 2024-17"})},
        // A placeholder is no BIC; the IBAN alone reaches the bank within SEPA.
        PayloadCase{"PlaceholderBicLeftOut", [](Payment& p) { p.bic = "[BIC]"; },
                    lines({"BCD", "002", "1", "SCT", "", "Muster GmbH", "DE89370400440532013000", "EUR1190.00",
                           "", "", "Rechnung 2024-17"})},
        PayloadCase{"IbanWithBlanksAndSmallLetters",
                    [](Payment& p) { p.iban = "de89 3704 0044 0532 0130 00"; p.bic = "cobadeff"; },
                    lines({"BCD", "002", "1", "SCT", "COBADEFF", "Muster GmbH", "DE89370400440532013000",
                           "EUR1190.00", "", "", "Rechnung 2024-17"})},
        PayloadCase{"CreditTransferCode30", [](Payment& p) { p.means_code = "30"; p.remittance.clear(); },
                    lines({"BCD", "002", "1", "SCT", "COBADEFFXXX", "Muster GmbH", "DE89370400440532013000",
                           "EUR1190.00", "", "", ""})},
        PayloadCase{"LongNameCutTo70Characters",
                    [](Payment& p) { p.payee = NAME_70 + "ÜBERLANG"; },
                    lines({"BCD", "002", "1", "SCT", "COBADEFFXXX", NAME_70, "DE89370400440532013000",
                           "EUR1190.00", "", "", "Rechnung 2024-17"})},
        // 70 umlauts are 70 characters (140 bytes): cut by characters, never inside one.
        PayloadCase{"UmlautNameCutByCharacters",
                    [](Payment& p) {
                        p.payee.clear();
                        for (int i = 0; i < 75; ++i) p.payee += "ä";
                    },
                    [] {
                        std::string name;
                        for (int i = 0; i < 70; ++i) name += "ä";
                        return lines({"BCD", "002", "1", "SCT", "COBADEFFXXX", name, "DE89370400440532013000",
                                      "EUR1190.00", "", "", "Rechnung 2024-17"});
                    }()},
        PayloadCase{"LineBreaksInTheNameBecomeSpaces",
                    [](Payment& p) { p.payee = "Muster\n  GmbH\r\n"; p.remittance = "Teil 1\nTeil 2"; },
                    lines({"BCD", "002", "1", "SCT", "COBADEFFXXX", "Muster GmbH", "DE89370400440532013000",
                           "EUR1190.00", "", "", "Teil 1 Teil 2"})},
        PayloadCase{"TextCutTo140", [](Payment& p) { p.remittance = std::string(150, 'x'); },
                    lines({"BCD", "002", "1", "SCT", "COBADEFFXXX", "Muster GmbH", "DE89370400440532013000",
                           "EUR1190.00", "", "", std::string(140, 'x')})},
        PayloadCase{"CreditorReferenceGoesToTheReferenceLine",
                    [](Payment& p) { p.remittance = "RF18 5390 0754 7034"; },
                    lines({"BCD", "002", "1", "SCT", "COBADEFFXXX", "Muster GmbH", "DE89370400440532013000",
                           "EUR1190.00", "", "RF18539007547034", ""})},
        // Wrong check digits: an ordinary text, not a reference a bank would refuse.
        PayloadCase{"BrokenCreditorReferenceStaysText", [](Payment& p) { p.remittance = "RF19539007547034"; },
                    lines({"BCD", "002", "1", "SCT", "COBADEFFXXX", "Muster GmbH", "DE89370400440532013000",
                           "EUR1190.00", "", "", "RF19539007547034"})},
        PayloadCase{"AmountWithoutDecimals",
                    [](Payment& p) { p.amount_due_value = model::Decimal::parse("120"); p.remittance.clear(); },
                    lines({"BCD", "002", "1", "SCT", "COBADEFFXXX", "Muster GmbH", "DE89370400440532013000",
                           "EUR120.00", "", "", ""})},
        PayloadCase{"AmountRoundedToCents",
                    [](Payment& p) { p.amount_due_value = model::Decimal::parse("10.005"); p.remittance.clear(); },
                    lines({"BCD", "002", "1", "SCT", "COBADEFFXXX", "Muster GmbH", "DE89370400440532013000",
                           "EUR10.01", "", "", ""})},
        PayloadCase{"LargestAmount",
                    [](Payment& p) { p.amount_due_value = model::Decimal::parse("999999999.99"); p.remittance.clear(); },
                    lines({"BCD", "002", "1", "SCT", "COBADEFFXXX", "Muster GmbH", "DE89370400440532013000",
                           "EUR999999999.99", "", "", ""})},
        PayloadCase{"NotEuro", [](Payment& p) { p.currency = "CHF"; }, std::nullopt},
        PayloadCase{"DirectDebit", [](Payment& p) { p.means_code = "59"; }, std::nullopt},
        PayloadCase{"BankTransferOtherThan30Or58", [](Payment& p) { p.means_code = "42"; }, std::nullopt},
        PayloadCase{"IbanCheckDigitsWrong", [](Payment& p) { p.iban = "DE88370400440532013000"; }, std::nullopt},
        PayloadCase{"IbanLengthWrongForTheCountry", [](Payment& p) { p.iban = "DE8937040044053201300"; },
                    std::nullopt},
        PayloadCase{"NoAccountNumberAtAll", [](Payment& p) { p.iban = "1234567890"; }, std::nullopt},
        PayloadCase{"ZeroDue", [](Payment& p) { p.amount_due_value = model::Decimal::parse("0.00"); },
                    std::nullopt},
        PayloadCase{"CreditDue", [](Payment& p) { p.amount_due_value = model::Decimal::parse("-5.00"); },
                    std::nullopt},
        PayloadCase{"LessThanACentAfterRounding",
                    [](Payment& p) { p.amount_due_value = model::Decimal::parse("0.004"); }, std::nullopt},
        PayloadCase{"BeyondTheFormatsRange",
                    [](Payment& p) { p.amount_due_value = model::Decimal::parse("1000000000.00"); }, std::nullopt},
        PayloadCase{"AmountNotANumber", [](Payment& p) { p.amount_due_value = model::Decimal::parse("12,50"); },
                    std::nullopt},
        PayloadCase{"NoPayeeName", [](Payment& p) { p.payee = " \n "; }, std::nullopt}),
    [](const ::testing::TestParamInfo<PayloadCase>& info) { return std::string(info.param.name); });

TEST(Payload, StaysWithinTheFormatsBytesWithMultiByteText) {
    Payment p = transfer();
    p.payee.clear();
    p.remittance.clear();
    for (int i = 0; i < 70; ++i) p.payee += "€";  // 3 bytes each
    for (int i = 0; i < 140; ++i) p.remittance += "€";
    const auto payload = payment::epc_payload(p);
    ASSERT_TRUE(payload);
    EXPECT_LE(payload->size(), 331u);
    // The text gave way, the name stayed whole, and no character was split.
    EXPECT_NE(payload->find(p.payee), std::string::npos);
    EXPECT_EQ(payload->substr(payload->size() - 3), "€");
    // The largest payload still fits the QR code the format names (version 13 at level M).
    EXPECT_LE(payment::qr_matrix(*payload).size, 69);
}

// --- the IBAN --------------------------------------------------------------------------------

TEST(Iban, ChecksStructureLengthAndCheckDigits) {
    for (const char* good : {"DE89370400440532013000", "AT611904300234573201", "NL57RABO0107307510",
                             "FR2012421242124212421242124", "BE91000000143476", "GB29NWBK60161331926819"}) {
        EXPECT_TRUE(payment::iban_is_valid(good)) << good;
    }
    for (const char* bad : {"", "DE", "DE89 3704 0044 0532 0130 00", "de89370400440532013000", "DE89370400440532013001",
                            "DE8937040044053201300", "1234567890123456789022", "DE79000000001234567891",
                            "XX89370400440532013000123456789012345"}) {
        EXPECT_FALSE(payment::iban_is_valid(bad)) << bad;
    }
}

TEST(Iban, GroupedInFours) {
    EXPECT_EQ(payment::iban_grouped("DE89370400440532013000"), "DE89 3704 0044 0532 0130 00");
    EXPECT_EQ(payment::iban_grouped("BE91000000143476"), "BE91 0000 0014 3476");
    EXPECT_EQ(payment::iban_grouped(""), "");
}

// --- the box from XML ----------------------------------------------------------------------

constexpr const char* CII_HEAD =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<rsm:CrossIndustryInvoice xmlns:rsm="urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100"
  xmlns:ram="urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100"
  xmlns:udt="urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100">
<rsm:ExchangedDocument><ram:ID>R-1</ram:ID><ram:TypeCode>380</ram:TypeCode></rsm:ExchangedDocument>
<rsm:SupplyChainTradeTransaction>
<ram:ApplicableHeaderTradeAgreement>
  <ram:SellerTradeParty><ram:Name>Verkäufer AG</ram:Name></ram:SellerTradeParty>
  <ram:BuyerTradeParty><ram:Name>Käufer</ram:Name></ram:BuyerTradeParty>
</ram:ApplicableHeaderTradeAgreement>
<ram:ApplicableHeaderTradeSettlement>)";

constexpr const char* CII_TAIL = R"(
</ram:ApplicableHeaderTradeSettlement>
</rsm:SupplyChainTradeTransaction>
</rsm:CrossIndustryInvoice>)";

struct Built {
    std::shared_ptr<const reader::XmlTree> tree;
    model::Invoice invoice;
};

Built build(const std::string& xml) {
    Built b;
    b.tree = reader::safe_parse_xml(xml);
    b.invoice = model::build_invoice(b.tree->root());
    return b;
}

TEST(PaymentOf, CiiCreditTransferToAPayee) {
    const Built b = build(std::string(CII_HEAD) + R"(
  <ram:PaymentReference>RF18 5390 0754 7034</ram:PaymentReference>
  <ram:InvoiceCurrencyCode>EUR</ram:InvoiceCurrencyCode>
  <ram:PayeeTradeParty><ram:Name>Factoring Bank eG</ram:Name></ram:PayeeTradeParty>
  <ram:SpecifiedTradeSettlementPaymentMeans>
    <ram:TypeCode>58</ram:TypeCode>
    <ram:Information>SEPA-Überweisung</ram:Information>
    <ram:PayeePartyCreditorFinancialAccount>
      <ram:IBANID>DE89 3704 0044 0532 0130 00</ram:IBANID>
      <ram:AccountName>Factoring Konto</ram:AccountName>
    </ram:PayeePartyCreditorFinancialAccount>
    <ram:PayeeSpecifiedCreditorFinancialInstitution><ram:BICID>COBADEFFXXX</ram:BICID></ram:PayeeSpecifiedCreditorFinancialInstitution>
  </ram:SpecifiedTradeSettlementPaymentMeans>
  <ram:SpecifiedTradePaymentTerms>
    <ram:Description>Zahlbar binnen 14 Tagen</ram:Description>
    <ram:DueDateDateTime><udt:DateTimeString format="102">20240315</udt:DateTimeString></ram:DueDateDateTime>
  </ram:SpecifiedTradePaymentTerms>
  <ram:SpecifiedTradeSettlementHeaderMonetarySummation>
    <ram:GrandTotalAmount>1190.00</ram:GrandTotalAmount>
    <ram:DuePayableAmount>1190.00</ram:DuePayableAmount>
  </ram:SpecifiedTradeSettlementHeaderMonetarySummation>)" +
                          CII_TAIL);
    const auto p = payment::payment_of(b.invoice);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->amount_due, "1190.00");
    EXPECT_EQ(p->currency, "EUR");
    EXPECT_EQ(p->due_date, "2024-03-15");
    EXPECT_EQ(p->payee, "Factoring Bank eG");
    EXPECT_EQ(p->account_name, "Factoring Konto");
    EXPECT_EQ(p->iban, "DE89370400440532013000");
    EXPECT_TRUE(p->iban_valid);
    EXPECT_EQ(p->bic, "COBADEFFXXX");
    EXPECT_EQ(p->remittance, "RF18 5390 0754 7034");
    EXPECT_EQ(p->means_code, "58");
    EXPECT_EQ(p->means_text, "SEPA-Überweisung");
    EXPECT_EQ(p->terms, "Zahlbar binnen 14 Tagen");
    EXPECT_EQ(p->epc_qr, lines({"BCD", "002", "1", "SCT", "COBADEFFXXX", "Factoring Bank eG", "DE89370400440532013000",
                                "EUR1190.00", "", "RF18539007547034", ""}));
}

TEST(PaymentOf, CiiDirectDebitShowsMandateAndCreditorButNoCode) {
    const Built b = build(std::string(CII_HEAD) + R"(
  <ram:CreditorReferenceID>DE98ZZZ09999999999</ram:CreditorReferenceID>
  <ram:InvoiceCurrencyCode>EUR</ram:InvoiceCurrencyCode>
  <ram:SpecifiedTradeSettlementPaymentMeans>
    <ram:TypeCode>59</ram:TypeCode>
    <ram:PayerPartyDebtorFinancialAccount><ram:IBANID>DE02120300000000202051</ram:IBANID></ram:PayerPartyDebtorFinancialAccount>
  </ram:SpecifiedTradeSettlementPaymentMeans>
  <ram:SpecifiedTradePaymentTerms><ram:DirectDebitMandateID>MANDAT-7</ram:DirectDebitMandateID></ram:SpecifiedTradePaymentTerms>
  <ram:SpecifiedTradeSettlementHeaderMonetarySummation>
    <ram:DuePayableAmount>50.00</ram:DuePayableAmount>
  </ram:SpecifiedTradeSettlementHeaderMonetarySummation>)" +
                          CII_TAIL);
    const auto p = payment::payment_of(b.invoice);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->means_code, "59");
    EXPECT_EQ(p->mandate_reference, "MANDAT-7");
    EXPECT_EQ(p->creditor_identifier, "DE98ZZZ09999999999");
    EXPECT_EQ(p->debited_account, "DE02120300000000202051");
    EXPECT_EQ(p->payee, "Verkäufer AG");  // no payee party: the seller is paid
    EXPECT_FALSE(p->epc_qr);
}

TEST(PaymentOf, NothingAboutPaymentGivesNoBox) {
    const Built b = build(std::string(CII_HEAD) + R"(
  <ram:InvoiceCurrencyCode>EUR</ram:InvoiceCurrencyCode>
  <ram:SpecifiedTradeSettlementHeaderMonetarySummation>
    <ram:DuePayableAmount>50.00</ram:DuePayableAmount>
  </ram:SpecifiedTradeSettlementHeaderMonetarySummation>)" +
                          CII_TAIL);
    EXPECT_FALSE(payment::payment_of(b.invoice));
}

TEST(PaymentOf, UblChoosesTheCreditTransferWithAValidIban) {
    const Built b = build(R"(<?xml version="1.0" encoding="UTF-8"?>
<Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2"
  xmlns:cac="urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2"
  xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2">
  <cbc:ID>U-1</cbc:ID>
  <cbc:DueDate>2024-04-30</cbc:DueDate>
  <cbc:DocumentCurrencyCode>EUR</cbc:DocumentCurrencyCode>
  <cac:AccountingSupplierParty><cac:Party><cac:PartyLegalEntity><cbc:RegistrationName>Lieferant GmbH</cbc:RegistrationName></cac:PartyLegalEntity></cac:Party></cac:AccountingSupplierParty>
  <cac:PaymentMeans>
    <cbc:PaymentMeansCode>48</cbc:PaymentMeansCode>
  </cac:PaymentMeans>
  <cac:PaymentMeans>
    <cbc:PaymentMeansCode name="Überweisung">30</cbc:PaymentMeansCode>
    <cbc:PaymentID>Rechnung U-1</cbc:PaymentID>
    <cac:PayeeFinancialAccount>
      <cbc:ID>AT611904300234573201</cbc:ID>
      <cac:FinancialInstitutionBranch><cbc:ID>BKAUATWW</cbc:ID></cac:FinancialInstitutionBranch>
    </cac:PayeeFinancialAccount>
  </cac:PaymentMeans>
  <cac:LegalMonetaryTotal><cbc:PayableAmount currencyID="EUR">99.5</cbc:PayableAmount></cac:LegalMonetaryTotal>
</Invoice>)");
    const auto p = payment::payment_of(b.invoice);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->due_date, "2024-04-30");
    EXPECT_EQ(p->means_code, "30");
    EXPECT_EQ(p->iban, "AT611904300234573201");
    EXPECT_EQ(p->bic, "BKAUATWW");
    EXPECT_EQ(p->remittance, "Rechnung U-1");
    EXPECT_EQ(p->epc_qr, lines({"BCD", "002", "1", "SCT", "BKAUATWW", "Lieferant GmbH", "AT611904300234573201",
                                "EUR99.50", "", "", "Rechnung U-1"}));
}

// --- the QR code, read back ------------------------------------------------------------------

// The matrix as a binary PGM, 4 pixels a module, with the 4-module quiet zone the format asks for.
std::string pgm(const payment::QrMatrix& m) {
    constexpr int SCALE = 4;
    constexpr int QUIET = 4;
    const int side = (m.size + 2 * QUIET) * SCALE;
    std::string out = "P5\n" + std::to_string(side) + " " + std::to_string(side) + "\n255\n";
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const int row = y / SCALE - QUIET;
            const int column = x / SCALE - QUIET;
            const bool inside = row >= 0 && row < m.size && column >= 0 && column < m.size;
            out.push_back(inside && m.dark(row, column) ? '\0' : '\xFF');
        }
    }
    return out;
}

std::string zbar_read(const fs::path& image) {
    const std::string command =
        std::string(KOLVARO_ZBARIMG) + " --quiet --raw -Sbinary '" + image.string() + "' 2>/dev/null";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

TEST(QrCode, DecodesBackToThePayload) {
    test::TempDir dir;
    Payment longest = transfer();
    longest.payee = std::string(60, 'L') + " Müller & Söhne";
    longest.remittance = std::string(130, 'T') + " Größe ½";
    for (const Payment& p : {transfer(), longest}) {
        const auto payload = payment::epc_payload(p);
        ASSERT_TRUE(payload);
        const payment::QrMatrix matrix = payment::qr_matrix(*payload);
        ASSERT_GT(matrix.size, 20);
        ASSERT_EQ(matrix.modules.size(), static_cast<std::size_t>(matrix.size * matrix.size));
        const fs::path image = test::write_bytes(dir.path() / "qr.pgm", pgm(matrix));
        // Binary mode gives the code's bytes unchanged, without a line feed of its own.
        EXPECT_EQ(zbar_read(image), *payload);
    }
}

TEST(QrCode, TooMuchForACodeIsAGermanError) {
    try {
        payment::qr_matrix(std::string(4000, 'x'));
        FAIL() << "no error";
    } catch (const payment::PaymentCodeError& error) {
        EXPECT_STREQ(error.what(), "Die Zahlungsdaten sind zu lang für einen QR-Code.");
    }
}

}  // namespace

namespace {

// --- the box's judgement: credit notes, accounts, discounts, doubtful accounts ---------------

using test::DE_A;
using test::DE_B;
constexpr const char* DE_WRONG = "DE89370400440532013001";
constexpr auto means = test::cii_payment_means;

std::string invoice(const char* type, const std::string& settlement, const char* due = "3334.10") {
    return test::cii_payment_invoice(type, settlement, due);
}

std::string terms(const char* description) {
    return std::string("<ram:SpecifiedTradePaymentTerms><ram:Description>") + description +
           "</ram:Description></ram:SpecifiedTradePaymentTerms>";
}

struct BoxCase {
    const char* name;
    std::string xml;
    const char* today = "2025-03-20";
    std::vector<payment::PaymentContext::Contradiction> contradicted = {};
    // expected
    bool nothing_to_pay = false;
    bool code = true;
    std::size_t accounts = 1;
    const char* discount_until = "";  // empty: no discount
    const char* discount_amount = "";
    bool discounted_code = false;
    const char* reason_part = "";  // in no_code_reason
};

std::ostream& operator<<(std::ostream& out, const BoxCase& c) {
    return out << c.name;
}

const std::string SKONTO = terms("Zahlbar in 30 Tagen.\n#SKONTO#TAGE=14#PROZENT=2.00#\n");

const BoxCase BOX_CASES[] = {
    {"plain_transfer", invoice("380", means("58", DE_A))},
    {"credit_note", invoice("381", means("58", DE_A), "100.00"), "2025-03-20", {}, true, false},
    {"corrected_credit_note_code", invoice("532", means("58", DE_A), "100.00"), "2025-03-20", {}, true, false},
    {"nothing_left_to_pay", invoice("380", means("58", DE_A), "0.00"), "2025-03-20", {}, true, false},
    {"several_accounts_code_for_the_first",
     invoice("380", means("58", DE_A) + means("58", DE_B)),
     "2025-03-20",
     {},
     false,
     true,
     2},
    {"wrong_check_digits_no_code_and_no_other_account",
     invoice("380", means("58", DE_WRONG) + means("58", DE_B)),
     "2025-03-20",
     {},
     false,
     false,
     2,
     "",
     "",
     false,
     "Prüfziffern"},
    {"contradicted_by_the_pages",
     invoice("380", means("58", DE_A)),
     "2025-03-20",
     {{DE_A, "DE12 5001 0517 0648 4898 90"}},
     false,
     false,
     1,
     "",
     "",
     false,
     "DE12 5001 0517 0648 4898 90"},
    {"skonto_running",
     invoice("380", means("58", DE_A) + SKONTO),
     "2025-03-28",
     {},
     false,
     true,
     1,
     "2025-03-28",
     "66.68",
     true},
    {"skonto_expired",
     invoice("380", means("58", DE_A) + SKONTO),
     "2025-03-29",
     {},
     false,
     true,
     1,
     "2025-03-28",
     "66.68",
     false},
    {"skonto_on_a_base_amount",
     invoice("380", means("58", DE_A) + terms("#SKONTO#TAGE=7#PROZENT=3.00#BASISBETRAG=1000.00#\n")),
     "2025-03-20",
     {},
     false,
     true,
     1,
     "2025-03-21",
     "30.00",
     true},
    {"skonto_line_not_in_the_form_is_ignored",
     invoice("380", means("58", DE_A) + terms("#SKONTO#TAGE=14#PROZENT=2,00#\n")),
     "2025-03-20",
     {},
     false,
     true,
     1},
    {"cii_discount_terms",
     invoice(
         "380",
         means("58", DE_A) +
             "<ram:SpecifiedTradePaymentTerms><ram:ApplicableTradePaymentDiscountTerms>"
             "<ram:BasisDateTime><udt:DateTimeString format=\"102\">20250314</udt:DateTimeString></ram:BasisDateTime>"
             "<ram:BasisPeriodMeasure unitCode=\"DAY\">10</ram:BasisPeriodMeasure>"
             "<ram:CalculationPercent>2.00</ram:CalculationPercent>"
             "</ram:ApplicableTradePaymentDiscountTerms></ram:SpecifiedTradePaymentTerms>"),
     "2025-03-24",
     {},
     false,
     true,
     1,
     "2025-03-24",
     "66.68",
     true},
    {"credit_note_offers_no_discount_code",
     invoice("381", means("58", DE_A) + SKONTO),
     "2025-03-20",
     {},
     true,
     false,
     1,
     "2025-03-28",
     "66.68",
     false},
};

class Box : public ::testing::TestWithParam<BoxCase> {};

TEST_P(Box, JudgesCodeAccountsAndDiscount) {
    const BoxCase& c = GetParam();
    const Built b = build(c.xml);
    payment::PaymentContext context;
    context.today = c.today;
    context.contradicted = c.contradicted;
    const auto p = payment::payment_of(b.invoice, context);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->nothing_to_pay, c.nothing_to_pay);
    EXPECT_EQ(p->epc_qr.has_value(), c.code) << p->no_code_reason;
    EXPECT_EQ(p->accounts.size(), c.accounts);
    if (p->epc_qr) {
        EXPECT_NE(p->epc_qr->find(DE_A), std::string::npos);
    }
    if (c.discount_until[0] == '\0') {
        EXPECT_FALSE(p->discount);
    } else {
        ASSERT_TRUE(p->discount);
        EXPECT_EQ(p->discount->until, c.discount_until);
        EXPECT_EQ(p->discount->amount.to_fixed(2), c.discount_amount);
    }
    EXPECT_EQ(p->epc_qr_discounted.has_value(), c.discounted_code);
    if (p->epc_qr_discounted) {
        const std::string with = "EUR" + p->discount->amount_due_with_discount.to_fixed(2);
        EXPECT_NE(p->epc_qr_discounted->find(with), std::string::npos);
    }
    EXPECT_NE(p->no_code_reason.find(c.reason_part), std::string::npos) << p->no_code_reason;
    if (c.code) {
        EXPECT_TRUE(p->no_code_reason.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Box, ::testing::ValuesIn(BOX_CASES),
                         [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

TEST(Box, TheDiscountedAmountIsTheDueLessTheDiscount) {
    const Built b = build(invoice("380", means("58", DE_A) + SKONTO));
    payment::PaymentContext context;
    context.today = "2025-03-14";
    const auto p = payment::payment_of(b.invoice, context);
    ASSERT_TRUE(p && p->discount);
    EXPECT_EQ(p->discount->amount_due_with_discount.to_fixed(2), "3267.42");
    EXPECT_EQ(p->accounts[0].iban, DE_A);
    EXPECT_TRUE(p->accounts[0].iban_valid);
}

}  // namespace
