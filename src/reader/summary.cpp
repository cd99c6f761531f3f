#include "reader/summary.hpp"

#include "reader/dates.hpp"
#include "reader/invoice_document.hpp"

namespace kolvaro::reader {
namespace {

constexpr std::string_view SEPARATOR = " · ";

std::string join(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts) {
        if (!out.empty()) out += SEPARATOR;
        out += p;
    }
    return out;
}

// Text of the first DateTimeString in the child `wrapper` of `parent`.
std::string date_string(Element parent, std::string_view wrapper) {
    return element_text(first_descendant(child(parent, wrapper), "DateTimeString"));
}

void fill_cii(InvoiceSummary& s, Element root) {
    // Anchors taken in the root are the first of their name anywhere, a line item's included.
    const Element doc = first_descendant(root, "ExchangedDocument");
    const Element settlement = first_descendant(root, "ApplicableHeaderTradeSettlement");
    const Element totals = first_descendant(settlement, "SpecifiedTradeSettlementHeaderMonetarySummation");

    s.invoice_number = child_text(doc, "ID");
    s.issue_date = format_date(date_string(doc, "IssueDateTime"));

    // One pass over the document serves both the delivery-note numbers and their dates.
    const auto notes = descendants(root, "DeliveryNoteReferencedDocument");
    std::vector<std::string> numbers;
    numbers.reserve(notes.size());
    for (const Element note : notes) numbers.push_back(child_text(note, "IssuerAssignedID"));
    s.delivery_note = join(unique_texts(numbers));

    const Element period = first_descendant(settlement, "BillingSpecifiedPeriod");
    s.delivery_date = format_date_range(date_string(period, "StartDateTime"), date_string(period, "EndDateTime"));
    if (s.delivery_date.empty()) {
        const Element event = first_descendant(root, "ActualDeliverySupplyChainEvent");
        s.delivery_date = format_date(date_string(event, "OccurrenceDateTime"));
    }
    if (s.delivery_date.empty()) {
        std::vector<std::string> dates;
        dates.reserve(notes.size());
        for (const Element note : notes) dates.push_back(format_date(descendant_text(note, "DateTimeString")));
        s.delivery_date = join(unique_texts(dates));
    }

    // Only the first payment terms count, even when a later one has the due date.
    s.due_date =
        format_date(date_string(first_descendant(settlement, "SpecifiedTradePaymentTerms"), "DueDateDateTime"));
    s.seller = party_name_cii(first_descendant(root, "SellerTradeParty"));
    s.buyer = party_name_cii(first_descendant(root, "BuyerTradeParty"));
    s.delivery_address = delivery_address_cii(root);
    s.currency = child_text(settlement, "InvoiceCurrencyCode");
    s.grand_total = child_text(totals, "GrandTotalAmount");
}

void fill_ubl(InvoiceSummary& s, Element root) {
    const Element delivery = child(root, "Delivery");
    const Element totals = child(root, "LegalMonetaryTotal");

    s.invoice_number = child_text(root, "ID");
    s.issue_date = format_date(child_text(root, "IssueDate"));

    std::vector<std::string> numbers;
    for (const Element ref : children(root, "DespatchDocumentReference")) numbers.push_back(child_text(ref, "ID"));
    s.delivery_note = join(unique_texts(numbers));

    Element period = child(delivery, "RequestedDeliveryPeriod");
    if (!period) period = child(delivery, "DeliveryPeriod");
    s.delivery_date =
        first_nonempty({format_date(child_text(delivery, "ActualDeliveryDate")),
                        format_date_range(child_text(period, "StartDate"), child_text(period, "EndDate"))});
    if (s.delivery_date.empty()) {
        const Element invoice_period = child(root, "InvoicePeriod");
        s.delivery_date =
            format_date_range(child_text(invoice_period, "StartDate"), child_text(invoice_period, "EndDate"));
    }

    s.due_date = format_date(first_nonempty({child_text(root, "DueDate"), child_text(root, "PaymentDueDate")}));
    s.seller = party_name_ubl(child(root, "AccountingSupplierParty"));
    s.buyer = party_name_ubl(child(root, "AccountingCustomerParty"));
    s.delivery_address = delivery_address_ubl(root);
    s.currency = child_text(root, "DocumentCurrencyCode");
    s.grand_total = child_text(totals, "TaxInclusiveAmount");
}

}  // namespace

InvoiceSummary extract_summary(Element root) {
    InvoiceSummary s;
    s.format_name = detect_format(root);
    const auto name = root.local();
    if (name == "CrossIndustryInvoice")
        fill_cii(s, root);
    else if (name == "Invoice" || name == "CreditNote")
        fill_ubl(s, root);
    return s;
}

std::string party_name_cii(Element party) {
    return first_nonempty(
        {child_text(party, "Name"),
         descendant_text(first_descendant(party, "SpecifiedLegalOrganization"), "TradingBusinessName")});
}

std::string party_name_ubl(Element container) {
    const Element party = first_descendant(container, "Party");
    const Element legal = first_descendant(party, "PartyLegalEntity");
    const Element trading = first_descendant(party, "PartyName");
    return first_nonempty(
        {child_text(legal, "RegistrationName"), child_text(trading, "Name"), descendant_text(party, "Name")});
}

std::string format_postal_address(std::string_view name, const std::vector<std::string>& lines,
                                  std::string_view postcode, std::string_view city, std::string_view country) {
    std::string place(trim(postcode));
    if (const auto c = trim(city); !c.empty()) {
        if (!place.empty()) place += ' ';
        place += c;
    }
    std::vector<std::string> parts;
    parts.reserve(lines.size() + 3);
    parts.emplace_back(name);
    parts.insert(parts.end(), lines.begin(), lines.end());
    parts.push_back(std::move(place));
    parts.emplace_back(country);
    return join(unique_texts(parts));
}

std::string delivery_address_cii(Element root) {
    const Element ship_to = first_descendant(root, "ShipToTradeParty");
    const Element address = first_descendant(ship_to, "PostalTradeAddress");
    return format_postal_address(
        party_name_cii(ship_to),
        {child_text(address, "LineOne"), child_text(address, "LineTwo"), child_text(address, "LineThree")},
        child_text(address, "PostcodeCode"), child_text(address, "CityName"), child_text(address, "CountryID"));
}

std::string delivery_address_ubl(Element root) {
    const Element delivery = child(root, "Delivery");
    const Element party = first_descendant(delivery, "DeliveryParty");
    const Element location = first_descendant(delivery, "DeliveryLocation");

    Element address = first_descendant(party, "PostalAddress");
    if (!address) address = first_descendant(location, "Address");
    if (!address) address = first_descendant(delivery, "DeliveryAddress");

    // Unlike party_name_ubl, the trading name comes first here.
    const auto name = first_nonempty({descendant_text(first_descendant(party, "PartyName"), "Name"),
                                      descendant_text(first_descendant(party, "PartyLegalEntity"), "RegistrationName"),
                                      child_text(location, "ID")});
    const Element country = first_descendant(address, "Country");

    std::vector<std::string> lines{child_text(address, "StreetName"), child_text(address, "AdditionalStreetName")};
    for (const Element line : children(address, "AddressLine")) lines.push_back(element_text(line));
    return format_postal_address(
        name, lines, child_text(address, "PostalZone"), child_text(address, "CityName"),
        first_nonempty({child_text(country, "IdentificationCode"), child_text(country, "Name")}));
}

}  // namespace kolvaro::reader
