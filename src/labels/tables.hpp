#pragma once
// The four constant tables behind the German labels and code explanations, in the order in
// which they were written down. Keys are local names or code values, compared exactly and
// case-sensitively; texts are UTF-8. The rows live in static storage for the whole run.

#include <array>
#include <span>
#include <string_view>

namespace kolvaro::labels {

struct TableRow {
    std::string_view key;
    std::string_view text;
};

extern const std::span<const TableRow> LABELS;            // element local name → label
extern const std::span<const TableRow> ATTRIBUTE_LABELS;  // attribute local name → label
extern const std::span<const TableRow> UNIT_CODES;        // unit code → explanation
extern const std::span<const TableRow> CODE_VALUES;       // any other code → explanation

// Elements whose value format_display_value shows as a German date, and those whose value it
// explains as a code. The element's name decides, never its position in the document.
inline constexpr std::array<std::string_view, 6> DATE_ELEMENTS = {
    "EndDate", "IssueDate", "StartDate", "DateTimeString", "PaymentDueDate", "ActualDeliveryDate"};
inline constexpr std::array<std::string_view, 5> CODE_ELEMENTS = {"TypeCode", "TaxTypeCode", "CategoryCode",
                                                                  "ChargeIndicator", "PaymentMeansCode"};

}  // namespace kolvaro::labels
