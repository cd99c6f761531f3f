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
};

// The payment box of an invoice, or nullopt when the invoice names no payment at all (no payment
// means, no direct debit, no remittance information, no due date, no payment terms). Of several payment means the
// first credit transfer (30, 58) with a valid IBAN is chosen, else the first one with an account,
// else the first.
std::optional<Payment> payment_of(const model::Invoice& invoice);

// The EPC069-12 version 002 payload (UTF-8, SCT, lines joined with "\n": BCD, 002, 1, SCT, BIC,
// name, IBAN, EUR amount with two decimals, purpose, reference, text), or nullopt unless the
// currency is EUR, the means is a credit transfer (30 or 58), the IBAN is valid and the amount due
// is positive and within the format's range. The name is cut to 70 characters, the text to 140;
// an ISO 11649 creditor reference ("RF…") goes into the reference line, any other remittance into
// the text line.
std::optional<std::string> epc_payload(const Payment& payment);

// True for an IBAN without blanks: two letters, two check digits, up to 30 letters or digits, the
// country's length where it is known, and mod 97 == 1.
bool iban_is_valid(std::string_view iban);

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
