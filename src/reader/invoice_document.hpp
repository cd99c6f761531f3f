#pragma once
// Loading an invoice file into an InvoiceDocument and naming its format.

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "reader/load_control.hpp"
#include "reader/packed_bytes.hpp"
#include "reader/pdf_attachments.hpp"
#include "reader/xml_attachments.hpp"
#include "reader/xml_tree.hpp"

namespace kolvaro::reader {

// One opened file. Only load_invoice makes one; nothing changes it afterwards. Copies share the
// parsed tree.
struct InvoiceDocument {
    std::filesystem::path source_path;      // absolute, resolved
    std::string xml_name;                   // empty for a PDF without invoice XML
    PackedBytes xml_bytes;                  // exactly as stored
    std::shared_ptr<const XmlTree> tree;    // null exactly when there is no invoice XML
    std::vector<EmbeddedFile> attachments;  // for a PDF, in its order; empty for an XML file
    XmlAttachments xml_attachments;         // the files and links inside the invoice XML
    PdfFacts pdf_facts;                     // for a PDF: what its catalog says of it (XMP)
    bool pdf_damaged = false;               // the PDF reader had to repair the file (PDF_DAMAGED_NOTE)

    Element root() const { return tree ? tree->root() : Element(); }
    bool has_xml() const { return tree != nullptr; }
    std::string xml_text() const;     // decode_xml of xml_bytes, empty without XML
    std::string format_name() const;  // detect_format, or "PDF ohne Rechnungs-XML"
    std::size_t element_count() const { return tree ? tree->element_count() : 0; }
};

// Throws InvoiceReadError with the user's message, also for an operating-system error while
// reading (the system's error nested in it). With a control, it counts
// the bytes read and parsed against its total and throws LoadCancelled once it is cancelled.
InvoiceDocument load_invoice(const std::filesystem::path& path, LoadControl* control = nullptr);

// An attachment that may hold the invoice XML, with the tree its bytes parsed to (parsed once).
struct XmlCandidate {
    std::size_t index = 0;  // into the attachments
    std::shared_ptr<const XmlTree> tree;
};
std::vector<XmlCandidate> xml_candidates(const std::vector<EmbeddedFile>& attachments,
                                         const LoadControl* control = nullptr);

// (score, minus the name's length in characters); candidates compare by this pair.
std::pair<int, long> candidate_score(const EmbeddedFile& candidate);
std::pair<int, long> candidate_score(std::string_view name, Element parsed_root);
bool is_invoice_root(Element root);
std::string detect_format(Element root);

}  // namespace kolvaro::reader
