#pragma once
// Which PDFs of an opened document can be previewed, and the names and kinds the attachments
// list shows. Toolkit-free.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reader/invoice_document.hpp"

namespace kolvaro::pdf_preview {

inline constexpr std::size_t PDF_MARKER_WINDOW = 1'024;

// One previewable PDF. Every source from preview_sources has exactly one of `path` and
// `attachment`; `data` serves PDFs that are already in memory.
struct PdfPreviewSource {
    std::string label;                          // the entry of the source combo box
    std::optional<std::filesystem::path> path;  // the opened invoice file
    // An embedded file of the document (sharing ownership of it), whose bytes the renderer reads
    // when it opens the source; null for the invoice file.
    std::shared_ptr<const reader::EmbeddedFile> attachment;
    // Bytes of a PDF in memory, never copied, never changed.
    std::shared_ptr<const std::string> data;
    // Position in the document's attachments, counted over all of them; absent for the invoice
    // file.
    std::optional<std::size_t> attachment_index;
    // Position in the document's xml_attachments.files; absent for every other source.
    std::optional<std::size_t> xml_attachment_index;
};

// The last component of an embedded file's name, "\" counting as "/" and trailing separators
// ignored; "anlage.pdf" when nothing is left. Never empty; letter case unchanged.
std::string display_filename(std::string_view name);

// "%PDF-" after optional ASCII white space, ending within the first PDF_MARKER_WINDOW bytes.
bool looks_like_pdf(std::string_view data);

// The invoice file first when its name ends in ".pdf" (any case; its content is not tested),
// then every attachment whose display name ends in ".pdf" and whose bytes look like a PDF, in
// attachment order, then every attachment inside the XML that is_pdf_attachment, in document
// order. Labels "Rechnung: {file name}", "Anlage: {display name}" and "XML-Anlage: {name}". The
// sources of attachments keep `document` alive through their `attachment`; those of XML attachments
// share only their decoded bytes.
std::vector<PdfPreviewSource> preview_sources(const std::shared_ptr<const reader::InvoiceDocument>& document);

// An attachment inside the XML that decoded, is named or typed as a PDF (".pdf" in any case, or
// the MIME type application/pdf) and whose bytes look like one.
bool is_pdf_attachment(const reader::XmlAttachment& attachment);

// The kind column of the attachments list: "Rechnungs-XML" when `name` is exactly the
// document's `xml_name` (never for an empty one), else the display name's suffix in capitals
// (from its last dot, when that dot is neither the first nor the last character), else "Datei".
std::string attachment_kind(std::string_view name, std::string_view xml_name);

}  // namespace kolvaro::pdf_preview
