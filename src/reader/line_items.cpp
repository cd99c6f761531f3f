#include "reader/line_items.hpp"

namespace kolvaro::reader {
namespace {

// Every lookup below stays inside one line's subtree, so a document with many lines is read
// in time proportional to its size.
LineItem cii_line(Element line, std::size_t running_number) {
    const Element line_doc = child(line, "AssociatedDocumentLineDocument");
    const Element product = child(line, "SpecifiedTradeProduct");
    const Element agreement = child(line, "SpecifiedLineTradeAgreement");
    const Element delivery = child(line, "SpecifiedLineTradeDelivery");
    const Element settlement = child(line, "SpecifiedLineTradeSettlement");
    // Only the net price counts; a gross price beside it is not read.
    const Element net_price = first_descendant(agreement, "NetPriceProductTradePrice");
    const Element quantity = child(delivery, "BilledQuantity");
    const Element tax = first_descendant(settlement, "ApplicableTradeTax");
    const Element totals = first_descendant(settlement, "SpecifiedTradeSettlementLineMonetarySummation");
    const Element note = first_descendant(delivery, "DeliveryNoteReferencedDocument");

    LineItem item;
    item.position = child_text(line_doc, "LineID");
    if (item.position.empty()) item.position = std::to_string(running_number);
    item.item_id = first_nonempty({child_text(product, "SellerAssignedID"), child_text(product, "BuyerAssignedID"),
                                   child_text(product, "GlobalID")});
    item.description = child_text(product, "Description");
    item.name = first_nonempty({child_text(product, "Name"), item.description});
    item.quantity = element_text(quantity);
    item.unit = attribute_by_local_name(quantity, "unitCode");  // untrimmed, as written
    item.unit_price = child_text(net_price, "ChargeAmount");
    item.price_basis = child_text(net_price, "BasisQuantity");
    item.tax_rate = child_text(tax, "RateApplicablePercent");
    item.line_total = child_text(totals, "LineTotalAmount");
    item.delivery_note = child_text(note, "IssuerAssignedID");
    item.order_line = child_text(child(agreement, "BuyerOrderReferencedDocument"), "LineID");
    return item;
}

LineItem ubl_line(Element line, std::size_t running_number, std::string_view quantity_name) {
    const Element item_element = child(line, "Item");
    const Element price = child(line, "Price");
    const Element quantity = child(line, quantity_name);
    const Element seller_id = first_descendant(item_element, "SellersItemIdentification");
    const Element tax = first_descendant(item_element, "ClassifiedTaxCategory");

    LineItem item;
    item.position = child_text(line, "ID");
    if (item.position.empty()) item.position = std::to_string(running_number);
    item.item_id = child_text(seller_id, "ID");
    item.description = child_text(item_element, "Description");
    item.name = first_nonempty({child_text(item_element, "Name"), item.description});
    item.quantity = element_text(quantity);
    item.unit = first_nonempty(
        {attribute_by_local_name(quantity, "unitCode"), attribute_by_local_name(quantity, "unitCodeListID")});
    item.unit_price = child_text(price, "PriceAmount");
    item.price_basis = child_text(price, "BaseQuantity");
    item.tax_rate = child_text(tax, "Percent");
    item.line_total = child_text(line, "LineExtensionAmount");
    item.order_line = child_text(child(line, "OrderLineReference"), "LineID");
    return item;
}

}  // namespace

std::vector<LineItem> extract_line_items(Element root) {
    const auto name = root.local();
    if (name == "CrossIndustryInvoice") return extract_cii_line_items(root);
    if (name == "Invoice") return extract_ubl_line_items(root, false);
    if (name == "CreditNote") return extract_ubl_line_items(root, true);
    return {};
}

std::vector<LineItem> extract_cii_line_items(Element root) {
    const auto lines = descendants(root, "IncludedSupplyChainTradeLineItem");
    std::vector<LineItem> items;
    items.reserve(lines.size());
    for (const Element line : lines) items.push_back(cii_line(line, items.size() + 1));
    return items;
}

std::vector<LineItem> extract_ubl_line_items(Element root, bool credit_note) {
    const auto line_name = credit_note ? "CreditNoteLine" : "InvoiceLine";
    const auto quantity_name = credit_note ? "CreditedQuantity" : "InvoicedQuantity";
    std::vector<LineItem> items;
    for (const Element line : children(root, line_name))
        items.push_back(ubl_line(line, items.size() + 1, quantity_name));
    return items;
}

}  // namespace kolvaro::reader
