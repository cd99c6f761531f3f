#pragma once
// One row of the inbox: what a clerk wants to see of an invoice before opening it, read from its
// business terms, its payment and its check.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "inbox/scanner.hpp"
#include "model/decimal.hpp"
#include "reader/invoice_document.hpp"
#include "reader/load_control.hpp"

namespace kolvaro::inbox {

// As the verdict chip shows it.
enum class VerdictTone { passed, warnings, failed, not_checked };

// Skonto from the payment terms: texts as written, the date as YYYY-MM-DD.
struct DiscountTerms {
    std::string percent;
    std::string amount;
    std::string until;
    std::string amount_due_with_discount;
    bool expired = false;  // its last day has passed
};

struct InboxEntry {
    Candidate source;
    std::string format;
    std::string seller;          // BT-27
    std::string invoice_number;  // BT-1
    std::string issue_date;      // BT-2 as YYYY-MM-DD; empty when absent or no date
    std::string currency;        // BT-5
    std::string gross;           // BT-112 as written
    model::Decimal gross_value;  // not a number when absent
    std::string due_date;        // BT-9 as YYYY-MM-DD
    std::optional<DiscountTerms> discount;
    std::string verdict;  // checks::verdict_text
    VerdictTone tone = VerdictTone::not_checked;
    bool conformant = false;
    std::optional<bool> e_invoice;  // absent when the check does not say
    std::string e_invoice_reason;
    // German, of a PDF: each finding of its pages against its XML (family "PDF-XML").
    std::vector<std::string> pdf_differences;
    std::string sha256;                       // of the file's bytes, lower-case hex
    std::optional<std::size_t> duplicate_of;  // the order of the first copy
};

// What became of a candidate.
struct Examined {
    std::optional<InboxEntry> entry;  // set for an invoice
    std::string problem;              // otherwise why not, German
    bool not_invoice = false;         // read, but no invoice (a PDF without invoice XML, other XML)
};

// Reads and checks the candidate. Never throws for its content; LoadCancelled passes, as do
// std::bad_alloc and errors of the system.
Examined examine(const Candidate& candidate, reader::LoadControl* control = nullptr);

// The row of a document already loaded (with invoice XML).
InboxEntry entry_of(const Candidate& candidate, const reader::InvoiceDocument& document);

// SHA-256 of a file, lower-case hex; empty when it cannot be read.
std::string file_sha256(const std::filesystem::path& file);

}  // namespace kolvaro::inbox
