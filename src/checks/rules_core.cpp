// The core rules of EN 16931 (BR-01…BR-65, BR-CO-*, BR-DEC-*): what an invoice must contain,
// how its parts relate and how its totals add up. This file holds the rules about the document,
// its parties, references and payment instructions; the lines and the totals have their own.

#include "checks/rules_core_support.hpp"

namespace kolvaro::checks {

namespace core {

namespace {

// Country codes a VAT identifier may begin with, as the official rules list them per syntax.
constexpr std::string_view ubl_vat_prefixes =
    " 1A AD AE AF AG AI AL AM AO AQ AR AS AT AU AW AX AZ BA BB BD BE BF BG BH BI BJ BL BM BN BO "
    "BQ BR BS BT BV BW BY BZ CA CC CD CF CG CH CI CK CL CM CN CO CR CU CV CW CX CY CZ DE DJ DK DM "
    "DO DZ EC EE EG EH EL ER ES ET FI FJ FK FM FO FR GA GB GD GE GF GG GH GI GL GM GN GP GQ GR GS "
    "GT GU GW GY HK HM HN HR HT HU ID IE IL IM IN IO IQ IR IS IT JE JM JO JP KE KG KH KI KM KN KP "
    "KR KW KY KZ LA LB LC LI LK LR LS LT LU LV LY MA MC MD ME MF MG MH MK ML MM MN MO MP MQ MR MS "
    "MT MU MV MW MX MY MZ NA NC NE NF NG NI NL NO NP NR NU NZ OM PA PE PF PG PH PK PL PM PN PR PS "
    "PT PW PY QA RE RO RS RU RW SA SB SC SD SE SG SH SI SJ SK SL SM SN SO SR SS ST SV SX SY SZ TC "
    "TD TF TG TH TJ TK TL TM TN TO TR TT TV TW TZ UA UG UM US UY UZ VA VC VE VG VI VN VU WF WS XI "
    "YE YT ZA ZM ZW ";
constexpr std::string_view cii_vat_prefixes =
    " 1A AD AE AF AG AI AL AM AN AO AQ AR AS AT AU AW AX AZ BA BB BD BE BF BG BH BI BL BJ BM BN "
    "BO BQ BR BS BT BV BW BY BZ CA CC CD CF CG CH CI CK CL CM CN CO CR CU CV CW CX CY CZ DE DJ DK "
    "DM DO DZ EC EE EG EH EL ER ES ET FI FJ FK FM FO FR GA GB GD GE GF GG GH GI GL GM GN GP GQ GR "
    "GS GT GU GW GY HK HM HN HR HT HU ID IE IL IM IN IO IQ IR IS IT JE JM JO JP KE KG KH KI KM KN "
    "KP KR KW KY KZ LA LB LC LI LK LR LS LT LU LV LY MA MC MD ME MF MG MH MK ML MM MN MO MP MQ MR "
    "MS MT MU MV MW MX MY MZ NA NC NE NF NG NI NL NO NP NR NU NZ OM PA PE PF PG PH PK PL PM PN PR "
    "PS PT PW PY QA RE RO RS RU RW SA SB SC SD SE SG SH SI SJ SK SL SM SN SO SR ST SV SX SY SZ TC "
    "TD TF TG TH TJ TK TL TM TN TO TR TT TV TW TZ UA UG UM US UY UZ VA VC VE VG VI VN VU WF WS XI "
    "YE YT ZA ZM ZW ";

// The first `count` characters (code points) of a text, as XPath's substring(text, 1, count).
std::string_view first_chars(std::string_view text, std::size_t count) {
    std::size_t i = 0;
    for (std::size_t seen = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (seen++ == count) break;
    }
    return text.substr(0, i);
}

std::size_t char_count(std::string_view text) {
    std::size_t n = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

// Whether any text of `a` equals any text of `b`, as XPath's "=" between two node sets.
bool any_equal(const std::vector<Element>& a, const std::vector<Element>& b) {
    for (Element x : a)
        for (Element y : b)
            if (x.text() == y.text()) return true;
    return false;
}

std::vector<Element> all_along(Element from, std::initializer_list<std::string_view> path) {
    std::vector<Element> current{from};
    for (std::string_view local : path) {
        std::vector<Element> next;
        for (Element e : current)
            for (Element c : all(e, local)) next.push_back(c);
        current = std::move(next);
    }
    return current;
}

// --- the invoice itself -----------------------------------------------------------------------

// `what` names the missing term with its article: "keine Rechnungsnummer".
void required_text(Run& run, std::string_view rule, Element element, std::string what, std::string term) {
    if (!blank(element)) return;
    std::string message = "Die Rechnung enthält " + what + " (" + term + ")";
    message += element ? "; das Feld ist leer." : ".";
    run.fatal(rule, std::move(message), {term}, element);
}

void check_header(Run& run) {
    const Element root = run.root();
    if (run.ubl()) {
        required_text(run, "BR-01", at(root, {"CustomizationID"}), "keine Spezifikationskennung", "BT-24");
        required_text(run, "BR-02", at(root, {"ID"}), "keine Rechnungsnummer", "BT-1");
        required_text(run, "BR-03", at(root, {"IssueDate"}), "kein Rechnungsdatum", "BT-2");
        Element type = at(root, {"InvoiceTypeCode"});
        if (blank(type)) {
            Element credit = at(root, {"CreditNoteTypeCode"});
            if (credit || !type) type = credit;
        }
        required_text(run, "BR-04", type, "keinen Code der Rechnungsart", "BT-3");
        required_text(run, "BR-05", at(root, {"DocumentCurrencyCode"}), "keinen Code der Rechnungswährung", "BT-5");
        required_text(run, "BR-06",
                      at(root, {"AccountingSupplierParty", "Party", "PartyLegalEntity", "RegistrationName"}),
                      "keinen Namen des Verkäufers", "BT-27");
        required_text(run, "BR-07",
                      at(root, {"AccountingCustomerParty", "Party", "PartyLegalEntity", "RegistrationName"}),
                      "keinen Namen des Käufers", "BT-44");
        if (!at(root, {"AccountingSupplierParty", "Party", "PostalAddress"}))
            run.fatal("BR-08", "Die Rechnung enthält keine Postanschrift des Verkäufers (BG-5).", {"BG-5"},
                      at(root, {"AccountingSupplierParty", "Party"}));
        if (!at(root, {"AccountingCustomerParty", "Party", "PostalAddress"}))
            run.fatal("BR-10", "Die Rechnung enthält keine Postanschrift des Käufers (BG-8).", {"BG-8"},
                      at(root, {"AccountingCustomerParty", "Party"}));
        if (!exists(root, "InvoiceLine") && !exists(root, "CreditNoteLine"))
            run.fatal("BR-16", "Die Rechnung enthält keine Rechnungsposition (BG-25).", {"BG-25"}, {});
        const Element tax_point = at(root, {"TaxPointDate"});
        const Element period_code = at(root, {"InvoicePeriod", "DescriptionCode"});
        if (tax_point && period_code)
            run.fatal("BR-CO-03",
                      "Die Rechnung nennt sowohl ein Datum der Steuerfälligkeit (BT-7) als auch "
                      "einen Code dafür (BT-8); erlaubt ist nur eines von beiden.",
                      {"BT-7", "BT-8"}, tax_point);
        return;
    }

    required_text(run, "BR-01",
                  at(root, {"ExchangedDocumentContext", "GuidelineSpecifiedDocumentContextParameter", "ID"}),
                  "keine Spezifikationskennung", "BT-24");
    const Element document = at(root, {"ExchangedDocument"});
    required_text(run, "BR-02", at(document, {"ID"}), "keine Rechnungsnummer", "BT-1");
    {
        const Element issue = at(document, {"IssueDateTime"});
        const auto dates = cii_102(issue);
        if (dates.empty() || blank(dates.front())) {
            const Element shown = dates.empty() ? at(issue, {"DateTimeString"}) : dates.front();
            std::string message = "Die Rechnung enthält kein Rechnungsdatum (BT-2)";
            if (shown && dates.empty())
                message += " im Format 102 (JJJJMMTT); angegeben ist " + Run::quoted(shown.text()) + ".";
            else
                message += shown ? "; das Feld ist leer." : ".";
            run.fatal("BR-03", std::move(message), {"BT-2"}, shown);
        }
    }
    required_text(run, "BR-04", at(document, {"TypeCode"}), "keinen Code der Rechnungsart", "BT-3");
    required_text(run, "BR-05", at(run.cii_settlement(), {"InvoiceCurrencyCode"}), "keinen Code der Rechnungswährung",
                  "BT-5");
    const Element seller = at(run.cii_agreement(), {"SellerTradeParty"});
    const Element buyer = at(run.cii_agreement(), {"BuyerTradeParty"});
    required_text(run, "BR-06", at(seller, {"Name"}), "keinen Namen des Verkäufers", "BT-27");
    required_text(run, "BR-07", at(buyer, {"Name"}), "keinen Namen des Käufers", "BT-44");
    if (!exists(seller, "PostalTradeAddress"))
        run.fatal("BR-08", "Die Rechnung enthält keine Postanschrift des Verkäufers (BG-5).", {"BG-5"}, seller);
    if (blank(at(seller, {"PostalTradeAddress", "CountryID"})))
        run.fatal("BR-09", "Die Postanschrift des Verkäufers enthält keinen Ländercode (BT-40).", {"BT-40"},
                  at(seller, {"PostalTradeAddress"}) ? at(seller, {"PostalTradeAddress"}) : seller);
    if (!exists(buyer, "PostalTradeAddress"))
        run.fatal("BR-10", "Die Rechnung enthält keine Postanschrift des Käufers (BG-8).", {"BG-8"}, buyer);
    if (blank(at(buyer, {"PostalTradeAddress", "CountryID"})))
        run.fatal("BR-11", "Die Postanschrift des Käufers enthält keinen Ländercode (BT-55).", {"BT-55"},
                  at(buyer, {"PostalTradeAddress"}) ? at(buyer, {"PostalTradeAddress"}) : buyer);
    if (find_all(root, {"IncludedSupplyChainTradeLineItem"}).empty())
        run.fatal("BR-16", "Die Rechnung enthält keine Rechnungsposition (BG-25).", {"BG-25"}, {});

    bool judged_breakdown = false;
    for (Element header : find_all(root, {"ApplicableHeaderTradeSettlement"}))
        for (Element tax : all(header, "ApplicableTradeTax"))
            if (!cii_breakdown_left_to_category_rules(tax)) judged_breakdown = true;
    if (judged_breakdown) {
        const auto tax_points = find_all(root, {"TaxPointDate"});
        const Element tax_point = tax_points.empty() ? Element() : tax_points.front();
        if (tax_point && !find_all(root, {"DueDateTypeCode"}).empty())
            run.fatal("BR-CO-03",
                      "Die Rechnung nennt sowohl ein Datum der Steuerfälligkeit (BT-7) als auch "
                      "einen Code dafür (BT-8); erlaubt ist nur eines von beiden.",
                      {"BT-7", "BT-8"}, tax_point);
    }
}

// --- postal addresses -------------------------------------------------------------------------

void ubl_address_countries(Run& run) {
    const Element root = run.root();
    for (Element party : find_all(root, {"AccountingSupplierParty"}))
        for (Element address : all_along(party, {"Party", "PostalAddress"}))
            if (blank(at(address, {"Country", "IdentificationCode"})))
                run.fatal("BR-09", "Die Postanschrift des Verkäufers enthält keinen Ländercode (BT-40).", {"BT-40"},
                          address);
    for (Element party : find_all(root, {"AccountingCustomerParty"}))
        for (Element address : all_along(party, {"Party", "PostalAddress"}))
            if (blank(at(address, {"Country", "IdentificationCode"})))
                run.fatal("BR-11", "Die Postanschrift des Käufers enthält keinen Ländercode (BT-55).", {"BT-55"},
                          address);
    for (Element delivery : find_all(root, {"Delivery"}))
        for (Element address : all_along(delivery, {"DeliveryLocation", "Address"}))
            if (!at(address, {"Country", "IdentificationCode"}))
                run.fatal("BR-57", "Die Lieferanschrift (BG-15) enthält keinen Ländercode (BT-80).", {"BT-80"},
                          address);
}

void cii_delivery_country(Run& run) {
    const Element address =
        at(run.cii_transaction(), {"ApplicableHeaderTradeDelivery", "ShipToTradeParty", "PostalTradeAddress"});
    if (address && blank(at(address, {"CountryID"})))
        run.fatal("BR-57", "Die Lieferanschrift (BG-15) enthält keinen Ländercode (BT-80).", {"BT-80"}, address);
}

// --- electronic addresses and identifiers -----------------------------------------------------

void electronic_addresses(Run& run) {
    const Element root = run.root();
    struct Side {
        std::string_view rule, ubl_party, cii_party, who, term;
    };
    for (const Side& side : {Side{"BR-62", "AccountingSupplierParty", "SellerTradeParty", "des Verkäufers", "BT-34"},
                             Side{"BR-63", "AccountingCustomerParty", "BuyerTradeParty", "des Käufers", "BT-49"}}) {
        const std::string scheme_term = std::string(side.term) + "-1";
        const std::string message = "Die elektronische Adresse " + std::string(side.who) + " (" +
                                    std::string(side.term) + ") nennt kein Schema (" + scheme_term + ").";
        if (run.ubl()) {
            for (Element party : find_all(root, {side.ubl_party}))
                for (Element endpoint : all_along(party, {"Party", "EndpointID"}))
                    if (!attribute(endpoint, "schemeID"))
                        run.fatal(side.rule, message, {std::string(side.term), scheme_term}, endpoint);
            continue;
        }
        const Element party = at(run.cii_agreement(), {side.cii_party});
        const Element communication = at(party, {"URIUniversalCommunication"});
        if (!communication) continue;
        const Element uri = at(communication, {"URIID"});
        const auto scheme = attribute(uri, "schemeID");
        if (!scheme || normalize_space(*scheme).empty())
            run.fatal(side.rule, message, {std::string(side.term), scheme_term}, uri ? uri : communication);
    }
}

void seller_identification(Run& run) {
    const std::string message =
        "Der Verkäufer ist weder durch eine Kennung (BT-29), eine Registernummer (BT-30) noch "
        "durch eine Umsatzsteuer-Identifikationsnummer (BT-31) bestimmt.";
    if (run.ubl()) {
        for (Element supplier : find_all(run.root(), {"AccountingSupplierParty"})) {
            bool identified = false;
            for (Element party : all(supplier, "Party")) {
                for (Element scheme : all(party, "PartyTaxScheme"))
                    if (ubl_vat_scheme(scheme) && exists(scheme, "CompanyID")) identified = true;
                for (Element id : all_along(party, {"PartyIdentification", "ID"}))
                    if (attribute(id, "schemeID") != std::optional<std::string_view>("SEPA")) identified = true;
                if (!all_along(party, {"PartyLegalEntity", "CompanyID"}).empty()) identified = true;
            }
            if (!identified) run.fatal("BR-CO-26", message, {"BT-29", "BT-30", "BT-31"}, supplier);
        }
        return;
    }
    for (Element seller : find_all(run.root(), {"SellerTradeParty"})) {
        bool identified =
            exists(seller, "ID") || exists(seller, "GlobalID") || at(seller, {"SpecifiedLegalOrganization", "ID"});
        for (Element id : all_along(seller, {"SpecifiedTaxRegistration", "ID"}))
            if (attribute(id, "schemeID") == std::optional<std::string_view>("VA")) identified = true;
        if (!identified) run.fatal("BR-CO-26", message, {"BT-29", "BT-30", "BT-31"}, seller);
    }
}

void vat_identifier_prefixes(Run& run) {
    auto report = [&](Element id) {
        run.fatal("BR-CO-09",
                  "Die Umsatzsteuer-Identifikationsnummer " + Run::quoted(id.text()) +
                      " beginnt nicht mit einem Ländercode nach ISO 3166-1 (für Griechenland "
                      "„EL“).",
                  {"BT-31", "BT-48", "BT-63"}, id);
    };
    if (run.ubl()) {
        for (Element scheme : find_all(run.root(), {"PartyTaxScheme"})) {
            if (!ubl_vat_scheme(scheme)) continue;
            const Element id = at(scheme, {"CompanyID"});
            if (ubl_vat_prefixes.find(first_chars(id.text(), 2)) == std::string_view::npos) report(id);
        }
        return;
    }
    for (Element registration : find_all(run.root(), {"SpecifiedTaxRegistration"}))
        for (Element id : all(registration, "ID")) {
            if (attribute(id, "schemeID") != std::optional<std::string_view>("VA")) continue;
            std::string padded(1, ' ');
            padded += first_chars(id.text(), 2);
            padded += ' ';
            if (cii_vat_prefixes.find(padded) == std::string_view::npos) report(id);
        }
}

// --- payee and tax representative -------------------------------------------------------------

void payee(Run& run) {
    const std::vector<std::string> terms{"BT-59", "BT-27", "BT-28", "BT-60", "BT-29"};
    if (run.ubl()) {
        for (Element party : find_all(run.root(), {"PayeeParty"})) {
            const auto names = all_along(party, {"PartyName", "Name"});
            const Element supplier = at(party.parent(), {"AccountingSupplierParty", "Party"});
            if (names.empty())
                run.fatal("BR-17", "Der Zahlungsempfänger (BG-10) hat keinen Namen (BT-59).", {"BT-59"}, party);
            else if (any_equal(names, all_along(supplier, {"PartyName", "Name"})))
                run.fatal("BR-17",
                          "Der Zahlungsempfänger (BG-10) trägt denselben Namen wie der Verkäufer " +
                              Run::quoted(names.front().text()) +
                              "; ein Zahlungsempfänger wird nur angegeben, wenn er ein anderer "
                              "ist als der Verkäufer.",
                          terms, names.front());
            else if (any_equal(all_along(party, {"PartyIdentification", "ID"}),
                               all_along(supplier, {"PartyIdentification", "ID"})))
                run.fatal("BR-17",
                          "Der Zahlungsempfänger (BG-10) hat dieselbe Kennung wie der Verkäufer; "
                          "ein Zahlungsempfänger wird nur angegeben, wenn er ein anderer ist als "
                          "der Verkäufer.",
                          terms, party);
        }
        return;
    }
    for (Element party : find_all(run.root(), {"PayeeTradeParty"})) {
        const Element seller = at(party.parent().parent(), {"ApplicableHeaderTradeAgreement", "SellerTradeParty"});
        const auto names = all(party, "Name");
        if (names.empty())
            run.fatal("BR-17", "Der Zahlungsempfänger (BG-10) hat keinen Namen (BT-59).", {"BT-59"}, party);
        else if (any_equal(names, all(seller, "Name")))
            run.fatal("BR-17",
                      "Der Zahlungsempfänger (BG-10) trägt denselben Namen wie der Verkäufer " +
                          Run::quoted(names.front().text()) +
                          "; ein Zahlungsempfänger wird nur angegeben, wenn er ein anderer ist "
                          "als der Verkäufer.",
                      terms, names.front());
        else if (any_equal(all(party, "ID"), all(seller, "ID")) ||
                 any_equal(all_along(party, {"SpecifiedLegalOrganization", "ID"}),
                           all_along(seller, {"SpecifiedLegalOrganization", "ID"})))
            run.fatal("BR-17",
                      "Der Zahlungsempfänger (BG-10) hat dieselbe Kennung wie der Verkäufer; ein "
                      "Zahlungsempfänger wird nur angegeben, wenn er ein anderer ist als der "
                      "Verkäufer.",
                      terms, party);
    }
}

void tax_representative(Run& run) {
    const bool ubl = run.ubl();
    for (Element party : find_all(run.root(), {ubl ? "TaxRepresentativeParty" : "SellerTaxRepresentativeTradeParty"})) {
        const Element name = ubl ? at(party, {"PartyName", "Name"}) : at(party, {"Name"});
        if (blank(name))
            run.fatal("BR-18", "Der Steuervertreter des Verkäufers (BG-11) hat keinen Namen (BT-62).", {"BT-62"},
                      name ? name : party);
        const Element address = at(party, {ubl ? "PostalAddress" : "PostalTradeAddress"});
        if (!address)
            run.fatal("BR-19", "Der Steuervertreter des Verkäufers (BG-11) hat keine Postanschrift (BG-12).", {"BG-12"},
                      party);
        if (ubl) {
            for (Element each : all(party, "PostalAddress"))
                if (blank(at(each, {"Country", "IdentificationCode"})))
                    run.fatal("BR-20",
                              "Die Postanschrift des Steuervertreters enthält keinen Ländercode "
                              "(BT-69).",
                              {"BT-69"}, each);
        } else if (blank(at(address, {"CountryID"}))) {
            run.fatal("BR-20", "Die Postanschrift des Steuervertreters enthält keinen Ländercode (BT-69).", {"BT-69"},
                      address ? address : party);
        }
        bool vat_id = false;
        if (ubl) {
            for (Element scheme : all(party, "PartyTaxScheme"))
                if (ubl_vat_scheme(scheme) && exists(scheme, "CompanyID")) vat_id = true;
        } else {
            for (Element id : all_along(party, {"SpecifiedTaxRegistration", "ID"}))
                if (attribute(id, "schemeID") == std::optional<std::string_view>("VA")) {
                    vat_id = !blank(id);
                    break;
                }
        }
        if (!vat_id)
            run.fatal("BR-56",
                      "Der Steuervertreter des Verkäufers (BG-11) hat keine "
                      "Umsatzsteuer-Identifikationsnummer (BT-63).",
                      {"BT-63"}, party);
    }
}

// --- references -------------------------------------------------------------------------------

void references(Run& run) {
    const bool ubl = run.ubl();
    for (Element document :
         find_all(run.root(), {ubl ? "AdditionalDocumentReference" : "AdditionalReferencedDocument"})) {
        const Element id = at(document, {ubl ? "ID" : "IssuerAssignedID"});
        if (blank(id))
            run.fatal("BR-52", "Eine rechnungsbegründende Unterlage (BG-24) hat keine Kennung (BT-122).", {"BT-122"},
                      id ? id : document);
    }
    if (ubl) {
        for (Element reference : find_all(run.root(), {"BillingReference"}))
            if (!at(reference, {"InvoiceDocumentReference", "ID"}))
                run.fatal("BR-55",
                          "Ein Verweis auf eine vorausgegangene Rechnung (BG-3) nennt deren "
                          "Nummer (BT-25) nicht.",
                          {"BT-25"}, reference);
        return;
    }
    for (Element reference : all(run.cii_settlement(), "InvoiceReferencedDocument")) {
        const Element id = at(reference, {"IssuerAssignedID"});
        if (blank(id))
            run.fatal("BR-55",
                      "Ein Verweis auf eine vorausgegangene Rechnung (BG-3) nennt deren Nummer "
                      "(BT-25) nicht.",
                      {"BT-25"}, id ? id : reference);
    }
}

// --- payment instructions ---------------------------------------------------------------------

void payment_means(Run& run) {
    const bool ubl = run.ubl();
    for (Element means : find_all(run.root(), {ubl ? "PaymentMeans" : "SpecifiedTradeSettlementPaymentMeans"})) {
        const auto codes = all(means, ubl ? "PaymentMeansCode" : "TypeCode");
        if (codes.empty())
            run.fatal("BR-49", "Eine Zahlungsanweisung (BG-16) nennt keine Zahlungsart (BT-81).", {"BT-81"}, means);
        bool transfer = false;  // the code compared as written, as the rule's context does
        for (Element code : codes)
            if (code.text() == "30" || code.text() == "58") transfer = true;

        if (ubl) {
            if (transfer)
                for (Element account : all(means, "PayeeFinancialAccount"))
                    if (blank(at(account, {"ID"})))
                        run.fatal("BR-50",
                                  "Für die Überweisung fehlt die Kennung des Zahlungskontos "
                                  "(BT-84).",
                                  {"BT-84"}, account);
            const std::string code = normalize_space(codes.empty() ? "" : codes.front().text());
            if ((code == "30" || code == "58") && !at(means, {"PayeeFinancialAccount", "ID"}))
                run.fatal("BR-61",
                          "Die Zahlungsart " + Run::quoted(code) +
                              " ist eine Überweisung, aber die Zahlungsanweisung nennt kein "
                              "Zahlungskonto (BT-84).",
                          {"BT-81", "BT-84"}, codes.front());
            for (Element pan : all_along(means, {"CardAccount", "PrimaryAccountNumberID"}))
                if (char_count(normalize_space(pan.text())) > 10)
                    run.warning("BR-51",
                                "Die Kartennummer (BT-87) ist mit " +
                                    std::to_string(char_count(normalize_space(pan.text()))) +
                                    " Zeichen zu lang: Eine Rechnung sollte höchstens die ersten "
                                    "sechs und die letzten vier Ziffern einer Kartennummer "
                                    "zeigen.",
                                {"BT-87"}, pan);
            continue;
        }

        if (transfer)
            for (Element account : all(means, "PayeePartyCreditorFinancialAccount")) {
                const Element iban = at(account, {"IBANID"});
                const Element proprietary = at(account, {"ProprietaryID"});
                if (!iban && !proprietary)
                    run.fatal("BR-61",
                              "Die Zahlungsart ist eine Überweisung, aber das Zahlungskonto nennt "
                              "weder IBAN noch Kontonummer (BT-84).",
                              {"BT-81", "BT-84"}, account);
                if (blank(iban) && blank(proprietary))
                    run.fatal("BR-50", "Für die Überweisung fehlt die Kennung des Zahlungskontos (BT-84).", {"BT-84"},
                              account);
            }
        for (Element card : all(means, "ApplicableTradeSettlementFinancialCard")) {
            const std::size_t length = char_count(normalize_space(at(card, {"ID"}).text()));
            if (length > 10)
                run.fatal("BR-51",
                          "Die Kartennummer (BT-87) ist mit " + std::to_string(length) +
                              " Zeichen zu lang: Eine Rechnung darf höchstens die ersten sechs "
                              "und die letzten vier Ziffern einer Kartennummer zeigen.",
                          {"BT-87"}, at(card, {"ID"}) ? at(card, {"ID"}) : card);
        }
    }
}

// --- invoicing periods ---------------------------------------------------------------------

void invoicing_periods(Run& run) {
    // UBL binds these rules to every InvoicePeriod except a line's own (BR-30 and BR-CO-20 take
    // those), so a sub-line's period counts here too.
    std::vector<Element> periods;
    if (run.ubl()) {
        for (Element period : find_all(run.root(), {"InvoicePeriod"})) {
            const std::string_view parent = period.parent().local();
            if (parent != "InvoiceLine" && parent != "CreditNoteLine") periods.push_back(period);
        }
    } else {
        periods = all(run.cii_settlement(), "BillingSpecifiedPeriod");
    }
    for (Element period : periods) {
        const std::string name = "Der Rechnungszeitraum (BG-14)";
        std::string start, end;
        if (period_reversed(run, period, start, end))
            run.fatal("BR-29", name + " endet (" + end + ") vor seinem Beginn (" + start + ").", {"BT-73", "BT-74"},
                      period);
        if (period_empty(run, period))
            run.fatal("BR-CO-19", name + " nennt weder Beginn (BT-73) noch Ende (BT-74).", {"BT-73", "BT-74"}, period);
    }
}

}  // namespace

void check_document(Run& run) {
    check_header(run);
    if (run.ubl())
        ubl_address_countries(run);
    else
        cii_delivery_country(run);
    electronic_addresses(run);
    seller_identification(run);
    vat_identifier_prefixes(run);
    payee(run);
    tax_representative(run);
    references(run);
    payment_means(run);
    invoicing_periods(run);
}

}  // namespace core

void run_core_rules(const CheckContext& context, FindingSink& sink) {
    core::Run run(context, sink);
    core::check_document(run);
    core::check_lines(run);
    core::check_totals(run);
}

}  // namespace kolvaro::checks
