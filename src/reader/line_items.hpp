#pragma once
// The invoice lines of a CII or UBL document, as display texts for the positions table.

#include <string>
#include <vector>

#include "reader/xml_tree.hpp"

namespace kolvaro::reader {

// One invoice line; fields in the table's column order, every one as written in the document
// (no number formatting), empty when absent.
struct LineItem {
    std::string position;  // the line's own number, else its running number from 1
    std::string item_id;
    std::string name;
    std::string description;
    std::string quantity;
    std::string unit;  // the unit code, unexplained
    std::string unit_price;
    std::string price_basis;
    std::string tax_rate;
    std::string line_total;
    std::string delivery_note;  // CII only
    std::string order_line;     // the buyer's order line it refers to (BT-132)
};

// By the root's local name: CrossIndustryInvoice, Invoice or CreditNote; any other root gives
// an empty list. Never throws for any tree.
std::vector<LineItem> extract_line_items(Element root);

// Every IncludedSupplyChainTradeLineItem in the document, nested ones after their parent.
std::vector<LineItem> extract_cii_line_items(Element root);

// The root's direct InvoiceLine children (CreditNoteLine with CreditedQuantity when
// `credit_note`).
std::vector<LineItem> extract_ubl_line_items(Element root, bool credit_note = false);

}  // namespace kolvaro::reader
