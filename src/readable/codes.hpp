#pragma once
// Codes in their German text for the readable invoice: from the label tables first, then from
// the few lists the tables do not hold (document types, countries through ICU's German names).

#include <string>
#include <string_view>

namespace kolvaro::readable {

// "380 – Rechnung"; the code alone when no table knows it; empty for a blank code.
std::string explained_code(std::string_view code);

// The German explanation alone ("Rechnung"), empty when no table knows the code.
std::string code_meaning(std::string_view code);

// The document type (BT-3): "380 – Rechnung", "326 – Teilrechnung".
std::string document_type_text(std::string_view code);

// The payment means (BT-81): "58 – SEPA-Überweisung", "1 – Nicht definiert".
std::string payment_means_text(std::string_view code);

// The German subject of a note (BT-21, UNTDID 4451): "Regulatorische Angaben" for REG; the code as
// written when unknown.
std::string note_subject_text(std::string_view code);

// The tax point date code (BT-8; UNTDID 2005 in UBL, 2475 in CII): "5 – Rechnungsdatum".
std::string vat_point_code_text(std::string_view code);

// The unit's German name ("Stück") or, unknown, the code as written.
std::string unit_name(std::string_view code);

// The country's German name ("Deutschland" for DE), or the code as written.
std::string country_name(std::string_view code);

}  // namespace kolvaro::readable
