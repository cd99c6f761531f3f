#pragma once
// Finding values in the text of a PDF's pages as a careful reader would: IBANs and identifiers
// without their blanks, amounts in German, English and plain notation, dates in the German and
// ISO forms, names without regard to case and blanks; and the values that stand right after a
// label on the same line. Internal to pdf_consistency.

#include <string>
#include <string_view>
#include <vector>

#include "model/decimal.hpp"
#include "pdf_consistency/consistency.hpp"

namespace kolvaro::pdf_consistency::detail {

// A label as the pages write it, in lower case; a blank matches any run of blanks. `inside`
// lets it end a longer word ("Handelsrechnung Nr." for "rechnung nr").
struct Label {
    std::string_view text;
    bool inside = false;
};

struct LabelledAmount {
    std::string text;  // as written
    model::Decimal value;
};

struct LabelledDate {
    std::string text;               // as written
    std::vector<std::string> isos;  // YYYY-MM-DD; two for "03/11/2017" (day or month first)
};

class PageSearch {
public:
    explicit PageSearch(const PageText& pages);

    // Some letter or digit on some page.
    bool has_text() const { return has_text_; }

    // Blanks removed and upper case on both sides (IBANs, VAT identifiers).
    bool contains_compact(std::string_view value) const;
    // Case folded and blanks removed on both sides (names).
    bool contains_name(std::string_view name) const;
    // Exactly, not glued to a letter or digit on either side (invoice numbers).
    bool contains_identifier(std::string_view value) const;
    // The absolute value with two decimals in any usual notation, not part of a longer number.
    bool contains_amount(const model::Decimal& value) const;
    // A YYYY-MM-DD date as DD.MM.YYYY, D.M.YYYY, DD.MM.YY, YYYY-MM-DD, DD/MM/YYYY, MM/DD/YYYY or
    // "5. März 2018".
    bool contains_date(std::string_view iso) const;

    // The valid IBANs (check digits) that stand after "IBAN" on the same line, compact.
    std::vector<std::string> labelled_ibans() const;
    // The words after one of the labels that hold a digit and are no date (invoice numbers).
    std::vector<std::string> labelled_identifiers(const std::vector<Label>& labels) const;
    std::vector<LabelledAmount> labelled_amounts(const std::vector<Label>& labels) const;
    std::vector<LabelledDate> labelled_dates(const std::vector<Label>& labels) const;
    // Two letters and up to 13 letters or digits after one of the labels, compact.
    std::vector<std::string> labelled_vat_ids(const std::vector<Label>& labels) const;

private:
    // Where each label's value begins (after the label), in text_.
    std::vector<std::size_t> value_starts(const std::vector<Label>& labels) const;

    std::string text_;   // every page, blanks made plain, pages and lines ending in '\n'
    std::string lower_;  // text_ with ASCII letters in lower case: the same offsets
    std::string compact_;
    std::string folded_;
    bool has_text_ = false;
};

// "DE89370400440532013000" for any spacing and case of it.
std::string compact_upper(std::string_view text);

}  // namespace kolvaro::pdf_consistency::detail
