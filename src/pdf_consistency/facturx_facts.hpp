#pragma once
// The facts a Factur-X / ZUGFeRD PDF states about itself (XMP metadata, the embedded file's name
// and relationship) judged against its XML. Internal to pdf_consistency but for the tests.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checks/checks.hpp"
#include "model/invoice.hpp"
#include "reader/invoice_document.hpp"

namespace kolvaro::pdf_consistency {

// The XMP packet's invoice properties and PDF/A identification, as attributes or elements of
// any rdf:Description. Parsed with the reader's parser: no DTD, no entity.
struct XmpFacts {
    bool present = false;         // an XMP packet that parses
    bool readable = true;         // false for a packet that is no XML
    bool invoice_schema = false;  // some property of the Factur-X / ZUGFeRD schema
    bool facturx_schema = false;  // of the Factur-X one (ZUGFeRD since 2.1), not an older ZUGFeRD
    std::string document_file_name;
    std::string document_type;
    std::string version;
    std::string conformance_level;
    std::string pdfa_part;         // pdfaid:part
    std::string pdfa_conformance;  // pdfaid:conformance
};
XmpFacts read_xmp(std::string_view metadata);

// One warning for each fact that does not fit; none for a document whose XML is no CII invoice.
std::vector<checks::Finding> facturx_findings(const reader::InvoiceDocument& document, const model::Invoice& invoice);

}  // namespace kolvaro::pdf_consistency
