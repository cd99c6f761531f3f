// The terms compared, their labels on the pages, and the findings of their differences.

#include <algorithm>
#include <set>

#include "checks/checks.hpp"
#include "checks/element_path.hpp"
#include "pdf_consistency/consistency.hpp"
#include "pdf_consistency/facturx_facts.hpp"
#include "pdf_consistency/page_search.hpp"
#include "payment/payment.hpp"
#include "readable/german_format.hpp"

namespace kolvaro::pdf_consistency {
namespace {

using detail::Label;
using detail::PageSearch;

const std::vector<Label> NUMBER_LABELS = {
    {"rechnungsnummer", true}, {"rechnungs-nummer", true}, {"rechnungs-nr", true}, {"rechnungsnr", true},
    {"rechnung nr", true},     {"rechnung-nr", true},      {"rechnung #", true},   {"invoice no", false},
    {"invoice number", false}, {"invoice nr", false},      {"invoice #", false},   {"gutschriftsnummer", false},
    {"gutschrift nr", false},  {"belegnummer", false},     {"facture n", false},
};
const std::vector<Label> ISSUE_DATE_LABELS = {
    {"rechnungsdatum", false}, {"invoice date", false},    {"date of invoice", false},
    {"belegdatum", false},     {"date de facture", false},
};
const std::vector<Label> DUE_DATE_LABELS = {
    {"fälligkeitsdatum", false}, {"fällig am", false},   {"zahlbar bis", false},
    {"due date", false},         {"payment due", false}, {"date d'échéance", false},
};
const std::vector<Label> AMOUNT_DUE_LABELS = {
    {"zahlbetrag", false},      {"zu zahlender betrag", false}, {"zu zahlen", false},   {"zahlungsbetrag", false},
    {"fälliger betrag", false}, {"offener betrag", false},      {"restbetrag", false},  {"amount due", false},
    {"due payable", false},     {"amount payable", false},      {"balance due", false}, {"total due", false},
    {"net à payer", false},     {"reste à payer", false},       {"residual", false},
};
const std::vector<Label> TOTAL_LABELS = {
    {"bruttosumme", false},   {"bruttobetrag", false}, {"rechnungsbetrag", false},
    {"gesamtbetrag", false},  {"gesamtsumme", false},  {"rechnungssumme brutto", false},
    {"summe inkl", false},    {"summe brutto", false}, {"endbetrag", false},
    {"invoice total", false}, {"total amount", false}, {"grand total", false},
    {"total incl", false},    {"total ttc", false},
};
const std::vector<Label> VAT_LABELS = {
    {"ust-idnr", false},     {"ust.-id.-nr", false}, {"ust-id", false},          {"ust.-id", false}, {"ustid", false},
    {"ust.-identnr", false}, {"ust-identnr", false}, {"umsatzsteuer-id", false}, {"vat id", false},  {"vat-id", false},
    {"vat number", false},   {"vat no", false},      {"vat reg", false},         {"tva", false},
};

// "1.234,50" from a decimal.
std::string german_amount(const model::Decimal& value) {
    const std::string fixed = value.to_fixed(2);
    const bool negative = !fixed.empty() && fixed.front() == '-';
    const std::string digits = fixed.substr(negative ? 1 : 0);
    const std::size_t point = digits.find('.');
    std::string whole = digits.substr(0, point);
    std::string out;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0) out.push_back('.');
        out.push_back(whole[i]);
    }
    return (negative ? "-" : "") + out + "," + digits.substr(point + 1);
}

bool ascii_iequal(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto low = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
               return low(x) == low(y);
           });
}

// The labelled word shows the number: the same, or the number as a part of it between
// separators ("2013-471102" does not show "471102" when glued; "Nr.471102" does).
bool shows_number(std::string_view word, std::string_view number) {
    if (ascii_iequal(word, number)) return true;
    for (std::size_t at = word.find(number); at != std::string_view::npos; at = word.find(number, at + 1)) {
        const auto word_char = [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        };
        const bool free_before = at == 0 || !word_char(word[at - 1]);
        const bool free_after = at + number.size() == word.size() || !word_char(word[at + number.size()]);
        if (free_before && free_after) return true;
    }
    return false;
}

TermCheck term_check(const char* term, const model::Text& value) {
    TermCheck check;
    check.term = term;
    check.element = value.element;
    return check;
}

void differ(TermCheck& check, std::string pdf, checks::Severity severity, std::string message) {
    check.outcome = Outcome::difference;
    check.pdf = std::move(pdf);
    check.severity = severity;
    check.message = std::move(message);
}

class Comparison {
public:
    Comparison(const model::Invoice& invoice, const PageSearch& pages) : invoice_(invoice), pages_(pages) {}

    std::vector<TermCheck> run() {
        invoice_number();
        date("BT-2", invoice_.issue_date, ISSUE_DATE_LABELS, "als Rechnungsdatum");
        date("BT-9", invoice_.payment_due_date, DUE_DATE_LABELS, "als Fälligkeitsdatum");
        seller_name();
        seller_vat();
        accounts();
        amount("BT-112", invoice_.totals.total_with_vat, TOTAL_LABELS, "als Gesamtbetrag", checks::Severity::warning);
        // Where nothing was paid before, the total is the amount to pay and its labels name it too.
        std::vector<Label> due_labels = AMOUNT_DUE_LABELS;
        const model::Amount& paid = invoice_.totals.paid_amount;
        if (!paid.value.is_number() || paid.value.is_zero())
            due_labels.insert(due_labels.end(), TOTAL_LABELS.begin(), TOTAL_LABELS.end());
        amount("BT-115", invoice_.totals.amount_due, due_labels, "als zu zahlenden Betrag", checks::Severity::fatal);
        return std::move(terms_);
    }

private:
    void invoice_number() {
        const model::Text& number = invoice_.number;
        if (number.blank()) return;
        TermCheck check = term_check("BT-1", number);
        check.xml = number.text;
        // A credit note names the invoice it corrects, often as "Rechnung Nr.": not another
        // number of this one.
        std::set<std::string> others;
        for (const auto& preceding : invoice_.preceding_invoices) others.insert(preceding.reference.text);
        std::vector<std::string> labelled;
        bool labelled_match = false;
        for (std::string& word : pages_.labelled_identifiers(NUMBER_LABELS)) {
            if (shows_number(word, number.text)) {
                labelled_match = true;
            } else if (!others.contains(word)) {
                labelled.push_back(std::move(word));
            }
        }
        if (!labelled_match && !labelled.empty()) {
            differ(
                check, labelled.front(), checks::Severity::warning,
                "Die Rechnungsseite nennt die Rechnungsnummer " + labelled.front() + ", die XML " + number.text + ".");
        } else if (labelled_match || pages_.contains_identifier(number.text)) {
            check.outcome = Outcome::confirmed;
        } else {
            differ(check, "", checks::Severity::warning,
                   "Die Rechnungsnummer " + number.text + " der XML steht nirgends auf den Rechnungsseiten.");
        }
        terms_.push_back(std::move(check));
    }

    void date(const char* term, const model::Date& value, const std::vector<Label>& labels, const std::string& as) {
        if (value.iso.empty()) return;
        TermCheck check = term_check(term, value);
        check.xml = readable::format_date(value);
        bool labelled_match = false;
        std::string other;
        for (const auto& shown : pages_.labelled_dates(labels)) {
            if (std::find(shown.isos.begin(), shown.isos.end(), value.iso) != shown.isos.end()) {
                labelled_match = true;
            } else if (other.empty()) {
                other = shown.text;
            }
        }
        if (!labelled_match && !other.empty() && !pages_.contains_date(value.iso)) {
            differ(check, other, checks::Severity::warning,
                   "Die Rechnungsseite nennt " + as + " den " + other + ", die XML den " + check.xml + ".");
        } else if (labelled_match || pages_.contains_date(value.iso)) {
            check.outcome = Outcome::confirmed;
        }
        terms_.push_back(std::move(check));
    }

    void seller_name() {
        const model::Text& name = invoice_.seller.name;
        if (name.blank()) return;
        TermCheck check = term_check("BT-27", name);
        check.xml = name.text;
        if (pages_.contains_name(name.text)) check.outcome = Outcome::confirmed;
        terms_.push_back(std::move(check));
    }

    void seller_vat() {
        const model::Identifier& vat = invoice_.seller.vat_identifier;
        if (vat.blank()) return;
        TermCheck check = term_check("BT-31", vat);
        check.xml = vat.text;
        if (pages_.contains_compact(vat.text)) {
            check.outcome = Outcome::confirmed;
        } else {
            // Other parties' identifiers stand under the same labels.
            const std::string buyer = detail::compact_upper(invoice_.buyer.vat_identifier.text);
            const std::string representative = detail::compact_upper(invoice_.tax_representative.vat_identifier.text);
            for (const std::string& shown : pages_.labelled_vat_ids(VAT_LABELS)) {
                if (shown == buyer || shown == representative) continue;
                differ(check, shown, checks::Severity::warning,
                       "Die Rechnungsseite nennt die USt-IdNr. " + shown + ", die XML " + vat.text + ".");
                break;
            }
        }
        terms_.push_back(std::move(check));
    }

    void accounts() {
        std::vector<std::string> xml_ibans;
        std::vector<const model::Identifier*> accounts;
        for (const auto& means : invoice_.payment.means) {
            const model::Identifier& account = means.credit_transfer.account_identifier;
            if (account.blank()) continue;
            const std::string compact = detail::compact_upper(account.text);
            if (std::find(xml_ibans.begin(), xml_ibans.end(), compact) != xml_ibans.end()) continue;
            xml_ibans.push_back(compact);
            accounts.push_back(&account);
        }
        if (xml_ibans.empty()) return;
        // The buyer's account that a direct debit draws on also stands under "IBAN".
        std::vector<std::string> known = xml_ibans;
        known.push_back(detail::compact_upper(invoice_.payment.direct_debit.debited_account.text));
        for (const auto& means : invoice_.payment.means)
            known.push_back(detail::compact_upper(means.debited_account.text));
        std::vector<std::string> others;
        for (std::string& shown : pages_.labelled_ibans())
            if (std::find(known.begin(), known.end(), shown) == known.end() &&
                std::find(others.begin(), others.end(), shown) == others.end())
                others.push_back(std::move(shown));
        bool all_confirmed = true;
        for (std::size_t i = 0; i < xml_ibans.size(); ++i) {
            TermCheck check = term_check("BT-84", *accounts[i]);
            check.xml = payment::iban_grouped(xml_ibans[i]);
            if (pages_.contains_compact(xml_ibans[i])) {
                check.outcome = Outcome::confirmed;
            } else if (!others.empty()) {
                all_confirmed = false;
                differ(check, payment::iban_grouped(others.front()), checks::Severity::fatal,
                       "Die Rechnungsseite nennt die IBAN " + payment::iban_grouped(others.front()) + ", die XML " +
                           check.xml + ".");
            } else {
                all_confirmed = false;
                differ(check, "", checks::Severity::fatal,
                       "Die IBAN " + check.xml + " der XML steht nirgends auf den Rechnungsseiten.");
            }
            terms_.push_back(std::move(check));
        }
        // Every account of the XML is on the pages, and the pages name one more: a bank app that
        // takes the XML pays to an account the pages confirm, so this is worth a look, no more.
        if (all_confirmed) {
            for (const std::string& other : others) {
                TermCheck check = term_check("BT-84", *accounts.front());
                check.xml = payment::iban_grouped(xml_ibans.front());
                differ(check, payment::iban_grouped(other), checks::Severity::warning,
                       "Die Rechnungsseite nennt außer der IBAN " + check.xml + " auch die IBAN " +
                           payment::iban_grouped(other) + ", die in der XML fehlt.");
                terms_.push_back(std::move(check));
            }
        }
    }

    void amount(const char* term, const model::Amount& value, const std::vector<Label>& labels, const std::string& as,
                checks::Severity severity) {
        if (!value.value.is_number()) return;
        TermCheck check = term_check(term, value);
        const std::string currency = !value.currency.text.empty() ? value.currency.text : invoice_.currency_code.text;
        check.xml = german_amount(value.value) + (currency.empty() ? "" : " " + currency);
        const model::Decimal wanted = value.value.abs();
        bool labelled_match = false;
        std::string other;
        for (const auto& shown : pages_.labelled_amounts(labels)) {
            if (shown.value.abs() == wanted) {
                labelled_match = true;
            } else if (other.empty()) {
                other = shown.text;
            }
        }
        if (!labelled_match && !other.empty() && !pages_.contains_amount(wanted)) {
            differ(check, other, severity,
                   "Die Rechnungsseite nennt " + as + " " + other + ", die XML " + check.xml + ".");
        } else if (labelled_match || pages_.contains_amount(wanted)) {
            check.outcome = Outcome::confirmed;
        }
        terms_.push_back(std::move(check));
    }

    const model::Invoice& invoice_;
    const PageSearch& pages_;
    std::vector<TermCheck> terms_;
};

bool is_pdf(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    for (char& c : extension) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return extension == ".pdf";
}

}  // namespace

std::vector<std::string> Consistency::confirmed() const {
    std::vector<std::string> ids;
    for (const TermCheck& term : terms) {
        if (std::find(ids.begin(), ids.end(), term.term) != ids.end()) continue;
        const bool all = std::all_of(terms.begin(), terms.end(), [&](const TermCheck& other) {
            return other.term != term.term || other.outcome == Outcome::confirmed;
        });
        if (all) ids.push_back(term.term);
    }
    return ids;
}

std::vector<std::string> Consistency::not_checked() const {
    std::vector<std::string> ids;
    for (const TermCheck& term : terms)
        if (term.outcome == Outcome::not_checked && std::find(ids.begin(), ids.end(), term.term) == ids.end())
            ids.push_back(term.term);
    return ids;
}

std::vector<const TermCheck*> Consistency::differences() const {
    std::vector<const TermCheck*> out;
    for (const TermCheck& term : terms)
        if (term.outcome == Outcome::difference) out.push_back(&term);
    return out;
}

std::vector<std::string> Consistency::contradicted_ibans() const {
    std::vector<std::string> out;
    for (const TermCheck& term : terms)
        if (term.term == "BT-84" && term.outcome == Outcome::difference && term.severity == checks::Severity::fatal)
            out.push_back(detail::compact_upper(term.xml));
    return out;
}

Consistency compare(const model::Invoice& invoice, const PageText& pages) {
    Consistency result;
    if (!pages.read) {
        result.reason = pages.reason;
        return result;
    }
    const PageSearch search(pages);
    if (!search.has_text()) {
        result.reason = "Die Rechnungsseiten enthalten keinen Text (etwa eine eingescannte Seite).";
        return result;
    }
    result.checked = true;
    result.terms = Comparison(invoice, search).run();
    return result;
}

Consistency check_document(const reader::InvoiceDocument& document, const model::Invoice& invoice) {
    Consistency unchecked;
    if (!document.has_xml()) {
        unchecked.reason = "Die Datei enthält keine Rechnungs-XML.";
        return unchecked;
    }
    if (!is_pdf(document.source_path)) {
        unchecked.reason = "Die Rechnung ist keine PDF: Es gibt keine Rechnungsseiten zum Vergleich.";
        return unchecked;
    }
    Consistency result = compare(invoice, read_page_text(document.source_path));
    result.applies = true;
    result.facturx = facturx_findings(document, invoice);
    return result;
}

Consistency check_document(const reader::InvoiceDocument& document) {
    if (!document.has_xml() || !is_pdf(document.source_path)) return check_document(document, model::Invoice());
    return check_document(document, model::build_invoice(document.root(), 0));
}

std::string summary_text(const Consistency& consistency) {
    if (!consistency.checked) {
        if (consistency.reason.empty() || !consistency.applies) return {};
        return "Rechnungsseiten und XML nicht verglichen: " + consistency.reason;
    }
    const auto count = [](std::size_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    std::size_t confirmed = 0;
    std::size_t differing = 0;
    std::size_t missing = 0;
    for (const TermCheck& term : consistency.terms) {
        if (term.outcome == Outcome::confirmed) ++confirmed;
        if (term.outcome == Outcome::difference) ++differing;
        if (term.outcome == Outcome::not_checked) ++missing;
    }
    std::string text = "Rechnungsseiten und XML: " + count(confirmed, "Angabe bestätigt", "Angaben bestätigt");
    if (differing > 0) text += ", " + std::to_string(differing) + " abweichend";
    if (missing > 0) text += ", " + std::to_string(missing) + " nicht auf den Seiten gefunden";
    return text;
}

payment::PaymentContext payment_context_of(const Consistency& consistency) {
    payment::PaymentContext context;
    for (const TermCheck& term : consistency.terms)
        if (term.term == "BT-84" && term.outcome == Outcome::difference && term.severity == checks::Severity::fatal)
            context.contradicted.push_back({detail::compact_upper(term.xml), term.pdf});
    return context;
}

std::vector<checks::Finding> findings_of(const Consistency& consistency) {
    static const std::vector<std::pair<std::string, std::string>> RULES = {
        {"BT-1", "PDF-XML-NUMBER"},  {"BT-2", "PDF-XML-ISSUE-DATE"},   {"BT-9", "PDF-XML-DUE-DATE"},
        {"BT-27", "PDF-XML-SELLER"}, {"BT-31", "PDF-XML-VAT-ID"},      {"BT-84", "PDF-XML-IBAN"},
        {"BT-112", "PDF-XML-TOTAL"}, {"BT-115", "PDF-XML-AMOUNT-DUE"},
    };
    std::vector<checks::Finding> findings;
    for (const TermCheck* term : consistency.differences()) {
        checks::Finding finding;
        for (const auto& [bt, rule] : RULES)
            if (bt == term->term) finding.rule = rule;
        finding.severity = term->severity;
        finding.level = term->severity == checks::Severity::fatal ? checks::Level::error : checks::Level::warning;
        finding.message = term->message;
        finding.business_terms = {term->term};
        finding.element = term->element;
        if (term->element) finding.path = checks::element_path(term->element);
        findings.push_back(std::move(finding));
    }
    std::stable_partition(findings.begin(), findings.end(),
                          [](const checks::Finding& f) { return f.severity == checks::Severity::fatal; });
    findings.insert(findings.end(), consistency.facturx.begin(), consistency.facturx.end());
    return findings;
}

}  // namespace kolvaro::pdf_consistency
