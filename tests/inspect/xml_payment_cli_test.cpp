// kolvaro-inspect on what the invoice XML carries itself: its attachments (listed, extracted
// decoded) and its payment with the QR code's text.

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <ostream>
#include <string>

#include "inspect_test_support.hpp"

namespace kolvaro::inspect {
namespace {

using test::invoke;
using test::TempDir;

std::string base64(std::string_view bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    // Wrapped as generators write it: the line breaks are no part of the content.
    std::string wrapped;
    for (std::size_t i = 0; i < out.size(); i += 60) wrapped += "\n      " + out.substr(i, 60);
    return wrapped + "\n    ";
}

std::string binary_bytes() {
    std::string bytes;
    for (int i = 0; i < 3000; ++i) bytes.push_back(static_cast<char>(i * 13 % 256));
    return bytes + std::string("\r\n\0\x1A", 4);
}

std::string cii_invoice(const std::string& settlement, const std::string& documents) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<rsm:CrossIndustryInvoice xmlns:rsm="urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100"
  xmlns:ram="urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100"
  xmlns:udt="urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100">
<rsm:ExchangedDocument><ram:ID>R-9</ram:ID><ram:TypeCode>380</ram:TypeCode></rsm:ExchangedDocument>
<rsm:SupplyChainTradeTransaction>
<ram:ApplicableHeaderTradeAgreement>
  <ram:SellerTradeParty><ram:Name>Nordlicht Werkstatt e.K.</ram:Name></ram:SellerTradeParty>)" +
           documents + R"(
</ram:ApplicableHeaderTradeAgreement>
<ram:ApplicableHeaderTradeSettlement>)" +
           settlement + R"(
</ram:ApplicableHeaderTradeSettlement>
</rsm:SupplyChainTradeTransaction>
</rsm:CrossIndustryInvoice>)";
}

const std::string TRANSFER = R"(
  <ram:PaymentReference>R-9</ram:PaymentReference>
  <ram:InvoiceCurrencyCode>EUR</ram:InvoiceCurrencyCode>
  <ram:SpecifiedTradeSettlementPaymentMeans>
    <ram:TypeCode>58</ram:TypeCode>
    <ram:PayeePartyCreditorFinancialAccount><ram:IBANID>DE89370400440532013000</ram:IBANID></ram:PayeePartyCreditorFinancialAccount>
  </ram:SpecifiedTradeSettlementPaymentMeans>
  <ram:SpecifiedTradePaymentTerms>
    <ram:DueDateDateTime><udt:DateTimeString format="102">20250131</udt:DateTimeString></ram:DueDateDateTime>
  </ram:SpecifiedTradePaymentTerms>
  <ram:SpecifiedTradeSettlementHeaderMonetarySummation>
    <ram:DuePayableAmount currencyID="EUR">77.7</ram:DuePayableAmount>
  </ram:SpecifiedTradeSettlementHeaderMonetarySummation>)";

std::string documents(const std::string& pdf) {
    return R"(
  <ram:AdditionalReferencedDocument>
    <ram:IssuerAssignedID>LS-1</ram:IssuerAssignedID>
    <ram:TypeCode>916</ram:TypeCode>
    <ram:AttachmentBinaryObject mimeCode="application/pdf" filename="Lieferschein.pdf">)" +
           base64(pdf) + R"(</ram:AttachmentBinaryObject>
  </ram:AdditionalReferencedDocument>
  <ram:AdditionalReferencedDocument>
    <ram:IssuerAssignedID>Daten</ram:IssuerAssignedID>
    <ram:TypeCode>916</ram:TypeCode>
    <ram:AttachmentBinaryObject mimeCode="application/octet-stream" filename="roh.bin">)" +
           base64(binary_bytes()) + R"(</ram:AttachmentBinaryObject>
  </ram:AdditionalReferencedDocument>
  <ram:AdditionalReferencedDocument>
    <ram:IssuerAssignedID>Kaputt</ram:IssuerAssignedID>
    <ram:TypeCode>916</ram:TypeCode>
    <ram:AttachmentBinaryObject mimeCode="text/csv">a;b;c ist kein Base64</ram:AttachmentBinaryObject>
  </ram:AdditionalReferencedDocument>)";
}

TEST(XmlAttachmentsJson, NamesMimeTypesDecodedSizesAndTheirPreview) {
    TempDir dir;
    const std::string pdf = test::blank_pdf();
    const auto path = dir.file("rechnung.xml", cii_invoice(TRANSFER, documents(pdf)));
    const Inspection inspection = inspect_file(path);
    ASSERT_TRUE(inspection.ok) << to_line(inspection.record);
    const Json expected = Json::array({
        {{"name", "Lieferschein.pdf"}, {"mime", "application/pdf"}, {"size", pdf.size()}},
        {{"name", "roh.bin"}, {"mime", "application/octet-stream"}, {"size", binary_bytes().size()}},
        {{"name", "Kaputt.csv"}, {"mime", "text/csv"}, {"size", nullptr}},
    });
    EXPECT_EQ(inspection.record["xml_attachments"], expected);
    // The PDF's own list stays for the files of a PDF.
    EXPECT_EQ(inspection.record["attachments"], Json::array());
    EXPECT_EQ(
        inspection.record["preview_sources"],
        Json::array({{{"label", "XML-Anlage: Lieferschein.pdf"}, {"attachment_index", nullptr}, {"page_count", 1}}}));
}

TEST(ExtractAttachment, WritesTheDecodedBytesExactly) {
    TempDir dir;
    const std::string pdf = test::blank_pdf();
    const auto path = dir.file("rechnung.xml", cii_invoice(TRANSFER, documents(pdf)));
    const auto target = dir.path() / "roh.bin";
    kolvaro::test::write_bytes(target, "ein älterer, längerer Inhalt, der ersetzt wird …………");
    const auto r = invoke({"--extract-attachment", "1", target.string(), path.string()});
    EXPECT_EQ(r.status, EXIT_ALL_READ) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(test::read_bytes(target), binary_bytes());

    const auto to_stdout = invoke({"--extract-attachment", "0", "-", path.string()});
    EXPECT_EQ(to_stdout.status, EXIT_ALL_READ);
    EXPECT_EQ(to_stdout.out, pdf);
}

struct ExtractAttachmentFailure {
    const char* name;
    const char* index;
    int status;
    const char* message;
};

void PrintTo(const ExtractAttachmentFailure& c, std::ostream* os) {
    *os << c.name;
}

class ExtractAttachmentFails : public ::testing::TestWithParam<ExtractAttachmentFailure> {};

TEST_P(ExtractAttachmentFails, WithGermanMessageAndWritesNothing) {
    TempDir dir;
    const auto path = dir.file("rechnung.xml", cii_invoice(TRANSFER, documents(test::blank_pdf())));
    const auto target = dir.path() / "ziel";
    const auto r = invoke({"--extract-attachment", GetParam().index, target.string(), path.string()});
    EXPECT_EQ(r.status, GetParam().status);
    EXPECT_EQ(r.err, GetParam().message);
    EXPECT_FALSE(std::filesystem::exists(target));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractAttachmentFails,
    ::testing::Values(ExtractAttachmentFailure{"BrokenBase64", "2", EXIT_SOME_FAILED,
                                               "Kaputt.csv: Der Inhalt der Anlage ist kein gültiges Base64 und kann "
                                               "nicht gelesen werden.\n"},
                      ExtractAttachmentFailure{"PastTheLast", "3", EXIT_SOME_FAILED,
                                               "Die Rechnungs-XML enthält keine Anlage 3; gültig sind 0 bis 2.\n"},
                      ExtractAttachmentFailure{"NotANumber", "eins", EXIT_USAGE,
                                               "--extract-attachment erwartet eine Nummer ab 0.\n"
                                               "Hilfe: kolvaro-inspect --help\n"},
                      ExtractAttachmentFailure{"Negative", "-1", EXIT_USAGE,
                                               "--extract-attachment erwartet eine Nummer ab 0.\n"
                                               "Hilfe: kolvaro-inspect --help\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExtractAttachment, AnInvoiceWithoutAttachmentsSaysSo) {
    TempDir dir;
    const auto path = dir.file("rechnung.xml", cii_invoice(TRANSFER, ""));
    const auto r = invoke({"--extract-attachment", "0", (dir.path() / "x").string(), path.string()});
    EXPECT_EQ(r.status, EXIT_SOME_FAILED);
    EXPECT_EQ(r.err, "Die Rechnungs-XML enthält keine Anlagen.\n");
}

TEST(ExtractAttachment, WrongNumberOfArgumentsIsAUsageError) {
    const auto r = invoke({"--extract-attachment", "0", "ziel"});
    EXPECT_EQ(r.status, EXIT_USAGE);
    EXPECT_EQ(r.err,
              "--extract-attachment erwartet eine Nummer, ein Ziel und eine Datei.\n"
              "Hilfe: kolvaro-inspect --help\n");
}

// --- payment -------------------------------------------------------------------------------

TEST(PaymentJson, TheBoxAndTheQrCodesText) {
    TempDir dir;
    const auto record = inspect_file(dir.file("rechnung.xml", cii_invoice(TRANSFER, ""))).record;
    const Json expected = {{"amount_due", "77.7"},
                           {"currency", "EUR"},
                           {"due_date", "2025-01-31"},
                           {"payee", "Nordlicht Werkstatt e.K."},
                           {"iban", "DE89370400440532013000"},
                           {"bic", ""},
                           {"remittance", "R-9"},
                           {"epc_qr",
                            "BCD\n002\n1\nSCT\n\nNordlicht Werkstatt e.K.\nDE89370400440532013000\n"
                            "EUR77.70\n\n\nR-9"},
                           {"accounts", Json::array({{{"iban", "DE89370400440532013000"}, {"bic", ""}, {"name", ""}}})},
                           {"credit_note", false},
                           {"discount", nullptr}};
    EXPECT_EQ(record["payment"], expected);
}

TEST(PaymentJson, NoCodeForAnotherCurrencyAndNoPaymentWithoutAny) {
    TempDir dir;
    std::string in_francs = TRANSFER;
    in_francs.replace(in_francs.find(">EUR<"), 5, ">CHF<");
    in_francs.replace(in_francs.find("\"EUR\""), 5, "\"CHF\"");
    const auto francs = inspect_file(dir.file("chf.xml", cii_invoice(in_francs, ""))).record;
    EXPECT_EQ(francs["payment"]["currency"], "CHF");
    EXPECT_TRUE(francs["payment"]["epc_qr"].is_null());

    const auto none = inspect_file(dir.file("ohne.xml", cii_invoice(R"(
  <ram:InvoiceCurrencyCode>EUR</ram:InvoiceCurrencyCode>)",
                                                                    "")))
                          .record;
    EXPECT_TRUE(none["payment"].is_null());
}

TEST(PaymentJson, CorpusInvoicesAsTheirXmlStatesThem) {
    const auto ubl = test::CORPUS_DIR / "zugferd-corpus/XML-Rechnung/UBL/XRECHNUNG_Einfach.ubl.xml";
    if (!std::filesystem::exists(ubl)) GTEST_SKIP() << "no corpus at " << test::CORPUS_DIR;
    // PaymentMeansCode 58, account DE02120300000000202051 at BYLADEM1001, PayableAmount 529.87,
    // no payee party and no PaymentID: the seller's registration name, no text.
    EXPECT_EQ(inspect_file(ubl).record["payment"]["epc_qr"],
              "BCD\n002\n1\nSCT\nBYLADEM1001\nLieferant GmbH\nDE02120300000000202051\nEUR529.87\n\n\n");
    // Dollars: the box, but no code.
    const auto mustang =
        test::CORPUS_DIR / "mustangproject/library/src/test/resources/cii/bt17-response_1760553749128.cii.xml";
    const auto usd = inspect_file(mustang).record;
    EXPECT_EQ(usd["payment"]["currency"], "USD");
    EXPECT_TRUE(usd["payment"]["epc_qr"].is_null());
}

}  // namespace
}  // namespace kolvaro::inspect
