#pragma once
// Whether the pages of a PDF invoice and its embedded XML tell the same story: the text a person
// reads on the pages (Poppler's text extraction) against the business terms a program books
// (invoice number, dates, amounts, seller, accounts). Toolkit-free; Poppler's headers stay in
// page_text.cpp.
//
// A term is confirmed when the pages show the XML's value in any of the usual notations; a
// difference when the pages show another value of the same kind where that term is labelled
// ("IBAN" followed by another valid IBAN), or, for the IBAN and the invoice number, when the XML's
// value appears nowhere on the pages; not checked when the pages show neither. Nothing here
// throws for the content of a PDF: a PDF whose pages cannot be read is "not checked".

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "checks/checks.hpp"
#include "model/invoice.hpp"
#include "payment/payment.hpp"
#include "reader/invoice_document.hpp"

namespace kolvaro::pdf_consistency {

// The rule family of every finding made here.
inline constexpr const char* FAMILY = "PDF-XML";

// The text of a PDF's pages, one UTF-8 string per page, lines in their physical order (columns
// side by side as on paper). Only the first MAX_TEXT_PAGES pages are read.
inline constexpr int MAX_TEXT_PAGES = 30;
struct PageText {
    std::vector<std::string> pages;
    bool read = false;   // false when the PDF could not be opened for its text
    std::string reason;  // German, why it could not be read; empty when read
};

// Reads the page text of the PDF at `path`. Never throws for the file's content (a damaged or
// encrypted file gives read = false); safe on any thread, one document per call.
PageText read_page_text(const std::filesystem::path& path);

enum class Outcome { confirmed, difference, not_checked };

// One business term compared. A term with several values (BT-84: every payment account) has one
// entry per value.
struct TermCheck {
    std::string term;  // "BT-1", "BT-84", …
    Outcome outcome = Outcome::not_checked;
    std::string xml;  // the XML's value as the pages would show it ("DE89 3704 …", "1.234,50 EUR")
    std::string pdf;  // the other value the pages show; empty when they show none
    checks::Severity severity = checks::Severity::warning;  // of a difference
    std::string message;                                    // German, for a difference
    reader::Element element;  // the XML element of the term: valid while the invoice's tree lives
};

struct Consistency {
    bool applies = false;  // a PDF with invoice XML: there are pages to compare with
    bool checked = false;
    std::string reason;  // German, why nothing was compared; empty when checked
    std::vector<TermCheck> terms;
    // What the PDF says of itself as a Factur-X invoice and does not fit its XML: warnings.
    std::vector<checks::Finding> facturx;

    // Term ids in the order above, each once: confirmed only when every value of it is.
    std::vector<std::string> confirmed() const;
    std::vector<std::string> not_checked() const;
    std::vector<const TermCheck*> differences() const;
    // The IBANs (blanks removed, upper case) of the XML that the pages contradict.
    std::vector<std::string> contradicted_ibans() const;
};

// Compares `pages` with the terms of `invoice`. Pages without any letter or digit (a scan) give
// checked = false.
Consistency compare(const model::Invoice& invoice, const PageText& pages);

// The whole check of an opened document: read the invoice PDF's pages and compare. A document
// without invoice XML, or a file that is no PDF, gives checked = false with a reason.
Consistency check_document(const reader::InvoiceDocument& document, const model::Invoice& invoice);

// The same for a document alone: its model is built here, without its lines.
Consistency check_document(const reader::InvoiceDocument& document);

// Every difference as a finding of the family "PDF-XML" (errors first, in the order of the
// terms), then the Factur-X facts that do not fit.
std::vector<checks::Finding> findings_of(const Consistency& consistency);

// One German line for the check list: "Rechnungsseiten und XML: 7 Angaben bestätigt, 1 abweichend,
// 1 nicht auf den Seiten gefunden", or why they were not compared; empty for a file that is no PDF
// with invoice XML.
std::string summary_text(const Consistency& consistency);

// What the payment box must know of the pages: the accounts they contradict.
payment::PaymentContext payment_context_of(const Consistency& consistency);

}  // namespace kolvaro::pdf_consistency
