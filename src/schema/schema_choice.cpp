#include "schema/schema_choice.hpp"

#include <algorithm>
#include <cctype>

namespace kolvaro::schema {

namespace {

constexpr std::string_view CII_NS = "urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100";
constexpr std::string_view UBL_INVOICE_NS = "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2";
constexpr std::string_view UBL_CREDIT_NOTE_NS = "urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2";

std::string lowered(std::string_view text) {
    std::string out(reader::trim(text));
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

SchemaChoice facturx(Schema schema, std::string profile) {
    return {schema, "Schema Factur-X " + std::move(profile), "1.09.2", {}};
}

// The profile identifiers of Factur-X 1.0 and ZUGFeRD 2.x. The EN 16931 profile names no profile
// of its own ("urn:cen.eu:en16931:2017"), so it is checked as the CII invoice it is.
SchemaChoice cii_choice(std::string_view id) {
    if (contains(id, "xrechnung")) return {Schema::cii_d16b, "Schema CII", "D16B", {}};
    if (contains(id, "minimum")) return facturx(Schema::facturx_minimum, "MINIMUM");
    if (contains(id, "basicwl")) return facturx(Schema::facturx_basic_wl, "BASIC WL");
    if (contains(id, "extended")) return facturx(Schema::facturx_extended, "EXTENDED");
    if (id.ends_with("factur-x.eu:1p0:basic") || id.ends_with("zugferd.de:2p0:basic"))
        return facturx(Schema::facturx_basic, "BASIC");
    return {Schema::cii_d16b, "Schema CII", "D16B", {}};
}

}  // namespace

SchemaChoice choose_schema(reader::Element root) {
    if (!root) return {Schema::none, {}, {}, "Die Datei enthält keine Rechnungs-XML."};
    const std::string_view local = root.local();
    const std::string_view ns = reader::namespace_uri(root.tag());
    if (local == "CrossIndustryInvoice" && ns == CII_NS) {
        const auto parameter = reader::child(reader::child(root, "ExchangedDocumentContext"),
                                             "GuidelineSpecifiedDocumentContextParameter");
        return cii_choice(lowered(reader::child(parameter, "ID").text()));
    }
    if (local == "Invoice" && ns == UBL_INVOICE_NS) return {Schema::ubl_invoice, "Schema UBL", "2.1", {}};
    if (local == "CreditNote" && ns == UBL_CREDIT_NOTE_NS) return {Schema::ubl_credit_note, "Schema UBL", "2.1", {}};
    if (local == "CrossIndustryDocument")
        return {Schema::none,
                {},
                {},
                "Für ZUGFeRD 1.0 wird kein XML-Schema geprüft: das Format gilt seit 2025 nicht mehr als E-Rechnung."};
    return {Schema::none,
            {},
            {},
            "Für das Wurzelelement „" + std::string(local) + "“ gibt es kein XML-Schema einer Rechnung."};
}

}  // namespace kolvaro::schema
