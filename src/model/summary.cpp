#include "model/summary.hpp"

#include "reader/dates.hpp"
#include "reader/invoice_document.hpp"

namespace kolvaro::model {
namespace {

using reader::Element;

constexpr std::string_view SEPARATOR = " · ";

std::string join(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts) {
        if (!out.empty()) out += SEPARATOR;
        out += p;
    }
    return out;
}

// The first non-empty of the values, with the element it came from.
struct Picked {
    std::string text;
    Element element;
};

Picked first_of(std::initializer_list<const Text*> values) {
    for (const Text* v : values)
        if (!v->blank()) return {v->text, v->element};
    return {};
}

void set(std::string& field, Element& source, Picked picked) {
    field = std::move(picked.text);
    source = field.empty() ? Element() : picked.element;
}

// Delivery-note numbers and, for CII's last delivery-date step, their dates; each without repeats.
std::string note_numbers(const Invoice& invoice, Element& source) {
    std::vector<std::string> numbers;
    numbers.reserve(invoice.delivery_notes.size());
    for (const DeliveryNote& note : invoice.delivery_notes) {
        numbers.push_back(note.number.text);
        if (!source && !note.number.blank()) source = note.element;
    }
    return join(reader::unique_texts(numbers));
}

std::string note_dates(const Invoice& invoice, Element& source) {
    std::vector<std::string> dates;
    dates.reserve(invoice.delivery_notes.size());
    for (const DeliveryNote& note : invoice.delivery_notes) {
        dates.push_back(reader::format_date(note.date.text));
        if (!source && !dates.back().empty()) source = note.element;
    }
    return join(reader::unique_texts(dates));
}

std::string range(const Period& period) {
    return reader::format_date_range(period.start.text, period.end.text);
}

// Only the first payment terms count for the due date, even when a later one has it: the due
// date's container (DueDateDateTime) must stand in the first SpecifiedTradePaymentTerms.
bool in_first_payment_terms(const Date& due) {
    Element container = due.element;
    if (container.local() == "DateTimeString" || container.local() == "DateString") container = container.parent();
    const Element terms = container.parent();
    return terms && reader::child(terms.parent(), "SpecifiedTradePaymentTerms") == terms;
}

void fill_cii(InvoiceSummary& s, const Invoice& inv) {
    SummaryElements& from = s.elements;
    set(s.invoice_number, from.invoice_number, first_of({&inv.number}));
    s.issue_date = reader::format_date(inv.issue_date.text);
    if (!s.issue_date.empty()) from.issue_date = inv.issue_date.element;

    s.delivery_note = note_numbers(inv, from.delivery_note);
    s.delivery_date = range(inv.invoicing_period);
    from.delivery_date = inv.invoicing_period.element;
    if (s.delivery_date.empty()) {
        s.delivery_date = reader::format_date(inv.delivery.actual_delivery_date.text);
        from.delivery_date = inv.delivery.actual_delivery_date.element;
    }
    if (s.delivery_date.empty()) {
        from.delivery_date = {};
        s.delivery_date = note_dates(inv, from.delivery_date);
    }

    if (in_first_payment_terms(inv.payment_due_date)) {
        s.due_date = reader::format_date(inv.payment_due_date.text);
        if (!s.due_date.empty()) from.due_date = inv.payment_due_date.element;
    }
    set(s.seller, from.seller, first_of({&inv.seller.name, &inv.seller.trading_name}));
    set(s.buyer, from.buyer, first_of({&inv.buyer.name, &inv.buyer.trading_name}));

    // The ship-to party's name, else the trading name of its legal organisation.
    const Address& a = inv.delivery.address;
    Picked name = first_of({&inv.delivery.party_name});
    const Element ship_to = reader::child(inv.delivery.element, "ShipToTradeParty");
    if (name.text.empty()) {
        const Element trading = reader::first_descendant(
            reader::first_descendant(ship_to, "SpecifiedLegalOrganization"), "TradingBusinessName");
        name = {reader::element_text(trading), trading};
    }
    s.delivery_address = format_postal_address(name.text, {a.line1.text, a.line2.text, a.line3.text}, a.post_code.text,
                                               a.city.text, a.country_code.text);
    if (!s.delivery_address.empty()) from.delivery_address = ship_to;

    s.currency = inv.currency_code.text;
    set(s.grand_total, from.grand_total, first_of({&inv.totals.total_with_vat}));
}

// The party's legal name, its trading name, else the first Name anywhere below the party (a
// contact person's, for instance).
Picked ubl_party_name(const Text& legal_name, const Text& trading_name, Element party) {
    Picked name = first_of({&legal_name, &trading_name});
    if (name.text.empty()) {
        const Element any = reader::first_descendant(party, "Name");
        name = {reader::element_text(any), any};
    }
    return name;
}

// The delivery party's postal address, else the delivery location's, else the delivery's own
// DeliveryAddress; named by the party's trading name, its legal name or the location's ID.
std::string ubl_delivery_address(const Invoice& inv) {
    const Element delivery = inv.delivery.element;
    const Element party = reader::first_descendant(delivery, "DeliveryParty");
    const Element location = reader::first_descendant(delivery, "DeliveryLocation");
    Element address = reader::first_descendant(party, "PostalAddress");
    if (!address) address = reader::first_descendant(location, "Address");
    if (!address) address = reader::first_descendant(delivery, "DeliveryAddress");

    std::string name = inv.delivery.party_name.text;
    if (name.empty())
        name = reader::descendant_text(reader::first_descendant(party, "PartyLegalEntity"), "RegistrationName");
    if (name.empty()) name = inv.delivery.location_identifier.text;

    const Element country = reader::first_descendant(address, "Country");
    std::vector<std::string> lines{reader::child_text(address, "StreetName"),
                                   reader::child_text(address, "AdditionalStreetName")};
    for (const Element line : reader::children(address, "AddressLine")) lines.push_back(reader::element_text(line));
    return format_postal_address(name, lines, reader::child_text(address, "PostalZone"),
                                 reader::child_text(address, "CityName"),
                                 reader::first_nonempty({reader::child_text(country, "IdentificationCode"),
                                                         reader::child_text(country, "Name")}));
}

void fill_ubl(InvoiceSummary& s, const Invoice& inv) {
    SummaryElements& from = s.elements;
    const Element root = inv.root;
    set(s.invoice_number, from.invoice_number, first_of({&inv.number}));
    s.issue_date = reader::format_date(inv.issue_date.text);
    if (!s.issue_date.empty()) from.issue_date = inv.issue_date.element;
    s.delivery_note = note_numbers(inv, from.delivery_note);

    // The actual delivery date, else the requested (or, without one, the delivery) period of the
    // delivery, else the invoicing period.
    const Element delivery = inv.delivery.element;
    Element period = reader::child(delivery, "RequestedDeliveryPeriod");
    if (!period) period = reader::child(delivery, "DeliveryPeriod");
    s.delivery_date = reader::format_date(inv.delivery.actual_delivery_date.text);
    from.delivery_date = inv.delivery.actual_delivery_date.element;
    if (s.delivery_date.empty()) {
        s.delivery_date =
            reader::format_date_range(reader::child_text(period, "StartDate"), reader::child_text(period, "EndDate"));
        from.delivery_date = period;
    }
    if (s.delivery_date.empty()) {
        s.delivery_date = range(inv.invoicing_period);
        from.delivery_date = inv.invoicing_period.element;
    }
    if (s.delivery_date.empty()) from.delivery_date = {};

    // The root's own due date only: a credit note's, which stands in its payment means, is left
    // to the payment box. PaymentDueDate at the root is an older spelling some senders use.
    const Element due =
        inv.syntax == Syntax::UblInvoice ? inv.payment_due_date.element : reader::child(root, "DueDate");
    const Element older = reader::child(root, "PaymentDueDate");
    const std::string due_text = reader::element_text(due);
    const Element due_source = reader::trim(due_text).empty() ? older : due;
    s.due_date = reader::format_date(reader::first_nonempty({due_text, reader::element_text(older)}));
    if (!s.due_date.empty()) from.due_date = due_source;

    set(s.seller, from.seller, ubl_party_name(inv.seller.name, inv.seller.trading_name, inv.seller.element));
    set(s.buyer, from.buyer, ubl_party_name(inv.buyer.name, inv.buyer.trading_name, inv.buyer.element));
    s.delivery_address = ubl_delivery_address(inv);
    if (!s.delivery_address.empty()) from.delivery_address = delivery;
    s.currency = inv.currency_code.text;
    set(s.grand_total, from.grand_total, first_of({&inv.totals.total_with_vat}));
}

LineItem line_item(const InvoiceLine& line, std::size_t running_number, bool cii) {
    LineItem item;
    item.element = line.element;
    item.position = line.id.blank() ? std::to_string(running_number) : line.id.text;
    const Item& it = line.item;
    item.item_id = cii ? first_of({&it.sellers_identifier, &it.buyers_identifier, &it.standard_identifier}).text
                       : it.sellers_identifier.text;
    item.description = it.description.text;
    item.name = first_of({&it.name, &it.description}).text;
    item.quantity = line.quantity.text;
    const Element quantity = line.quantity.element;
    if (cii) {
        item.unit = reader::attribute_by_local_name(quantity, "unitCode");  // untrimmed, as written
    } else {
        item.unit = line.quantity.unit.text;
        if (item.unit.empty()) item.unit = reader::trim(reader::attribute_by_local_name(quantity, "unitCodeListID"));
    }
    item.unit_price = line.price.net_price.text;
    // CII: the net price's basis only; the model falls back to the gross price's.
    const Quantity& basis = line.price.base_quantity;
    if (!cii || basis.element.parent().local() == "NetPriceProductTradePrice") item.price_basis = basis.text;
    item.tax_rate = line.vat.rate.text;
    item.line_total = line.net_amount.text;
    item.delivery_note = line.delivery_note.text;
    item.order_line = line.order_line_reference.text;
    return item;
}

}  // namespace

InvoiceSummary extract_summary(const Invoice& invoice) {
    InvoiceSummary s;
    s.format_name = reader::detect_format(invoice.root);
    if (invoice.syntax == Syntax::Cii)
        fill_cii(s, invoice);
    else if (invoice.syntax == Syntax::UblInvoice || invoice.syntax == Syntax::UblCreditNote)
        fill_ubl(s, invoice);
    return s;
}

void for_each_line_item(reader::Element root, const std::function<void(const LineItem&)>& visit) {
    const bool cii = root && root.local() == "CrossIndustryInvoice";
    std::size_t running_number = 0;
    for_each_line(root, [&](const InvoiceLine& line) { visit(line_item(line, ++running_number, cii)); });
}

std::vector<LineItem> extract_line_items(reader::Element root) {
    std::vector<LineItem> items;
    for_each_line_item(root, [&](const LineItem& item) { items.push_back(item); });
    return items;
}

std::string format_postal_address(std::string_view name, const std::vector<std::string>& lines,
                                  std::string_view postcode, std::string_view city, std::string_view country) {
    std::string place(reader::trim(postcode));
    if (const auto c = reader::trim(city); !c.empty()) {
        if (!place.empty()) place += ' ';
        place += c;
    }
    std::vector<std::string> parts;
    parts.reserve(lines.size() + 3);
    parts.emplace_back(name);
    parts.insert(parts.end(), lines.begin(), lines.end());
    parts.push_back(std::move(place));
    parts.emplace_back(country);
    return join(reader::unique_texts(parts));
}

}  // namespace kolvaro::model
