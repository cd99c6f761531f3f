#include "schema/error_text.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "schema/embedded_schemas.hpp"

namespace kolvaro::schema {

namespace {

constexpr std::size_t MAX_NAMES = 5;
constexpr std::size_t MAX_VALUES = 8;
constexpr std::size_t MAX_VALUE_CHARS = 60;
// libxml2 names at most this many expected elements in one message.
constexpr std::size_t LIBXML_EXPECTED_LIMIT = 10;

std::string quoted(std::string_view text) {
    return "„" + std::string(text) + "“";
}

// "{urn:…}Note" → "Note"
std::string_view local_of(std::string_view name) {
    const auto brace = name.rfind('}');
    return brace == std::string_view::npos ? name : name.substr(brace + 1);
}

// A value as the clerk wrote it, cut short when long (an embedded file may be megabytes).
std::string shown_value(std::string_view value) {
    if (value.size() <= MAX_VALUE_CHARS) return quoted(value);
    std::size_t cut = MAX_VALUE_CHARS;
    while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
    return quoted(std::string(value.substr(0, cut)) + "…");
}

// What libxml2's message says, taken apart: "Element '{ns}X', attribute 'a': rest".
struct Parsed {
    std::string element;
    std::string attribute;
    std::string rest;
};

Parsed parse(std::string_view message) {
    Parsed p;
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.remove_suffix(1);
    constexpr std::string_view ELEMENT = "Element '";
    if (message.starts_with(ELEMENT)) {
        const auto end = message.find('\'', ELEMENT.size());
        if (end != std::string_view::npos) {
            p.element = std::string(local_of(message.substr(ELEMENT.size(), end - ELEMENT.size())));
            message.remove_prefix(end + 1);
            constexpr std::string_view ATTRIBUTE = ", attribute '";
            if (message.starts_with(ATTRIBUTE)) {
                const auto attr_end = message.find('\'', ATTRIBUTE.size());
                if (attr_end != std::string_view::npos) {
                    p.attribute = std::string(local_of(message.substr(ATTRIBUTE.size(), attr_end - ATTRIBUTE.size())));
                    message.remove_prefix(attr_end + 1);
                }
            }
            if (message.starts_with(": ")) message.remove_prefix(2);
        }
    }
    p.rest = std::string(message);
    return p;
}

// The names in "Expected is ( {ns}A, {ns}B )." or "Expected is one of ( … )."
std::vector<std::string> expected_names(std::string_view rest) {
    std::vector<std::string> names;
    const auto open = rest.find("Expected is");
    if (open == std::string_view::npos) return names;
    const auto from = rest.find('(', open);
    const auto to = rest.rfind(')');
    if (from == std::string_view::npos || to == std::string_view::npos || to <= from) return names;
    std::string_view list = rest.substr(from + 1, to - from - 1);
    while (!list.empty()) {
        const auto comma = list.find(',');
        std::string_view item = reader::trim(list.substr(0, comma));
        if (!item.empty()) names.emplace_back(local_of(item));
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return names;
}

// Every text between single quotes, in order: values, facets, type names.
std::vector<std::string> quoted_parts(std::string_view rest) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (true) {
        const auto open = rest.find('\'', at);
        if (open == std::string_view::npos) break;
        const auto close = rest.find('\'', open + 1);
        if (close == std::string_view::npos) break;
        parts.emplace_back(rest.substr(open + 1, close - open - 1));
        at = close + 1;
    }
    return parts;
}

std::string name_list(const std::vector<std::string>& names, std::size_t limit) {
    std::string out;
    for (std::size_t i = 0; i < names.size() && i < limit; ++i) {
        if (i > 0) out += ", ";
        out += quoted(names[i]);
    }
    if (names.size() > limit) out += " und weitere";
    return out;
}

// Names any of the built-in schemas declares for an element: a name outside them is unknown,
// not merely misplaced.
const std::unordered_set<std::string>& declared_names() {
    static const std::unordered_set<std::string> names = [] {
        std::unordered_set<std::string> found;
        for (std::size_t i = 0; i < EMBEDDED_SCHEMA_FILE_COUNT; ++i) {
            const std::string_view text(reinterpret_cast<const char*>(EMBEDDED_SCHEMA_FILES[i].bytes),
                                        EMBEDDED_SCHEMA_FILES[i].size);
            for (std::size_t at = text.find(":element "); at != std::string_view::npos;
                 at = text.find(":element ", at + 1)) {
                const auto tag_end = text.find('>', at);
                const auto name = text.find("name=\"", at);
                if (name == std::string_view::npos || name > tag_end) continue;
                const auto close = text.find('"', name + 6);
                if (close != std::string_view::npos) found.emplace(text.substr(name + 6, close - name - 6));
            }
        }
        return found;
    }();
    return names;
}

// Whether an earlier sibling has the same name: the element is then one too many.
bool repeats_earlier_sibling(reader::Element element) {
    if (!element) return false;
    for (auto sibling = element.parent().first_child(); sibling && !(sibling == element);
         sibling = sibling.next_sibling()) {
        if (sibling.tag() == element.tag()) return true;
    }
    return false;
}

// Whether any sibling of the element, itself included, has the local name.
bool has_sibling_named(reader::Element element, std::string_view local) {
    for (auto sibling = element.parent().first_child(); sibling; sibling = sibling.next_sibling()) {
        if (reader::local_name(sibling.tag()) == local) return true;
    }
    return false;
}

std::string in_element(const Parsed& p) {
    return p.element.empty() ? std::string() : " im Element " + quoted(p.element);
}

std::string subject(const Parsed& p) {
    if (!p.attribute.empty()) return "des Attributs " + quoted(p.attribute) + in_element(p);
    return p.element.empty() ? std::string() : "im Element " + quoted(p.element);
}

std::string content_text(const Parsed& p, reader::Element element) {
    const auto names = expected_names(p.rest);
    const std::string el = quoted(p.element);
    if (p.rest.starts_with("Missing child element")) {
        if (names.size() == 1) return "Im Element " + el + " fehlt das Element " + quoted(names[0]) + ".";
        if (!names.empty())
            return "Im Element " + el + " fehlt eines dieser Elemente: " + name_list(names, MAX_NAMES) + ".";
        return "Im Element " + el + " fehlt ein Element.";
    }
    if (p.rest.find("not expected") != std::string::npos) {
        if (repeats_earlier_sibling(element)) return "Das Element " + el + " kommt mehr als einmal vor.";
        const bool known = declared_names().count(p.element) > 0;
        // libxml2 lists the optional elements that may still come and ends with the first required
        // one, unless the list was cut at its limit. When none of them is anywhere in the parent,
        // the required one is missing rather than the element misplaced.
        const bool missing = known && element && !names.empty() && names.size() < LIBXML_EXPECTED_LIMIT &&
                             std::none_of(names.begin(), names.end(),
                                          [&](const std::string& name) { return has_sibling_named(element, name); });
        if (missing) return "Vor " + el + " fehlt ein Pflichtelement: erwartet wird " + quoted(names.back()) + ".";
        if (known && names.size() == 1)
            return "Das Element " + el + " steht an einer Stelle, an der " + quoted(names[0]) + " erwartet wird.";
        if (known && !names.empty())
            return "Das Element " + el + " steht an einer Stelle, an der eines dieser Elemente erwartet wird: " +
                   name_list(names, MAX_NAMES) + ".";
        std::string text = "Das Element " + el + " ist hier nicht vorgesehen.";
        if (names.size() == 1) text += " Erwartet wird hier " + quoted(names[0]) + ".";
        if (names.size() > 1) text += " Erwartet wird hier eines dieser Elemente: " + name_list(names, MAX_NAMES) + ".";
        return text;
    }
    // An element of empty type may not even hold the line break between its two tags.
    if (p.rest.find("content type is empty") != std::string::npos)
        return "Das Element " + el + " muss ganz leer sein, auch ohne Leerzeichen oder Zeilenumbruch darin.";
    if (p.rest.find("Character content") != std::string::npos)
        return "Das Element " + el + " darf keinen Text enthalten, nur weitere Elemente.";
    if (p.rest.find("must not have element") != std::string::npos ||
        p.rest.find("no element children") != std::string::npos)
        return "Das Element " + el + " darf keine weiteren Elemente enthalten.";
    return {};
}

// What a value of a built-in type should look like, as the end of "„x“ ist …".
std::string type_expectation(std::string_view type, std::string_view element) {
    if (type == "xs:date") return "kein gültiges Datum";
    if (type == "xs:dateTime") return "keine gültige Zeitangabe (Datum und Uhrzeit)";
    if (type == "xs:time") return "keine gültige Uhrzeit";
    if (type == "xs:decimal" || type == "xs:double" || type == "xs:float") return "keine gültige Zahl";
    if (type.find("nteger") != std::string_view::npos || type == "xs:int" || type == "xs:long" || type == "xs:short")
        return "keine gültige ganze Zahl";
    if (type == "xs:boolean") return "kein gültiger Wahrheitswert (erlaubt sind „true“ und „false“)";
    if (type == "xs:base64Binary") return "keine gültige Base64-Kodierung einer Datei";
    if (type == "xs:anyURI") return "keine gültige Adresse (URI)";
    for (const std::string_view numeric : {"Amount", "Quantity", "Percent", "Rate", "Numeric", "Measure"}) {
        if (element.ends_with(numeric)) return "keine gültige Zahl";
    }
    return {};
}

std::string value_text(int code, const Parsed& p, const std::vector<std::string>& parts) {
    const std::string where = subject(p);
    switch (code) {
        case XML_SCHEMAV_CVC_DATATYPE_VALID_1_2_1:
        case XML_SCHEMAV_CVC_DATATYPE_VALID_1_2_2:
        case XML_SCHEMAV_CVC_DATATYPE_VALID_1_2_3: {
            if (parts.empty()) break;
            const std::string expectation = type_expectation(parts.size() > 1 ? parts[1] : std::string_view(),
                                                             p.attribute.empty() ? p.element : p.attribute);
            if (!expectation.empty()) return shown_value(parts[0]) + " ist " + expectation + ".";
            return "Der Wert " + shown_value(parts[0]) + " " + where + " hat nicht die vorgeschriebene Form.";
        }
        case XML_SCHEMAV_CVC_PATTERN_VALID:
            if (parts.size() < 2) break;
            return "Der Wert " + shown_value(parts[1]) + " " + where + " hat nicht die vorgeschriebene Form.";
        case XML_SCHEMAV_CVC_ENUMERATION_VALID: {
            if (parts.size() < 2) break;
            std::vector<std::string> allowed(parts.begin() + 2, parts.end());
            std::string text = "Der Wert " + shown_value(parts[1]) + " ist " + where + " nicht zulässig";
            if (!allowed.empty())
                text +=
                    "; erlaubt " + std::string(allowed.size() == 1 ? "ist " : "sind ") + name_list(allowed, MAX_VALUES);
            return text + ".";
        }
        case XML_SCHEMAV_CVC_MINLENGTH_VALID:
            if (parts.size() < 3) break;
            if (parts[1] == "0")
                return (p.attribute.empty() ? "Das Element " + quoted(p.element)
                                            : "Das Attribut " + quoted(p.attribute) + in_element(p)) +
                       " ist leer.";
            return "Der Wert " + subject(p) + " ist zu kurz: " + parts[1] + " Zeichen, mindestens " + parts[2] + ".";
        case XML_SCHEMAV_CVC_MAXLENGTH_VALID:
            if (parts.size() < 3) break;
            return "Der Wert " + subject(p) + " ist zu lang: " + parts[1] + " Zeichen, höchstens " + parts[2] + ".";
        case XML_SCHEMAV_CVC_LENGTH_VALID:
            if (parts.size() < 3) break;
            return "Der Wert " + subject(p) + " hat " + parts[1] + " Zeichen; verlangt sind genau " + parts[2] + ".";
        case XML_SCHEMAV_CVC_TOTALDIGITS_VALID:
            if (parts.size() < 3) break;
            return "Der Wert " + shown_value(parts[1]) + " " + where + " hat zu viele Stellen (höchstens " + parts[2] +
                   ").";
        case XML_SCHEMAV_CVC_FRACTIONDIGITS_VALID:
            if (parts.size() < 3) break;
            return "Der Wert " + shown_value(parts[1]) + " " + where + " hat zu viele Nachkommastellen (höchstens " +
                   parts[2] + ").";
        case XML_SCHEMAV_CVC_MININCLUSIVE_VALID:
        case XML_SCHEMAV_CVC_MINEXCLUSIVE_VALID:
            if (parts.size() < 3) break;
            return "Der Wert " + shown_value(parts[1]) + " " + where + " ist zu klein (Grenze " + parts[2] + ").";
        case XML_SCHEMAV_CVC_MAXINCLUSIVE_VALID:
        case XML_SCHEMAV_CVC_MAXEXCLUSIVE_VALID:
            if (parts.size() < 3) break;
            return "Der Wert " + shown_value(parts[1]) + " " + where + " ist zu groß (Grenze " + parts[2] + ").";
        default:
            break;
    }
    return {};
}

std::string fallback(const Parsed& p) {
    if (!p.attribute.empty())
        return "Das Attribut " + quoted(p.attribute) + in_element(p) + " entspricht nicht dem XML-Schema.";
    if (!p.element.empty()) return "Das Element " + quoted(p.element) + " entspricht nicht dem XML-Schema.";
    return "Die XML-Datei entspricht an dieser Stelle nicht dem XML-Schema.";
}

}  // namespace

std::string error_text(const xmlError& error, reader::Element element) {
    if (error.domain == XML_FROM_NAMESPACE && error.level != XML_ERR_FATAL)
        return "Ein Namensraum in der XML-Datei ist nicht richtig angegeben.";
    if (error.domain != XML_FROM_SCHEMASV) {
        return error.line > 0 ? "Die XML-Datei ließ sich ab Zeile " + std::to_string(error.line) +
                                    " nicht für die Schemaprüfung lesen; der Rest wurde nicht geprüft."
                              : unreadable_text();
    }
    const Parsed p = parse(error.message != nullptr ? error.message : "");
    const auto parts = quoted_parts(p.rest);
    std::string text;
    switch (error.code) {
        case XML_SCHEMAV_ELEMENT_CONTENT:
        case XML_SCHEMAV_CVC_COMPLEX_TYPE_2_1:
        case XML_SCHEMAV_CVC_COMPLEX_TYPE_2_2:
        case XML_SCHEMAV_CVC_COMPLEX_TYPE_2_3:
        case XML_SCHEMAV_CVC_COMPLEX_TYPE_2_4:
        case XML_SCHEMAV_CVC_TYPE_3_1_2:
            text = content_text(p, element);
            if (text.empty() && error.code == XML_SCHEMAV_CVC_COMPLEX_TYPE_2_1)
                text = "Das Element " + quoted(p.element) + " muss leer sein.";
            break;
        case XML_SCHEMAV_CVC_TYPE_3_1_1:
        case XML_SCHEMAV_CVC_COMPLEX_TYPE_3_2_1:
        case XML_SCHEMAV_CVC_COMPLEX_TYPE_3_2_2:
            if (!p.attribute.empty() || !parts.empty())
                text = "Das Attribut " + quoted(p.attribute.empty() ? parts[0] : p.attribute) + " ist am Element " +
                       quoted(p.element) + " nicht vorgesehen.";
            break;
        case XML_SCHEMAV_CVC_COMPLEX_TYPE_4:
            if (!parts.empty())
                text = "Am Element " + quoted(p.element) + " fehlt das Attribut " + quoted(parts[0]) + ".";
            break;
        case XML_SCHEMAV_CVC_ELT_1:
            text = "Das Wurzelelement " + quoted(p.element) + " ist in diesem XML-Schema nicht vorgesehen.";
            break;
        case XML_SCHEMAV_DOCUMENT_ELEMENT_MISSING:
            text = "Die XML-Datei enthält kein Wurzelelement.";
            break;
        default:
            text = value_text(error.code, p, parts);
            break;
    }
    return text.empty() ? fallback(p) : text;
}

std::string unreadable_text() {
    return "Die XML-Datei ließ sich für die Schemaprüfung nicht lesen.";
}

}  // namespace kolvaro::schema
