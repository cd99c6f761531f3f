#pragma once
// The JSON record that kolvaro-inspect prints for one file. Keys keep the order in which they
// are added, so the output reads the same way every time.

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "reader/invoice_document.hpp"

namespace kolvaro::inspect {

using Json = nlohmann::ordered_json;

// source_path, format, has_xml, xml_name, root_local_name, root_namespace (both null without
// XML; root_namespace "" for a root in no namespace), element_count, attachments [{name, size,
// kind}] (kind as the attachments tab shows it), xml_attachments [{name, mime, size (decoded
// bytes; null when the content does not decode)}] in document order, preview_sources [{label, attachment_index (null
// for the invoice file), page_count (null when the PDF does not open)}], summary (the InvoiceSummary fields; null without XML), line_items (one object of LineItem
// fields per line; empty without XML), payment ({amount_due, currency, due_date (YYYY-MM-DD, as
// written when it is no date), payee, iban, bic, remittance, epc_qr (the QR code's text, null
// when no code is shown)}; null when the invoice names no payment), validation (the check's
// verdict, see validation_json.hpp).
Json describe_document(const reader::InvoiceDocument& document);

// {"source_path": as given, "error": message}.
Json describe_error(const std::filesystem::path& given, const std::string& message);

struct Inspection {
    Json record;
    bool ok = false;
};

// Loads one file and describes it. Never throws: a reading error gives its German message, any
// other exception "Unerwarteter Fehler:\n{message}".
Inspection inspect_file(const std::filesystem::path& given);

// "Unerwarteter Fehler:\n{message}"
std::string unexpected_error_text(const std::string& message);

// Compact, UTF-8 unescaped, one line. Bytes that are not UTF-8 (a hostile attachment name, a
// file name in another encoding) become U+FFFD instead of failing.
std::string to_line(const Json& record);

// A path as UTF-8 text on every platform.
std::string path_text(const std::filesystem::path& path);

}  // namespace kolvaro::inspect
