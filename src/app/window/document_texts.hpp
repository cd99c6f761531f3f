#pragma once
// The texts with which the window names an opened document. Pure functions of the document, in
// UTF-8, so that the rules are testable without widgets.

#include <filesystem>
#include <string>
#include <string_view>

#include "reader/invoice_document.hpp"

namespace kolvaro::app {

// The last component of a path, UTF-8.
std::string file_name_text(const std::filesystem::path& path);

// "{file name}  ·  XML: {xml name}" or "{file name}  ·  Keine Rechnungs-XML".
std::string source_label_text(const reader::InvoiceDocument& document);

// The status line after a successful load; " · {n} Anlagen in der XML" follows where the invoice
// XML carries files of its own. `format_name` is the summary's, which names the format already:
// naming it again would read the whole tree a second time on the UI thread.
std::string opened_status_text(const reader::InvoiceDocument& document, std::string_view format_name);

// The window title after a successful load: "Kolvaro – {invoice number}" for a document with an
// XML root whose summary has a number, else "Kolvaro – {file name}". `invoice_number` is the
// summary's; it is not consulted without a root.
std::string window_title(const reader::InvoiceDocument& document, std::string_view invoice_number);

// The name offered when saving the invoice XML: its last path component, with backslashes
// counting as separators; "rechnungsdaten.xml" when that is empty.
std::string proposed_xml_file_name(std::string_view xml_name);

// The name offered when saving the readable invoice as PDF: the opened file's stem with
// "-Rechnungsansicht.pdf", so that it never names the original of a hybrid PDF.
std::string proposed_pdf_file_name(const reader::InvoiceDocument& document);

// True for a ".pdf" file in any letter case: such a document opens on the PDF tab.
bool opens_on_pdf_tab(const std::filesystem::path& path);

}  // namespace kolvaro::app
