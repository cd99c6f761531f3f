// Whether a document is an E-Rechnung in the sense of § 14 UStG: structured data after EN 16931.
// Since 2025, MINIMUM and BASIC WL are accounting aids only, and ZUGFeRD 1.0 no longer counts.

#include <algorithm>
#include <cctype>

#include "checks/checks.hpp"
#include "checks/rule_set.hpp"

namespace kolvaro::checks {

namespace {

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

EInvoiceStatus yes(std::string what) {
    return {true, what + " mit strukturierten Rechnungsdaten nach der Norm EN 16931."};
}

EInvoiceStatus accounting_aid(std::string profile) {
    return {false, profile + " ist eine Buchungshilfe, keine E-Rechnung im Sinne des § 14 UStG."};
}

}  // namespace

EInvoiceStatus e_invoice_status(reader::Element root) {
    if (!root) return {false, "Die Datei enthält keine strukturierten Rechnungsdaten (XML) und ist keine E-Rechnung."};
    const std::string_view local = root.local();
    if (local == "CrossIndustryDocument")
        return {false, "ZUGFeRD 1.0 entspricht nicht der Norm EN 16931 und gilt seit 2025 nicht mehr als E-Rechnung."};
    const std::string_view ns = reader::namespace_uri(root.tag());
    Syntax syntax = Syntax::cii;
    if ((local == "Invoice" && ns == "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2") ||
        (local == "CreditNote" && ns == "urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2")) {
        syntax = Syntax::ubl;
    } else if (local != "CrossIndustryInvoice" ||
               ns != "urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100") {
        return {false,
                "Die XML-Datei ist weder eine CII- noch eine UBL-Rechnung und damit keine E-Rechnung im Sinne "
                "des § 14 UStG."};
    }
    std::string id = specification_identifier(root, syntax);
    std::transform(id.begin(), id.end(), id.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string family = contains(id, "zugferd.de") ? "ZUGFeRD" : "Factur-X";
    if (contains(id, "xrechnung")) return yes("XRechnung");
    if (contains(id, "minimum")) return accounting_aid(family + " MINIMUM");
    if (contains(id, "basicwl")) return accounting_aid(family + " BASIC WL");
    if (contains(id, "extended")) return yes(family + " EXTENDED");
    if (id.ends_with("factur-x.eu:1p0:basic") || id.ends_with("zugferd.de:2p0:basic")) return yes(family + " BASIC");
    if (contains(id, "peppol.eu")) return yes("Peppol BIS Billing 3.0");
    if (id.starts_with("urn:cen.eu:en16931:2017"))
        return yes(syntax == Syntax::cii ? "CII-Rechnung" : local == "CreditNote" ? "UBL-Gutschrift" : "UBL-Rechnung");
    return {false,
            "Die Rechnung nennt keine Regeln der Norm EN 16931 (BT-24) und ist so keine E-Rechnung im Sinne des "
            "§ 14 UStG."};
}

std::string e_invoice_text(const EInvoiceStatus& status) {
    return std::string(status.is_e_invoice ? "ja" : "nein") + " – " + status.reason;
}

}  // namespace kolvaro::checks
