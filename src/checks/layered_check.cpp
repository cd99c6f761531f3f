// The layers of a validator's verdict: the XML Schema over the document's bytes first, then the
// rules over its tree, and one result from both.

#include <exception>
#include <new>

#include "checks/checks.hpp"
#include "checks/element_path.hpp"
#include "reader/invoice_document.hpp"
#include "schema/validate.hpp"
#include "text/long_numbers.hpp"

namespace kolvaro::checks {

namespace {

SchemaResult run_schema(const reader::InvoiceDocument& document, const schema::SchemaChoice& choice,
                        std::vector<Finding>& findings) {
    SchemaResult result;
    result.name = choice.name.empty() ? std::string() : choice.name + " " + choice.release;
    if (choice.schema == schema::Schema::none) {
        result.reason = choice.reason;
        return result;
    }
    schema::SchemaOutcome outcome;
    try {
        outcome = schema::validate(document.xml_bytes, choice.schema, document.tree.get());
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        // Only a broken build gets here; the rules still speak.
        result.reason = e.what();
        return result;
    }
    result.checked = outcome.checked;
    result.valid = outcome.valid;
    result.errors = outcome.error_count;
    const reader::Element root = document.root();
    for (auto& error : outcome.errors) {
        Finding f;
        f.rule = "XSD";
        f.severity = Severity::fatal;
        f.level = Level::error;
        f.message = text::shorten_long_numbers(error.message);
        f.element = error.element ? error.element : root;
        f.path = element_path(f.element);
        f.line = error.line;
        findings.push_back(std::move(f));
    }
    return result;
}

}  // namespace

EInvoiceStatus e_invoice_status(const reader::InvoiceDocument& document) {
    if (!document.has_xml())
        return {false, "Die PDF-Datei enthält keine strukturierten Rechnungsdaten (XML) und ist keine E-Rechnung."};
    return e_invoice_status(document.root());
}

ValidationResult check_invoice(const reader::InvoiceDocument& document, std::stop_token stop) {
    const reader::Element root = document.root();
    ValidationResult result = check_invoice(root, stop);
    if (!document.has_xml()) {
        result.e_invoice = e_invoice_status(document);
        result.schema.reason = "Die Datei enthält keine Rechnungs-XML.";
        return result;
    }
    const schema::SchemaChoice choice = schema::choose_schema(root);
    std::vector<Finding> schema_findings;
    result.schema = run_schema(document, choice, schema_findings);
    if (!result.schema.checked) return result;

    // The schema ran first: its findings and its entry lead.
    result.rule_sets.insert(result.rule_sets.begin(), RuleSetRelease{choice.name, choice.release});
    result.findings.insert(result.findings.begin(), std::make_move_iterator(schema_findings.begin()),
                           std::make_move_iterator(schema_findings.end()));
    result.conformant = result.checked && result.schema.valid && result.count(Level::error) == 0;
    return result;
}

}  // namespace kolvaro::checks
