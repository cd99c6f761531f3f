#pragma once
// The German CIUS rules: BR-DE-*, the extension's BR-DEX-*, the clean-vehicles rules BR-DE-CVD-*
// and the transitional BR-TMP-*. Internal to src/checks.
//
// They apply only to an invoice whose BT-24 names XRechnung; the
// extension's rules only when it names the extension, the clean-vehicles rules only when it names
// that CIUS. Like the official rules they are written once per syntax (the two bindings differ
// in where direct debit lives, which party identifiers count, and more); the German messages are
// shared here.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "checks/rule_module.hpp"
#include "reader/xml_tree.hpp"

namespace kolvaro::checks::xrechnung {

// The identifiers the rules compare BT-24 with (XRechnung 3.0, clean vehicles 0.9).
inline constexpr std::string_view CIUS_ID = "urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0";
inline constexpr std::string_view EXTENSION_ID =
    "urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0#conformant#urn:"
    "xeinkauf.de:kosit:extension:xrechnung_3.0";
inline constexpr std::string_view CVD_ID =
    "urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0#compliant#urn:"
    "xeinkauf.de:kosit:xrechnung:cvd_0.9";

struct Scope {
    bool extension = false;  // BR-DEX-*
    bool cvd = false;        // BR-DE-CVD-*, BR-TMP-CVD-*
};

// Reports a rule's finding with its German message; `values` fill the message's placeholders
// in order (quoted where the message quotes them).
class Reporter {
public:
    explicit Reporter(FindingSink& sink) : sink_(sink) {}
    void report(std::string_view rule, reader::Element element, std::initializer_list<std::string> values = {});

private:
    FindingSink& sink_;
};

void run_ubl(reader::Element root, const Scope& scope, Reporter& reporter);
void run_cii(reader::Element root, const Scope& scope, Reporter& reporter);

// --- the checks of values both syntaxes share --------------------------------------------------

// BR-DE-19 / BR-DE-20: an IBAN in the form and with the check digits the rules test (after
// removing all whitespace).
bool iban_valid(std::string_view text);
// BR-DE-18: the first line of the payment terms that breaks the discount syntax, or nullopt.
std::optional<std::string> skonto_error(std::string_view payment_terms);
// BR-DE-27: at least three digits.
bool telephone_valid(std::string_view text);
// BR-DE-28
bool email_valid(std::string_view text);
// BR-TMP-2: an absolute URL with a scheme.
bool url_valid(std::string_view text);
// BR-DEX-04…08: a scheme of ISO 6523 ICD (with the extension's XR01…XR03), of the EAS list
// (likewise); BR-TMP-CVD-01: UNTDID 7143 with CVD.
bool icd_scheme_extended(std::string_view scheme);
bool eas_scheme_extended(std::string_view scheme);
bool untdid_7143_cvd_scheme(std::string_view scheme);
// BR-DEX-01
bool extension_mime_code(std::string_view code);
// BR-DE-17
bool xrechnung_type_code(std::string_view code);
// BR-DE-16: the categories that require a seller identifier.
bool vat_code_needs_seller_id(std::string_view code);

}  // namespace kolvaro::checks::xrechnung
