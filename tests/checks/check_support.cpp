/*
 * Turns an element of a parsed tree back into standalone XML text, and runs the invoice check on
 * XML text for the tests. Writing recurses from an element into its children; each call appends to
 * one shared string and hands its namespace down, so that a child declares only a change. Checking
 * parses first and then judges the root, and the tree stays with the result.
 */
#include "check_support.hpp"

#include "reader/xml_parse.hpp"

namespace kolvaro::checks::test {

namespace {

void escape(std::string& out, std::string_view text, bool attribute) {
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                // A quote is escaped only for the double-quoted attribute values written below; in
                // element text it falls through and is copied.
                if (attribute) {
                    out += "&quot;";
                    break;
                }
                [[fallthrough]];
            default:
                out += c;
        }
    }
}

void write(std::string& out, reader::Element e, std::string_view parent_ns) {
    const std::string_view ns = reader::namespace_uri(e.tag());
    out += '<';
    out += e.local();
    if (ns != parent_ns) {
        out += " xmlns=\"";
        escape(out, ns, true);
        out += '"';
    }
    for (std::size_t i = 0; i < e.attribute_count(); ++i) {
        const auto a = e.attribute(i);
        const std::string_view a_ns = reader::namespace_uri(a.name);
        out += ' ';
        if (!a_ns.empty()) {
            // A default namespace does not apply to attributes, so a namespaced one needs a
            // prefix; the index keeps the prefixes apart within the element.
            out += "xmlns:a" + std::to_string(i) + "=\"";
            escape(out, a_ns, true);
            out += "\" a" + std::to_string(i) + ":";
        }
        out += reader::local_name(a.name);
        out += "=\"";
        escape(out, a.value, true);
        out += '"';
    }
    out += '>';
    escape(out, e.text(), false);
    for (reader::Element c = e.first_child(); c; c = c.next_sibling()) {
        write(out, c, ns);
        // The tail is the text after the child's end tag and belongs to this element, so the tail
        // of the serialized root itself is left out.
        escape(out, c.tail(), false);
    }
    out += "</";
    out += e.local();
    out += '>';
}

}  // namespace

std::string serialize(reader::Element element) {
    std::string out;
    write(out, element, "");
    return out;
}

bool Checked::fired(std::string_view rule) const {
    for (const auto& f : result.findings) {
        if (f.rule == rule) return true;
    }
    return false;
}

bool Checked::fired(std::string_view rule, Severity severity) const {
    for (const auto& f : result.findings) {
        if (f.rule == rule && f.severity == severity) return true;
    }
    return false;
}

std::string Checked::listing() const {
    std::string text;
    for (const auto& f : result.findings) {
        text += f.rule + " (" + severity_text(f.severity) + "): " + f.message + "\n";
    }
    return text;
}

Checked check_xml(std::string_view xml) {
    Checked c;
    c.tree = reader::safe_parse_xml(xml);
    c.result = check_invoice(c.tree->root());
    return c;
}

}  // namespace kolvaro::checks::test
