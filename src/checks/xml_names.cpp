// Namespace-aware lookups over the reader's element tree.

#include "checks/xml_names.hpp"

namespace kolvaro::checks::xml {

namespace {

// Holds the one prefix table these lookups use. A rule's prefix is fixed here, whatever prefix the
// document itself declares for the same URI.
std::string_view namespace_of_prefix(std::string_view prefix) {
    struct Entry {
        std::string_view prefix, uri;
    };
    static constexpr Entry table[] = {
        {"cac", "urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2"},
        {"cbc", "urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2"},
        {"ext", "urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2"},
        {"ubl", "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2"},
        {"cn", "urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2"},
        {"rsm", "urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100"},
        {"ram", "urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100"},
        {"udt", "urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100"},
        {"qdt", "urn:un:unece:uncefact:data:standard:QualifiedDataType:100"},
    };
    for (const Entry& e : table)
        if (e.prefix == prefix) return e.uri;
    return {};
}

struct Name {
    std::string_view uri, local;
};

// Cuts at the first colon: "cbc:ID" becomes the URI of cbc plus "ID". The views point into qname
// and the static table, so a Name must not outlive the string it was split from.
Name split(std::string_view qname) {
    const std::size_t colon = qname.find(':');
    if (colon == std::string_view::npos) return {{}, qname};
    return {namespace_of_prefix(qname.substr(0, colon)), qname.substr(colon + 1)};
}

bool matches(Element element, const Name& name) {
    // Both parts must agree. An element with the right local name in another namespace is no
    // match.
    return element.local() == name.local && reader::namespace_uri(element.tag()) == name.uri;
}

}  // namespace

bool is(Element element, std::string_view qname) {
    return !element.absent() && matches(element, split(qname));
}

std::vector<Element> kids(Element element, std::string_view qname) {
    const Name name = split(qname);
    std::vector<Element> out;
    for (Element c = element.first_child(); !c.absent(); c = c.next_sibling())
        if (matches(c, name)) out.push_back(c);
    return out;
}

Element kid(Element element, std::string_view qname) {
    const Name name = split(qname);
    // Walks direct children only and stops at the first match, so later duplicates go unseen;
    // kids() is the call that returns them too.
    for (Element c = element.first_child(); !c.absent(); c = c.next_sibling())
        if (matches(c, name)) return c;
    return {};
}

std::vector<Element> all(Element element, std::string_view qname) {
    const Name name = split(qname);
    std::vector<Element> out;
    // descendants() is asked by local name alone, so its hits are filtered again by namespace.
    for (Element e : reader::descendants(element, name.local))
        if (matches(e, name)) out.push_back(e);
    return out;
}

std::string_view value(Element element, std::string_view qname) {
    return kid(element, qname).text();
}

Element ancestor(Element element, std::string_view qname) {
    const Name name = split(qname);
    // Starts at the parent, so the element itself is no candidate even when its own name fits.
    for (Element e = element.parent(); !e.absent(); e = e.parent())
        if (matches(e, name)) return e;
    return {};
}

namespace {
void append_text(Element element, std::string& out) {
    out += element.text();
    for (Element c = element.first_child(); !c.absent(); c = c.next_sibling()) {
        append_text(c, out);
        // The tail is the text after the child's end tag. It belongs to this element, so it is
        // added here, while the top element's own tail stays out of the result.
        out += c.tail();
    }
}
}  // namespace

std::string string_value(Element element) {
    std::string out;
    if (!element.absent()) append_text(element, out);
    return out;
}

std::string normalize_space(std::string_view text) {
    std::string out;
    bool pending_space = false;
    for (char ch : text) {
        if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r') {
            // A run of whitespace is only remembered here and written when another character
            // follows. That drops leading and trailing runs: "  a \n b " gives "a b".
            pending_space = !out.empty();
            continue;
        }
        if (pending_space) out += ' ';
        pending_space = false;
        out += ch;
    }
    return out;
}

std::optional<bool> parse_boolean(std::string_view text) {
    const std::string value = normalize_space(text);
    // The comparison is case-sensitive: " true " is accepted, "TRUE" falls through to nullopt.
    if (value == "true" || value == "1") return true;
    if (value == "false" || value == "0") return false;
    return std::nullopt;
}

std::string upper_ascii(std::string_view text) {
    std::string out(text);
    // Bytes outside a-z stay as they are, so multi-byte UTF-8 sequences pass through unchanged.
    for (char& ch : out)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return out;
}

}  // namespace kolvaro::checks::xml
