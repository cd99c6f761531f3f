// The payment box as the reader sees it: what it says for credit notes, several accounts,
// discounts running and expired, and accounts in doubt, and which GiroCodes it offers.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "cii_payment_invoices.hpp"
#include "readable/readable_invoice.hpp"
#include "reader/xml_parse.hpp"

using namespace kolvaro;

namespace {

using test::DE_A;
using test::DE_B;

std::string means(const char* iban) {
    return test::cii_payment_means("58", iban);
}

const std::string SKONTO =
    "<ram:SpecifiedTradePaymentTerms><ram:Description>#SKONTO#TAGE=14#PROZENT=2.00#\n"
    "</ram:Description></ram:SpecifiedTradePaymentTerms>";

std::string invoice(const char* type, const std::string& settlement) {
    return test::cii_payment_invoice(type, settlement, "3334.10", "3334.10");
}

struct BoxCase {
    const char* name;
    std::string xml;
    const char* today;
    std::vector<payment::PaymentContext::Contradiction> contradicted;
    std::vector<std::string> shown;      // lines of the box's text
    std::vector<std::string> not_shown;  // nowhere in it
    std::vector<std::string> captions;   // of the codes, in order
};

void PrintTo(const BoxCase& c, std::ostream* out) {
    *out << c.name;
}

const readable::PaymentBox* box_of(const readable::ReadableInvoice& invoice) {
    for (const auto& section : invoice.sections)
        for (const auto& part : section.parts)
            if (const auto* box = std::get_if<readable::PaymentBox>(&part)) return box;
    return nullptr;
}

const BoxCase CASES[] = {
    {"credit_note",
     invoice("381", means(DE_A)),
     "2025-03-20",
     {},
     {"Zu zahlen: Gutschrift – nichts zu zahlen", "Gutgeschriebener Betrag: 3.334,10 EUR"},
     {"Zu zahlender Betrag", "Zahlungsempfänger"},
     {}},
    {"several_accounts",
     invoice("380", means(DE_A) + means(DE_B)),
     "2025-03-20",
     {},
     {"Zu zahlender Betrag: 3.334,10 EUR", "IBAN: DE89 3704 0044 0532 0130 00",
      "Weiteres Konto: DE12 5001 0517 0648 4898 90"},
     {},
     {"GiroCode – mit der Banking-App scannen"}},
    {"skonto_running",
     invoice("380", means(DE_A) + SKONTO),
     "2025-03-28",
     {},
     {"Skonto: 2 % Skonto bei Zahlung bis 28.03.2025: 3.267,42 EUR"},
     {"abgelaufen"},
     {"GiroCode mit Skonto (bis 28.03.2025): 3.267,42 EUR", "GiroCode ohne Skonto: 3.334,10 EUR"}},
    {"skonto_expired",
     invoice("380", means(DE_A) + SKONTO),
     "2025-03-29",
     {},
     {"Skonto: 2 % Skonto bei Zahlung bis 28.03.2025: 3.267,42 EUR (abgelaufen)"},
     {"GiroCode mit Skonto"},
     {"GiroCode – mit der Banking-App scannen"}},
    {"wrong_check_digits",
     invoice("380", means("DE89370400440532013001")),
     "2025-03-20",
     {},
     {"Konto: DE89 3704 0044 0532 0130 01", "Achtung: Die Prüfziffern dieser IBAN stimmen nicht."},
     {},
     {}},
    {"contradicted_by_the_pages",
     invoice("380", means(DE_A)),
     "2025-03-20",
     {{DE_A, "DE12 5001 0517 0648 4898 90"}},
     {"IBAN: DE89 3704 0044 0532 0130 00",
      "Abgleich mit der PDF: Die Rechnungsseite nennt die IBAN DE12 5001 0517 0648 4898 90, die XML DE89 3704 0044 "
      "0532 0130 00."},
     {},
     {}},
};

class PaymentBoxCase : public testing::TestWithParam<BoxCase> {};

TEST_P(PaymentBoxCase, says_what_to_pay_and_offers_the_right_codes) {
    const BoxCase& c = GetParam();
    const auto tree = reader::safe_parse_xml(c.xml);
    payment::PaymentContext context;
    context.today = c.today;
    context.contradicted = c.contradicted;
    const readable::ReadableInvoice invoice = readable::readable_invoice_of(tree->root(), model::ALL_LINES, context);
    const readable::PaymentBox* box = box_of(invoice);
    ASSERT_NE(box, nullptr);
    std::string text;
    for (const auto& field : box->block.fields) text += field.label + ": " + field.value.text + "\n";
    for (const std::string& line : c.shown)
        EXPECT_NE(text.find(line + "\n"), std::string::npos) << line << "\n" << text;
    for (const std::string& part : c.not_shown) EXPECT_EQ(text.find(part), std::string::npos) << part << "\n" << text;
    std::vector<std::string> captions;
    for (const auto& code : box->codes) captions.push_back(code.caption);
    EXPECT_EQ(captions, c.captions);
    // Without a code the box says why, unless there is nothing to pay.
    if (captions.empty() && text.find("nichts zu zahlen") == std::string::npos) {
        EXPECT_NE(text.find("GiroCode: Kein GiroCode"), std::string::npos) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PaymentBoxCase, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

}  // namespace
