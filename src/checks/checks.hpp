#pragma once
// Checking an invoice against the EN 16931 rules (and the XRechnung rules where the invoice
// names XRechnung), natively over the element tree the reader already holds.
//
// Thread safety: check_invoice only reads the tree and keeps no state between calls, so it may run
// on any thread while other threads read the same tree. Findings hold Element handles into that
// tree; they stay valid as long as the tree does.

#include <cstddef>
#include <stop_token>
#include <string>
#include <vector>

#include "reader/xml_tree.hpp"

namespace kolvaro::reader {
struct InvoiceDocument;
}

namespace kolvaro::checks {

enum class Severity { fatal, warning };

// "Fehler" for fatal, "Warnung" for warning.
std::string severity_text(Severity severity);

// What a finding counts as once the reference configuration of the rule set has spoken: it may
// lower a fatal rule to a warning or to information, or raise a warning to an error. Only
// errors make an invoice non-conformant.
enum class Level { error, warning, information };

// "Fehler", "Warnung", "Hinweis".
std::string level_text(Level level);

// One rule set that was applied, with its release: {"EN 16931", "1.3.16"}, {"XRechnung", "3.0.2"},
// {"Schema UBL", "2.1"}.
struct RuleSetRelease {
    std::string name;
    std::string release;
};

// The XML Schema step, run before the rules.
struct SchemaResult {
    bool checked = false;  // false when no schema applies (e.g. an unknown root); see reason
    bool valid = false;
    std::size_t errors = 0;
    std::string name;    // "UBL 2.1", "CII D16B", "Factur-X 1.09 EN16931", …
    std::string reason;  // German, why not checked; empty when checked
};

// Whether the document is an electronic invoice in the sense of § 14 UStG.
struct EInvoiceStatus {
    bool is_e_invoice = false;
    std::string reason;  // German, one sentence
};

struct Finding {
    std::string rule;                         // official rule id, e.g. "BR-CO-10"; "XSD" for a schema error
    Severity severity = Severity::fatal;      // as the rule's own flag says
    std::string message;                      // German, with the values involved
    std::vector<std::string> business_terms;  // e.g. {"BT-106", "BT-131"}; may be empty
    reader::Element element;                  // the element to reveal; absent when none fits
    std::string path;                         // its XML path, "/CrossIndustryInvoice[1]/…"
    Level level = Level::error;               // after the levels of the reference configuration
    std::size_t line = 0;                     // 1-based line in the XML where known (schema errors); else 0
    std::string rule_set = {};  // the rule set the rule belongs to, e.g. "XRechnung"; empty for a schema error
};

// At most this many findings are kept in a result; the rest are counted (ValidationResult::
// not_listed), so that an invoice with a finding on each of a million lines stays a report.
inline constexpr std::size_t MAX_LISTED_FINDINGS = 10'000;

inline constexpr std::size_t LEVEL_COUNT = 3;

// The findings a result does not list, by severity and by level. Their rule ids still count in
// fatal_rules() and warning_rules(), their levels in count().
struct NotListed {
    std::size_t fatal = 0;
    std::size_t warnings = 0;
    std::size_t at_level[LEVEL_COUNT] = {};                // indexed by Level
    std::vector<std::string> rules_at_level[LEVEL_COUNT];  // sorted, unique
    std::vector<std::string> fatal_rules;                  // sorted, unique
    std::vector<std::string> warning_rules;                // sorted, unique
    std::size_t count() const { return fatal + warnings; }
};

struct ValidationResult {
    std::string rule_set;  // e.g. "EN 16931", "XRechnung 3.0", "Factur-X MINIMUM"; the reason's
                           // subject ("ZUGFeRD 1.0") when not checked
    bool checked = false;
    std::string reason;  // German, why nothing was checked; empty when checked
    // German, when the rules applied are not exactly those of the invoice's release (an XRechnung
    // newer than the rules this build carries); empty otherwise.
    std::string note;
    // Fatal findings first, then warnings; within each in document order of their element, then
    // by rule id. At most MAX_LISTED_FINDINGS: the first ones in that order.
    std::vector<Finding> findings;
    NotListed not_listed;
    // The rule sets that should have run but could not ("XRechnung 3.0.2"), named so. Empty when
    // every rule of the chosen sets was checked, which is the rule: every rule is data.
    std::vector<std::string> families_not_checked;

    std::vector<RuleSetRelease> rule_sets;  // every rule set applied, in the order they ran
    SchemaResult schema;
    bool conformant = false;  // checked, and no finding at Level::error
    EInvoiceStatus e_invoice;

    // Findings at that level, schema errors included.
    std::size_t count(Level level) const;
    // The schema errors counted but not listed as findings (a hostile file may hold millions).
    std::size_t schema_errors_not_listed() const;

    // Over every finding, listed or not.
    std::size_t fatal_count() const;
    std::size_t warning_count() const;
    std::vector<std::string> fatal_rules() const;    // sorted, unique
    std::vector<std::string> warning_rules() const;  // sorted, unique
};

// Thrown by check_invoice once `stop` is requested; not a std::exception, so that no handler
// for faults takes it for one.
struct CheckCancelled {};

// The whole layered check of an opened document: its XML bytes against the XML Schema that fits
// the invoice, then the rules over its tree (also after schema errors). A document without
// invoice XML gives checked = false with a reason. Never throws for the content of the document.
// A stop requested on `stop` ends the check soon after with CheckCancelled, from the thread that
// runs it.
ValidationResult check_invoice(const reader::InvoiceDocument& document, std::stop_token stop = {});

// The rules alone, over a tree whose bytes are not at hand: schema.checked stays false, and
// conformant speaks for the rules only. An absent root gives checked = false with a reason.
ValidationResult check_invoice(reader::Element root, std::stop_token stop = {});

// Whether the invoice under `root` is an E-Rechnung in the sense of § 14 UStG, by its format and
// profile (BT-24); an absent root is none.
EInvoiceStatus e_invoice_status(reader::Element root);
// The same for an opened document; a PDF without invoice XML is none.
EInvoiceStatus e_invoice_status(const reader::InvoiceDocument& document);

// The one-line verdict for a header: "EN 16931: konform", "XRechnung 3.0.2: nicht konform ·
// 3 Fehler · 2 Warnungen", "EN 16931: konform · 1 Hinweis", "Nicht geprüft: ZUGFeRD 1.0".
std::string verdict_text(const ValidationResult& result);

// Every rule set applied, with its release: "EN 16931 1.3.16 · XRechnung 3.0.2 · Schema UBL 2.1".
std::string rule_sets_text(const ValidationResult& result);

// "Die Regeln wurden trotz Schemafehlern geprüft; …" when the rules ran over a document that
// failed its schema; empty otherwise.
std::string schema_note(const ValidationResult& result);

// "ja – …" / "nein – …", for the summary and the report.
std::string e_invoice_text(const EInvoiceStatus& status);

}  // namespace kolvaro::checks
