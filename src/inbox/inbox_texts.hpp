#pragma once
// The inbox's cells as text, shared by the table on screen, its CSV file and kolvaro-inspect.

#include <cstddef>
#include <string>

#include "inbox/inbox_entry.hpp"

namespace kolvaro::inbox {

// "15.01.2025"; empty for an empty date.
std::string date_text(const std::string& iso);
// "1190,00" (two decimals, a decimal comma, no grouping); the text as written when it is no
// number; empty when absent.
std::string amount_text(const InboxEntry& entry);
// "2 % bis 15.01.2025", with the amount then due: "2 % bis 15.01.2025 (1166,20)", and
// ", abgelaufen" once its last day has passed; empty without.
std::string discount_text(const std::optional<DiscountTerms>& discount);
std::string e_invoice_text(const InboxEntry& entry);  // "ja" / "nein"; empty when not judged
// The verdict, and for a PDF whose pages differ from its XML their count as the header shows it:
// "Konform · 1 Abweichung PDF/XML".
std::string verdict_cell_text(const InboxEntry& entry);
// "3 weitere Anhänge ohne Rechnung", "1 weitere Datei ohne Rechnung", both joined by " · ";
// empty when both are 0.
std::string others_text(std::size_t attachments, std::size_t files);

}  // namespace kolvaro::inbox
