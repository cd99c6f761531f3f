#pragma once
// Which XML Schema an invoice is checked against, from its root element and the identifier of the
// rules it follows (BT-24): a Factur-X / ZUGFeRD 2 profile other than EN 16931 has its own schema;
// every other CII invoice, XRechnung included, the CII D16B schema; UBL the UBL 2.1 schema.

#include <string>

#include "reader/xml_tree.hpp"

namespace kolvaro::schema {

enum class Schema {
    none,
    cii_d16b,
    ubl_invoice,
    ubl_credit_note,
    facturx_minimum,
    facturx_basic_wl,
    facturx_basic,
    facturx_extended,
};

struct SchemaChoice {
    Schema schema = Schema::none;
    std::string name;     // as the result names the rule set: "Schema CII", "Schema Factur-X BASIC WL"
    std::string release;  // "D16B", "2.1", "1.09.2"
    std::string reason;   // German, why no schema applies; empty when one does
};

SchemaChoice choose_schema(reader::Element root);

}  // namespace kolvaro::schema
