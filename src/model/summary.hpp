#pragma once
// The summary panel's and the positions table's display texts, made from the model: the few
// facts of the window title and the summary panel, and one row of texts per invoice line.
//
// Values come from the business terms the model read; a display rule that reaches beyond them
// (a party's last-resort name, every address line, a UBL delivery period) reads below the
// model's element of that group, never the document anew. Amounts, quantities and rates stay as
// written; dates are in German form; several values are joined with " · ".

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/invoice.hpp"

namespace kolvaro::model {

// The element each summary field came from, for revealing it; absent when the field is empty.
struct SummaryElements {
    reader::Element invoice_number;
    reader::Element issue_date;
    reader::Element delivery_note;
    reader::Element delivery_date;
    reader::Element due_date;
    reader::Element seller;
    reader::Element buyer;
    reader::Element delivery_address;
    reader::Element grand_total;
};

// Display texts, empty when the document lacks the piece.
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
    SummaryElements elements;
};

// CII rules for Syntax::Cii, UBL rules for Invoice and CreditNote; any other syntax fills only
// format_name (detect_format of the invoice's root). Never throws for any tree.
InvoiceSummary extract_summary(const Invoice& invoice);

// One invoice line; fields in the table's column order, every one as written in the document (no
// number formatting), empty when absent.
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
    reader::Element element{};  // the line element, for revealing it
};

// The line items of every line element of the invoice under `root` (see for_each_line), in order,
// one at a time; the item passed is valid only during the call. Other roots have none.
void for_each_line_item(reader::Element root, const std::function<void(const LineItem&)>& visit);
std::vector<LineItem> extract_line_items(reader::Element root);

// Name, lines, "postcode city" and country, trimmed, blanks and repeats left out, joined with
// " · ".
std::string format_postal_address(std::string_view name, const std::vector<std::string>& lines,
                                  std::string_view postcode, std::string_view city, std::string_view country);

}  // namespace kolvaro::model
