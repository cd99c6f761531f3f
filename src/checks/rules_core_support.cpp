/*
 * Gives the core rules their view of the invoice tree, along with the comparisons, German texts
 * and findings they share. at(), all() and find_all() admit an element only if in_its_namespace()
 * accepts it, so for the helpers built on them an element in a foreign namespace is as good as
 * absent. Run fixes syntax and document currency once in its constructor, and its text methods
 * fall back on that currency. Run::not_a_number() and check_decimals() file findings themselves;
 * the period, VAT and indicator helpers only answer and leave the report to the caller.
 */
#include "checks/rules_core_support.hpp"

#include "checks/amount_text.hpp"

namespace kolvaro::checks::core {

namespace {

// Exactly the four white-space characters of XML. std::isspace would also take form feed and
// vertical tab and would depend on the locale.
bool xml_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Returns a view into the caller's text, so the result must not outlive that text.
std::string_view xml_trim(std::string_view text) {
    while (!text.empty() && xml_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && xml_space(text.back())) text.remove_suffix(1);
    return text;
}

// in_its_namespace() tells the syntax from the root's namespace by exact comparison. Invoice and
// credit note differ there but share the two component namespaces below.
constexpr std::string_view ubl_invoice_ns = "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2";
constexpr std::string_view ubl_credit_note_ns = "urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2";
constexpr std::string_view cac_ns = "urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2";
constexpr std::string_view cbc_ns = "urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2";
constexpr std::string_view rsm_ns = "urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100";
constexpr std::string_view ram_ns =
    "urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100";
constexpr std::string_view udt_ns = "urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100";

// The UBL aggregates the core rules name; every other UBL name they use is a basic component.
bool ubl_aggregate(std::string_view local) {
    // An aggregate that a rule starts to use has to be added here. Otherwise its name counts as a
    // basic component, is expected in the other namespace, and at(), all() and find_all() no
    // longer find it in a correct UBL document.
    static constexpr std::string_view aggregates[] = {"AccountingCustomerParty",
                                                      "AccountingSupplierParty",
                                                      "AdditionalDocumentReference",
                                                      "AdditionalItemProperty",
                                                      "Address",
                                                      "AllowanceCharge",
                                                      "BillingReference",
                                                      "CardAccount",
                                                      "ClassifiedTaxCategory",
                                                      "CommodityClassification",
                                                      "Country",
                                                      "CreditNoteLine",
                                                      "Delivery",
                                                      "DeliveryLocation",
                                                      "InvoiceDocumentReference",
                                                      "InvoiceLine",
                                                      "InvoicePeriod",
                                                      "Item",
                                                      "LegalMonetaryTotal",
                                                      "Party",
                                                      "PartyIdentification",
                                                      "PartyLegalEntity",
                                                      "PartyName",
                                                      "PartyTaxScheme",
                                                      "PayeeFinancialAccount",
                                                      "PayeeParty",
                                                      "PaymentMeans",
                                                      "PostalAddress",
                                                      "Price",
                                                      "StandardItemIdentification",
                                                      "TaxCategory",
                                                      "TaxRepresentativeParty",
                                                      "TaxScheme",
                                                      "TaxSubtotal",
                                                      "TaxTotal"};
    for (std::string_view a : aggregates)
        if (a == local) return true;
    return false;
}

// Whether an element sits in the namespace its syntax gives its name: the official rules
// address elements by qualified name, so a cac element written without its prefix is not one.
bool in_its_namespace(Element element) {
    const Element root = element.tree()->root();
    // The root is accepted as it is, because its own namespace decides what is expected of the
    // elements below it.
    if (element == root) return true;
    const std::string_view root_ns = reader::namespace_uri(root.tag());
    const std::string_view ns = reader::namespace_uri(element.tag());
    const std::string_view local = element.local();
    if (root_ns == ubl_invoice_ns || root_ns == ubl_credit_note_ns)
        return ns == (ubl_aggregate(local) ? cac_ns : cbc_ns);
    if (root_ns == rsm_ns) {
        // These three names belong to the namespace of the root; apart from the two data type
        // names below, all others are expected among the reusable aggregates.
        if (local == "ExchangedDocumentContext" || local == "ExchangedDocument" ||
            local == "SupplyChainTradeTransaction")
            return ns == rsm_ns;
        if (local == "DateTimeString" || local == "Indicator") return ns == udt_ns;
        return ns == ram_ns;
    }
    // Under an unknown root namespace there is nothing to compare with, so elements match by local
    // name alone.
    return true;
}

// YYYY-MM-DD at the start of a UBL date (a time zone may follow); empty when it is no date.
std::string_view ubl_day(Element date) {
    const std::string_view text = date.text();
    std::size_t start = 0;
    while (start < text.size() &&
           (text[start] == ' ' || text[start] == '\n' || text[start] == '\t' || text[start] == '\r'))
        ++start;
    // substr() shortens the result near the end of the text, and the length test then rejects it.
    // " 2024-03-05+01:00" gives "2024-03-05".
    const std::string_view day = text.substr(start, 10);
    if (day.size() != 10 || day[4] != '-' || day[7] != '-') return {};
    // Only the digit positions are tested, not the calendar: "2024-13-45" passes.
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
        if (day[i] < '0' || day[i] > '9') return {};
    return day;
}

// Both "20240305" and "2024-03-05" become "05.03.2024". Text of another shape is quoted as it
// stands, so a message still shows what the invoice says.
std::string german_day(std::string_view iso) {
    if (iso.size() == 8 && iso.find('-') == std::string_view::npos)  // CII 102: YYYYMMDD
        return std::string(iso.substr(6, 2)) + "." + std::string(iso.substr(4, 2)) + "." +
               std::string(iso.substr(0, 4));
    if (iso.size() >= 10 && iso[4] == '-' && iso[7] == '-')
        return std::string(iso.substr(8, 2)) + "." + std::string(iso.substr(5, 2)) + "." +
               std::string(iso.substr(0, 4));
    return Run::quoted(iso);
}

}  // namespace

// Every DateTimeString of a CII date container that is in format 102.
std::vector<Element> cii_102(Element container) {
    std::vector<Element> out;
    // The format must be exactly "102"; a missing attribute compares as nullopt and is left out.
    // The result can therefore be empty although the container exists, which period_reversed() has
    // to deal with.
    for (Element s : all(container, "DateTimeString"))
        if (attribute(s, "format") == std::optional<std::string_view>("102")) out.push_back(s);
    return out;
}

// Takes the first match at each step and does not go back: if the first Item has no Name but a
// second one has, the path Item, Name ends empty. An empty start element or a failed step yields
// an empty element.
Element at(Element element, std::initializer_list<std::string_view> path) {
    for (std::string_view local : path) {
        if (!element) break;
        Element next;
        for (Element c = element.first_child(); c; c = c.next_sibling())
            if (c.local() == local && in_its_namespace(c)) {
                next = c;
                break;
            }
        element = next;
    }
    return element;
}

// Direct children only, in document order; find_all() is the one that goes deeper.
std::vector<Element> all(Element element, std::string_view local) {
    std::vector<Element> out;
    for (Element c = element.first_child(); c; c = c.next_sibling())
        if (c.local() == local && in_its_namespace(c)) out.push_back(c);
    return out;
}

std::vector<Element> find_all(Element root, std::initializer_list<std::string_view> locals) {
    std::vector<Element> out;
    if (!root) return out;
    const reader::XmlTree& tree = *root.tree();
    const auto end = root.subtree_end();
    // The nodes of a subtree occupy one run of indices, so a plain loop visits them without
    // recursion. It starts at the root's own index, so the root itself can be among the results.
    for (auto i = root.index(); i < end; ++i) {
        const std::string_view local = tree.local_of(tree.node(i).name);
        for (std::string_view wanted : locals) {
            if (local == wanted) {
                if (in_its_namespace(tree.element(i))) out.push_back(tree.element(i));
                // Stops at the first name that fits, so a name listed twice does not add the
                // element twice.
                break;
            }
        }
    }
    return out;
}

// Tests presence only, an empty element counts; blank() is the test that looks at the text.
bool exists(Element element, std::string_view local) {
    return static_cast<bool>(at(element, {local}));
}

// Compares local names, so a prefix on the attribute is ignored. An attribute that is present but
// empty returns an engaged optional, and callers that need content must test the value as well.
std::optional<std::string_view> attribute(Element element, std::string_view local) {
    if (!element) return std::nullopt;
    for (std::size_t i = 0; i < element.attribute_count(); ++i) {
        const reader::XmlAttribute a = element.attribute(i);
        if (reader::local_name(a.name) == local) return a.value;
    }
    return std::nullopt;
}

std::string normalize_space(std::string_view text) {
    std::string out;
    bool pending_space = false;
    for (char c : xml_trim(text)) {
        if (xml_space(c)) {
            // A run of white space is only noted and written as one space before the next
            // character: "A \n B" becomes "A B". Trimming beforehand means no space can be pending
            // at the start or left over at the end.
            pending_space = true;
            continue;
        }
        if (pending_space) out.push_back(' ');
        pending_space = false;
        out.push_back(c);
    }
    return out;
}

bool blank(Element element) {
    return !element || xml_trim(element.text()).empty();
}

std::string upper_normalized(std::string_view text) {
    std::string out = normalize_space(text);
    // Changes ASCII letters only; the bytes of UTF-8 umlauts stay as they are.
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// One matching ID in any TaxScheme is enough, and " vat " matches like "VAT".
bool ubl_vat_scheme(Element holder) {
    for (Element scheme : all(holder, "TaxScheme"))
        for (Element id : all(scheme, "ID"))
            if (upper_normalized(id.text()) == "VAT") return true;
    return false;
}

bool cii_vat_type(Element holder, bool normalized) {
    for (Element type : all(holder, "TypeCode")) {
        // Without normalized only the case is levelled, so " VAT " with its spaces matches in the
        // normalized form alone.
        std::string upper = normalized ? upper_normalized(type.text()) : std::string(type.text());
        for (char& c : upper)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (upper == "VAT") return true;
    }
    return false;
}

// Counts what stands after the first point without interpreting it, so trailing zeros count:
// "1.500" gives 3. Text without a point, such as "1,500", gives 0, and so does a missing element.
std::size_t chars_after_point(Element element) {
    if (!element) return 0;
    const std::string_view text = element.text();
    const auto point = text.find('.');
    if (point == std::string_view::npos) return 0;
    std::size_t count = 0;
    for (std::size_t i = point + 1; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++count;  // code points
    return count;
}

Decimal number(Element element) {
    if (!element) return {};
    return Decimal::parse(element.text());
}

// Only the boolean reading trims the text and accepts "1" and "0"; otherwise " true " is
// unreadable. Case matters in both readings, so "True" is never accepted.
Indicator read_indicator(Element indicator, bool as_boolean) {
    if (!indicator) return Indicator::unreadable;
    const std::string_view text = as_boolean ? xml_trim(indicator.text()) : indicator.text();
    if (text == "true" || (as_boolean && text == "1")) return Indicator::charge;
    if (text == "false" || (as_boolean && text == "0")) return Indicator::allowance;
    return Indicator::unreadable;
}

// --- Run --------------------------------------------------------------------------------------

Run::Run(const CheckContext& context, FindingSink& sink)
    : sink_(sink), root_(context.root), ubl_(context.syntax == Syntax::ubl) {
    // cii_settlement() reads root_ and ubl_, so both must be set before this line; the initialiser
    // list sees to that.
    const Element code = ubl_ ? at(root_, {"DocumentCurrencyCode"}) : at(cii_settlement(), {"InvoiceCurrencyCode"});
    currency_ = std::string(xml_trim(code.text()));
}

Element Run::cii_transaction() const {
    // Empty for UBL, and at() passes that emptiness on, so cii_settlement() and cii_agreement()
    // are empty there too.
    return ubl_ ? Element() : at(root_, {"SupplyChainTradeTransaction"});
}
Element Run::cii_settlement() const {
    return at(cii_transaction(), {"ApplicableHeaderTradeSettlement"});
}
Element Run::cii_agreement() const {
    return at(cii_transaction(), {"ApplicableHeaderTradeAgreement"});
}

std::string Run::amount(Element element) const {
    if (!element) return "fehlt";
    // The amount's own currencyID wins; if it is missing or blank, the document currency steps in.
    const auto own = attribute(element, "currencyID");
    const std::string_view currency = own && !xml_trim(*own).empty() ? xml_trim(*own) : std::string_view(currency_);
    if (xml_trim(element.text()).empty()) return "leer";
    return format_amount(element.text(), currency);
}

// Formats a computed value; like lends only its currency and may be missing, in which case the
// document currency is used.
std::string Run::amount(const Decimal& value, Element like) const {
    const auto own = attribute(like, "currencyID");
    const std::string_view currency = own && !xml_trim(*own).empty() ? xml_trim(*own) : std::string_view(currency_);
    return format_amount(value.text(), currency);
}

std::string Run::decimal(Element element) const {
    if (!element) return "fehlt";
    if (xml_trim(element.text()).empty()) return "leer";
    return format_decimal(element.text());
}

std::string Run::quoted(std::string_view text) {
    return "\u201E" + std::string(xml_trim(text)) + "\u201C";
}

// Returns true exactly when it has filed a finding, so the caller can stop before calculating with
// the value. A missing element returns false, because absence is for other rules to report.
bool Run::not_a_number(std::string_view rule, Element element, std::string_view name, std::string_view term) {
    if (!element || number(element).is_number()) return false;
    const std::string_view text = xml_trim(element.text());
    std::string message = std::string(name) + " (" + std::string(term) + ") ";
    message += text.empty() ? "ist leer" : "ist keine Zahl: " + quoted(text);
    message += "; damit lässt sich die Rechnung an dieser Stelle nicht nachrechnen.";
    fatal(rule, std::move(message), {std::string(term)}, element);
    return true;
}

// Applies only to a VAT breakdown. The codes are compared exactly, without trimming or change of
// case, and one of the three is enough.
bool cii_breakdown_left_to_category_rules(Element tax) {
    if (!cii_vat_type(tax)) return false;
    for (Element code : all(tax, "CategoryCode"))
        if (code.text() == "O" || code.text() == "L" || code.text() == "M") return true;
    return false;
}

// Rely on the two texts only when the result is true: UBL also fills them for a period in the
// right order, while CII leaves them untouched then.
bool period_reversed(const Run& run, Element period, std::string& start_text, std::string& end_text) {
    if (run.ubl()) {
        const Element start = at(period, {"StartDate"});
        const Element end = at(period, {"EndDate"});
        // A period that is open at one end cannot be reversed.
        if (!start || !end) return false;
        const std::string_view from = ubl_day(start);
        const std::string_view to = ubl_day(end);
        if (from.empty() || to.empty()) return false;  // no date at all: the schema's concern
        start_text = german_day(from);
        end_text = german_day(to);
        // Year, month and day have fixed widths, so text order is date order: "2024-02-28" sorts
        // before "2024-03-01". Equal days are not reversed.
        return to < from;
    }
    const Element start = at(period, {"StartDateTime"});
    const Element end = at(period, {"EndDateTime"});
    if (!start || !end) return false;
    const auto from = cii_102(start);
    const auto to = cii_102(end);
    // Compared as text, as the rule does; a date not in format 102 cannot be ordered.
    for (Element a : to)
        for (Element b : from)
            if (a.text() >= b.text()) return false;
    // Also reached when one side has no date in format 102: no pair was compared, so the period
    // counts as reversed and the text names the gap in place of a date.
    start_text = from.empty() ? "ohne Datum im Format 102" : german_day(from.front().text());
    end_text = to.empty() ? "ohne Datum im Format 102" : german_day(to.front().text());
    return true;
}

bool period_empty(const Run& run, Element period) {
    if (run.ubl())
        return !exists(period, "StartDate") && !exists(period, "EndDate") && !exists(period, "DescriptionCode");
    return !exists(period, "StartDateTime") && !exists(period, "EndDateTime");
}

void check_decimals(Run& run, std::string_view rule, Element amount, std::string_view name, std::string_view term) {
    // A missing amount counts zero places and passes, so callers need not test for it. "12.34"
    // passes, while "12.345" counts 3 and is reported.
    const std::size_t decimals = chars_after_point(amount);
    if (decimals <= 2) return;
    run.fatal(rule,
              std::string(name) + " (" + std::string(term) + ") hat " + std::to_string(decimals) +
                  " Nachkommastellen (" + Run::quoted(amount.text()) + "); erlaubt sind höchstens zwei.",
              {std::string(term)}, amount);
}

}  // namespace kolvaro::checks::core
