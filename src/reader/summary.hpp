#pragma once
// The few facts of an invoice that the summary panel and the window title show.

#include <string>
#include <vector>

#include "reader/xml_tree.hpp"

namespace kolvaro::reader {

// Display texts, empty when the document lacks the piece. Dates are already in German form,
// several values joined with " · "; amounts and codes stay as written.
struct InvoiceSummary {
    std::string format_name = "Unbekanntes XML-Rechnungsformat";
    std::string invoice_number;
    std::string issue_date;
    std::string delivery_note;
    std::string delivery_date;
    std::string due_date;
    std::string seller;
    std::string buyer;
    std::string delivery_address;
    std::string currency;
    std::string grand_total;
};

// CII rules for a root named CrossIndustryInvoice, UBL rules for Invoice and CreditNote (in any
// namespace); any other root fills only format_name. Never throws for any tree.
InvoiceSummary extract_summary(Element root);

// The name of a CII trade party (SellerTradeParty and the like).
std::string party_name_cii(Element party);
// The name of the party inside a UBL container (AccountingSupplierParty and the like).
std::string party_name_ubl(Element container);

// Name, lines, "postcode city" and country, trimmed, blanks and repeats left out, joined with
// " · ".
std::string format_postal_address(std::string_view name, const std::vector<std::string>& lines,
                                  std::string_view postcode, std::string_view city, std::string_view country);

std::string delivery_address_cii(Element root);
std::string delivery_address_ubl(Element root);

}  // namespace kolvaro::reader
