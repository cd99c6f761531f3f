#pragma once
// What an invoice asks the buyer to pay, in one record for the "Bezahlen" box of the readable
// invoice, and the EPC QR code ("GiroCode") that lets a banking app take it over.
//
// Toolkit-free and offline: nothing here touches the network, a file or a clipboard. The QR
// encoder (libqrencode) stays inside payment.cpp; callers get a plain module matrix.

#include "common/error.hpp"
#include "model/decimal.hpp"
#include "model/invoice.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kolvaro::payment {

// A QR code that cannot be made; the message is final German.
class PaymentCodeError : public kolvaro::Error {
public:
    using kolvaro::Error::Error;
};

// One payment account (BG-17) of the invoice.
struct Account {
    std::string iban;  // BT-84, blanks removed, upper case
    std::string bic;   // BT-86
    std::string name;  // BT-85
    bool iban_valid = false;
    std::string means_code;  // BT-81 of its payment means
};

// A discount for early payment: XRechnung's "#SKONTO#TAGE=14#PROZENT=2.00#…#" lines in BT-20, or
// CII's ApplicableTradePaymentDiscountTerms.
struct Discount {
    model::Decimal percent;                   // 2.00
    model::Decimal amount;                    // the discount, two decimals
    std::string until;                        // last day to pay with it, YYYY-MM-DD; empty when unknown
    model::Decimal amount_due_with_discount;  // the amount due less the discount
};

// What the payment box knows besides the invoice: today's date, and what the invoice's own pages
// say about its accounts.
struct PaymentContext {
    std::string today;  // YYYY-MM-DD; empty: today's local date (today_iso)
    // An IBAN of the XML (compact) that the page text contradicts, with what the pages show
    // instead (grouped; empty when they show no other).
    struct Contradiction {
        std::string iban;
        std::string page_iban;
    };
    std::vector<Contradiction> contradicted;
};

// Today's local date as YYYY-MM-DD.
std::string today_iso();

// The payment box. Texts are trimmed as written; an empty text means the invoice does not say.
struct Payment {
    std::string amount_due;           // BT-115 as written ("1190.00"); empty when absent
    model::Decimal amount_due_value;  // not a number when absent or not a decimal
    std::string currency;             // BT-115's currencyID, else the invoice currency BT-5
    std::string due_date;             // BT-9 as YYYY-MM-DD; empty when absent or not a valid date
    std::string due_date_text;        // BT-9 as written
    std::string payee;                // BT-59 payee name, else BT-27 seller name
    std::string account_name;         // BT-85 of the chosen means
    std::string iban;                 // BT-84 of the chosen means, blanks removed, upper case
    bool iban_valid = false;          // structure and ISO 7064 mod 97-10 check digits
    std::string bic;                  // BT-86 of the chosen means
    std::string remittance;           // BT-83
    std::string mandate_reference;    // BT-89 (SEPA direct debit mandate)
    std::string creditor_identifier;  // BT-90 (SEPA creditor id)
    std::string debited_account;      // BT-91
    std::string means_code;           // BT-81 of the chosen means ("58")
    std::string means_text;           // BT-82 of the chosen means
    std::string terms;                // BT-20 payment terms, as written
    // The exact text of the EPC QR code, or nullopt when no code is shown (see epc_payload).
    std::optional<std::string> epc_qr;

    // Every payment account, in the invoice's order; the code is for the first credit transfer.
    std::vector<Account> accounts;
    // A credit note (BT-3 381, 261, 262, 296, 308, 396, 420, 458, 532, or a UBL CreditNote).
    bool credit_note = false;
    // Nothing to pay: a credit note, or an amount due of zero or less. No code then.
    bool nothing_to_pay = false;
    // Every discount of the terms, soonest first; `discount` is the one that runs today, else the
    // last one (expired, or without a known end).
    std::vector<Discount> discounts;
    std::optional<Discount> discount;
    bool discount_running = false;  // today is no later than discount->until
    // While the discount runs: the code for the discounted amount (epc_qr stays the full one).
    std::optional<std::string> epc_qr_discounted;
    // German, why a credit transfer gets no code (wrong check digits, contradicted by the pages,
    // not in euro); empty when there is a code or no transfer to make.
    std::string no_code_reason;
};

// The payment box of an invoice, or nullopt when the invoice names no payment at all (no payment
// means, no direct debit, no remittance information, no due date, no payment terms). Of several
// payment means the first credit transfer (30, 58) to an IBAN (by its shape) is chosen, else the
// first one with an account, else the first. Its IBAN gets a code only when its check digits are right and
// the context does not list it as contradicted.
std::optional<Payment> payment_of(const model::Invoice& invoice, const PaymentContext& context = {});

// The credit note codes of BT-3.
bool is_credit_note_code(std::string_view code);

// The EPC069-12 version 002 payload (UTF-8, SCT, lines joined with "\n": BCD, 002, 1, SCT, BIC,
// name, IBAN, EUR amount with two decimals, purpose, reference, text), or nullopt unless the
// currency is EUR, the means is a credit transfer (30 or 58), the IBAN is valid and the amount due
// is positive and within the format's range. The name is cut to 70 characters, the text to 140;
// an ISO 11649 creditor reference ("RF…") goes into the reference line, any other remittance into
// the text line.
std::optional<std::string> epc_payload(const Payment& payment);

// True for an IBAN without blanks: two letters, two check digits, up to 30 letters or digits, the
// country's length where it is known, and mod 97 == 1. iban_is_shaped: all but the check digits.
bool iban_is_valid(std::string_view iban);
bool iban_is_shaped(std::string_view iban);

// "DE89370400440532013000" → "DE89 3704 0044 0532 0130 00" (for reading; copy the compact form).
std::string iban_grouped(std::string_view iban);

// A QR code's modules, row by row, without the quiet zone (draw 4 light modules around it).
struct QrMatrix {
    int size = 0;                       // modules per side
    std::vector<std::uint8_t> modules;  // size × size, 1 = dark

    bool dark(int row, int column) const {
        return modules[static_cast<std::size_t>(row) * static_cast<std::size_t>(size) +
                       static_cast<std::size_t>(column)] != 0;
    }
};

// The payload's bytes as one 8-bit QR code, error correction level M (as the EPC prescribes).
// Throws PaymentCodeError when the text does not fit a QR code.
QrMatrix qr_matrix(std::string_view payload);

}  // namespace kolvaro::payment
