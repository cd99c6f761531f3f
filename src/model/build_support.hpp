#pragma once
// What the syntax builders share: filling one value from one element. Internal to the model.
//
// Every `load` takes the element the syntax names for a term (absent: the value stays absent)
// and counts it; `take` looks the element up among a parent's children by local name, keeps the
// first and counts them all.

#include "model/invoice.hpp"

#include <string_view>

namespace kolvaro::model::build {

using reader::Element;

// The first child with this local name (absent when none, or when parent is absent). What
// reader::child does, over the tree's nodes directly: this runs for every term of every line.
inline Element first(Element parent, std::string_view local) {
    if (!parent) return {};
    const reader::XmlTree& tree = *parent.tree();
    for (std::uint32_t i = parent.index() + 1, end = tree.node(parent.index()).subtree_end; i < end;
         i = tree.node(i).subtree_end)
        if (tree.local_of(tree.node(i).name) == local) return tree.element(i);
    return {};
}

// Children with this local name, in order, without building a vector.
template <class F>
void each(Element parent, std::string_view local, F&& f) {
    if (!parent) return;
    const reader::XmlTree& tree = *parent.tree();
    for (std::uint32_t i = parent.index() + 1, end = tree.node(parent.index()).subtree_end; i < end;
         i = tree.node(i).subtree_end)
        if (tree.local_of(tree.node(i).name) == local) f(tree.element(i));
}

std::uint32_t count_children(Element parent, std::string_view local);

// reader::trim, quicker where both ends are ASCII.
std::string_view trimmed(std::string_view text);

void load_attribute(Attribute& a, Element e, std::string_view local);

void load(Text& v, Element e);
void load(Code& v, Element e);        // + @listID
void load(Identifier& v, Element e);  // + @schemeID
void load(Number& v, Element e);
void load(Amount& v, Element e);        // + @currencyID
void load(Quantity& v, Element e);      // + @unitCode
void load(BinaryObject& v, Element e);  // + @mimeCode, @filename

// An identifier whose scheme is held in `scheme_attr` (listID for classifications) and its
// version in `version_attr` (empty: none).
void load_identifier(Identifier& v, Element e, std::string_view scheme_attr, std::string_view version_attr = {});

// A CII date container (IssueDateTime, …): its DateTimeString child (or, ZUGFeRD 1.0 and the
// qualified types, DateString) with @format; 102 gives an ISO date.
void load_cii_date(Date& v, Element container);
// A UBL date element: YYYY-MM-DD, a time zone allowed after it.
void load_ubl_date(Date& v, Element e);

// The siblings after `e` with e's local name, e included.
std::uint32_t count_from(Element e);

template <class T>
void take(T& v, Element parent, std::string_view local) {
    Element e = first(parent, local);
    if (!e) return;
    load(v, e);
    v.count = count_from(e);
}

// A value offered again at another place (a second UBL TaxTotal, CII breakdowns with BT-7):
// the first stays, the count grows.
void count_again(Text& v, std::uint32_t more = 1);

// A VAT total (CII TaxTotalAmount, UBL TaxTotal/TaxAmount): BT-110 when in the invoice currency
// (or without one), BT-111 when in the VAT accounting currency; the first of each counts, a
// further one is counted.
void add_vat_total(Invoice& invoice, Element e);

// "BT-92" etc. for the terms of a charge and of line-level allowances and charges.
void set_allowance_terms(AllowanceCharge& a, bool charge, bool line_level);

// Lines that name a parent (CII ParentLineID) move below it, in order; the rest stay.
void nest_sub_lines(std::vector<InvoiceLine>& lines);
// A line element and the sub-line elements below it, at any depth: its rows in a positions table.
std::size_t line_rows(Element line, std::string_view sub_line);

}  // namespace kolvaro::model::build
