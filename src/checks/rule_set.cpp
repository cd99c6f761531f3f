#include "checks/rule_set.hpp"

#include <regex>

namespace kolvaro::checks {

namespace {

constexpr std::string_view CII_NS = "urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100";
constexpr std::string_view UBL_INVOICE_NS = "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2";
constexpr std::string_view UBL_CREDIT_NOTE_NS = "urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2";

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Factur-X and ZUGFeRD 2.x name their profiles in the identifier; ZUGFeRD spells them with its
// own namespace, Factur-X with its own.
std::string profile_family(std::string_view id) {
    return contains(id, "zugferd.de") ? "ZUGFeRD" : "Factur-X";
}

}  // namespace

std::string specification_identifier(reader::Element root, Syntax syntax) {
    if (syntax == Syntax::cii) {
        auto context = reader::child(root, "ExchangedDocumentContext");
        return std::string(reader::trim(
            reader::child(reader::child(context, "GuidelineSpecifiedDocumentContextParameter"), "ID").text()));
    }
    return std::string(reader::trim(reader::child(root, "CustomizationID").text()));
}

RuleSetChoice choose_rule_set(reader::Element root) {
    RuleSetChoice choice;
    if (!root) {
        choice.not_checked_name = "keine Rechnungs-XML";
        choice.reason = "Die Datei enthält keine Rechnungs-XML, die sich prüfen ließe.";
        return choice;
    }
    const std::string_view local = root.local();
    const std::string_view ns = reader::namespace_uri(root.tag());
    if (local == "CrossIndustryDocument") {
        choice.not_checked_name = "ZUGFeRD 1.0";
        choice.reason =
            "ZUGFeRD 1.0 ist älter als die europäische Norm EN 16931; für dieses Format gibt "
            "es keine Prüfregeln der Norm.";
        return choice;
    }
    if (local == "CrossIndustryInvoice" && ns == CII_NS) {
        choice.syntax = Syntax::cii;
    } else if ((local == "Invoice" && ns == UBL_INVOICE_NS) || (local == "CreditNote" && ns == UBL_CREDIT_NOTE_NS)) {
        choice.syntax = Syntax::ubl;
    } else {
        choice.not_checked_name = "kein CII- oder UBL-Dokument";
        choice.reason =
            "Das Wurzelelement „" + std::string(local) +
            "“ gehört weder zu CII noch zu UBL; die Regeln der EN 16931 gelten nur für diese beiden Formate.";
        return choice;
    }
    choice.checked = true;
    const std::string id = specification_identifier(root, choice.syntax);
    RuleSet& set = choice.rule_set;

    static const std::regex xrechnung_version(R"(xrechnung_(\d+(\.\d+)*))");
    std::smatch m;
    if (contains(id, "kosit:xrechnung") || contains(id, "kosit:standard:xrechnung") ||
        contains(id, "kosit:extension:xrechnung")) {
        set.profile = Profile::xrechnung;
        if (std::regex_search(id, m, xrechnung_version)) set.xrechnung_version = m[1].str();
        set.xrechnung_extension = contains(id, "kosit:extension:xrechnung");
        set.name = "XRechnung" + (set.xrechnung_version.empty() ? std::string() : " " + set.xrechnung_version);
        if (set.xrechnung_extension) set.name += " (Extension)";
    } else if (contains(id, ":minimum")) {
        set.profile = Profile::minimum;
        set.name = profile_family(id) + " MINIMUM";
    } else if (contains(id, ":basicwl")) {
        set.profile = Profile::basic_wl;
        set.name = profile_family(id) + " BASIC WL";
    } else if (contains(id, ":extended")) {
        set.profile = Profile::extended;
        set.name = "EN 16931 (" + profile_family(id) + " EXTENDED)";
    } else if (contains(id, "factur-x.eu:1p0:basic") || contains(id, "zugferd.de:2p0:basic")) {
        set.profile = Profile::en16931;
        set.name = "EN 16931 (" + profile_family(id) + " BASIC)";
    } else if (id.starts_with("urn:cen.eu:en16931:2017")) {
        set.profile = Profile::en16931;
        set.name = "EN 16931";
        if (contains(id, "peppol.eu")) set.name = "EN 16931 (Peppol BIS Billing 3.0)";
    } else {
        set.profile = Profile::unknown;
        set.name = "EN 16931";
    }
    return choice;
}

}  // namespace kolvaro::checks
