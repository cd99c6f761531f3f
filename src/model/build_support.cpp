#include "model/build_support.hpp"

#include <string>
#include <unordered_map>

namespace kolvaro::model::build {

std::string_view trimmed(std::string_view s) {
    // Most values are ASCII at both ends: only other ends need the Unicode definition.
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    if (!s.empty() && (static_cast<unsigned char>(s.front()) >= 0x80 || static_cast<unsigned char>(s.back()) >= 0x80))
        return reader::trim(s);
    return s;
}

namespace {

void own_text(Text& v, Element e) {
    v.element = e;
    v.text.assign(trimmed(e.text()));
    v.count = 1;
}

bool digits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return !s.empty();
}

int number(std::string_view s) {
    int n = 0;
    for (char c : s) n = n * 10 + (c - '0');
    return n;
}

bool valid_date(int y, int m, int d) {
    if (y < 1 || m < 1 || m > 12 || d < 1) return false;
    static constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= DAYS[m - 1] + (m == 2 && leap ? 1 : 0);
}

std::string iso(std::string_view y, std::string_view m, std::string_view d) {
    if (!digits(y) || !digits(m) || !digits(d) || y.size() != 4 || m.size() != 2 || d.size() != 2) return {};
    if (!valid_date(number(y), number(m), number(d))) return {};
    std::string out;
    out.reserve(10);
    out.append(y).append("-").append(m).append("-").append(d);
    return out;
}

// xs:date's optional time zone: Z or ±hh:mm.
bool time_zone(std::string_view s) {
    if (s.empty() || s == "Z") return true;
    return s.size() == 6 && (s[0] == '+' || s[0] == '-') && digits(s.substr(1, 2)) && s[3] == ':' &&
           digits(s.substr(4, 2));
}

}  // namespace

std::uint32_t count_children(Element parent, std::string_view local) {
    std::uint32_t n = 0;
    each(parent, local, [&](Element) { ++n; });
    return n;
}

std::uint32_t count_from(Element e) {
    if (!e) return 0;
    // Names are interned: the same tag is the same id, and only other tags need a look at
    // their local name.
    const reader::XmlTree& tree = *e.tree();
    const std::uint32_t name = tree.node(e.index()).name;
    const std::string_view local = e.local();
    std::uint32_t n = 1;
    const std::uint32_t parent = tree.node(e.index()).parent;
    const std::uint32_t end = parent == reader::XmlTree::NONE ? 0 : tree.node(parent).subtree_end;
    for (std::uint32_t i = tree.node(e.index()).subtree_end; i < end; i = tree.node(i).subtree_end) {
        const std::uint32_t id = tree.node(i).name;
        if (id == name || tree.local_of(id) == local) ++n;
    }
    return n;
}

void load_attribute(Attribute& a, Element e, std::string_view local) {
    for (std::size_t i = 0, n = e.attribute_count(); i < n; ++i) {
        const reader::XmlAttribute attr = e.attribute(i);
        if (reader::local_name(attr.name) == local) {
            a.present = true;
            a.text.assign(trimmed(attr.value));
            return;
        }
    }
}

void load(Text& v, Element e) {
    if (e) own_text(v, e);
}

void load(Code& v, Element e) {
    if (!e) return;
    own_text(v, e);
    load_attribute(v.list, e, "listID");
}

void load(Identifier& v, Element e) {
    load_identifier(v, e, "schemeID");
}

void load_identifier(Identifier& v, Element e, std::string_view scheme_attr, std::string_view version_attr) {
    if (!e) return;
    own_text(v, e);
    load_attribute(v.scheme, e, scheme_attr);
    if (!version_attr.empty()) load_attribute(v.scheme_version, e, version_attr);
}

void load(Number& v, Element e) {
    if (!e) return;
    own_text(v, e);
    v.value = Decimal::parse(e.text());
}

void load(Amount& v, Element e) {
    if (!e) return;
    load(static_cast<Number&>(v), e);
    load_attribute(v.currency, e, "currencyID");
}

void load(Quantity& v, Element e) {
    if (!e) return;
    load(static_cast<Number&>(v), e);
    load_attribute(v.unit, e, "unitCode");
}

void load(BinaryObject& v, Element e) {
    if (!e) return;
    own_text(v, e);
    load_attribute(v.mime_code, e, "mimeCode");
    load_attribute(v.filename, e, "filename");
}

void load_cii_date(Date& v, Element container) {
    if (!container) return;
    Element e = first(container, "DateTimeString");
    if (!e) e = first(container, "DateString");
    if (!e) {
        // The container without its date string: present, but with nothing to read.
        v.element = container;
        v.count = 1;
        return;
    }
    own_text(v, e);
    load_attribute(v.format, e, "format");
    const std::string_view t = v.text;
    if (v.format.text == "102" && t.size() == 8) v.iso = iso(t.substr(0, 4), t.substr(4, 2), t.substr(6, 2));
}

void load_ubl_date(Date& v, Element e) {
    if (!e) return;
    own_text(v, e);
    const std::string_view t = v.text;
    if (t.size() >= 10 && t[4] == '-' && t[7] == '-' && time_zone(t.substr(10)))
        v.iso = iso(t.substr(0, 4), t.substr(5, 2), t.substr(8, 2));
}

void count_again(Text& v, std::uint32_t more) {
    v.count += more;
}

void add_vat_total(Invoice& invoice, Element e) {
    DocumentTotals& s = invoice.totals;
    Amount a = detail::term<Amount>("BT-110");
    load(a, e);
    const std::string& currency = a.currency.text;
    const bool invoice_currency =
        !a.currency.present || !invoice.currency_code.present() || currency == invoice.currency_code.text;
    const bool accounting_currency =
        invoice.vat_accounting_currency_code.present() && currency == invoice.vat_accounting_currency_code.text;
    if (invoice_currency && !s.vat_total.present()) {
        s.vat_total = std::move(a);
    } else if (accounting_currency && !s.vat_total_accounting.present()) {
        a.term = "BT-111";
        s.vat_total_accounting = std::move(a);
    } else if (!s.vat_total.present()) {
        s.vat_total = std::move(a);
    } else if (accounting_currency) {
        count_again(s.vat_total_accounting);
    } else {
        count_again(s.vat_total);
    }
}

void set_allowance_terms(AllowanceCharge& a, bool charge, bool line_level) {
    a.is_charge = charge;
    if (!line_level) {
        if (!charge) return;  // the defaults
        a.term = "BG-21";
        a.amount.term = "BT-99";
        a.base_amount.term = "BT-100";
        a.percentage.term = "BT-101";
        a.vat_category_code.term = "BT-102";
        a.vat_rate.term = "BT-103";
        a.reason.term = "BT-104";
        a.reason_code.term = "BT-105";
        return;
    }
    a.vat_category_code.term = "";
    a.vat_rate.term = "";
    if (!charge) {
        a.term = "BG-27";
        a.amount.term = "BT-136";
        a.base_amount.term = "BT-137";
        a.percentage.term = "BT-138";
        a.reason.term = "BT-139";
        a.reason_code.term = "BT-140";
    } else {
        a.term = "BG-28";
        a.amount.term = "BT-141";
        a.base_amount.term = "BT-142";
        a.percentage.term = "BT-143";
        a.reason.term = "BT-144";
        a.reason_code.term = "BT-145";
    }
}

std::size_t line_rows(Element line, std::string_view sub_line) {
    std::size_t rows = 1;
    each(line, sub_line, [&](Element sub) { rows += line_rows(sub, sub_line); });
    return rows;
}

void nest_sub_lines(std::vector<InvoiceLine>& lines) {
    bool any = false;
    for (const InvoiceLine& l : lines)
        if (!l.parent_line_id.blank()) any = true;
    if (!any) return;

    const std::size_t n = lines.size();
    std::unordered_map<std::string, std::size_t> by_id;
    for (std::size_t i = 0; i < n; ++i) by_id.emplace(lines[i].id.text, i);  // first one wins

    constexpr std::size_t NONE = static_cast<std::size_t>(-1);
    std::vector<std::size_t> parent(n, NONE);
    for (std::size_t i = 0; i < n; ++i) {
        if (lines[i].parent_line_id.blank()) continue;
        auto it = by_id.find(lines[i].parent_line_id.text);
        if (it != by_id.end() && it->second != i) parent[i] = it->second;
    }
    // A line on a loop of parents stays at the top: nothing would otherwise hold it.
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t p = parent[i];
        for (std::size_t steps = 0; p != NONE && steps <= n; ++steps) {
            if (p == i) {
                parent[i] = NONE;
                break;
            }
            p = parent[p];
        }
    }
    std::vector<std::vector<std::size_t>> kids(n);
    std::vector<std::size_t> top;
    for (std::size_t i = 0; i < n; ++i) (parent[i] == NONE ? top : kids[parent[i]]).push_back(i);

    // Depth first from the leaves: a line is complete before it moves into its parent.
    std::vector<InvoiceLine> out;
    out.reserve(top.size());
    struct Frame {
        std::size_t line;
        std::size_t next_kid;
    };
    for (std::size_t root : top) {
        std::vector<Frame> stack{{root, 0}};
        while (!stack.empty()) {
            Frame& f = stack.back();
            if (f.next_kid < kids[f.line].size()) {
                const std::size_t k = kids[f.line][f.next_kid++];
                stack.push_back({k, 0});
                continue;
            }
            const std::size_t done = f.line;
            stack.pop_back();
            if (!stack.empty()) lines[stack.back().line].sub_lines.push_back(std::move(lines[done]));
        }
        out.push_back(std::move(lines[root]));
    }
    lines = std::move(out);
}

}  // namespace kolvaro::model::build
