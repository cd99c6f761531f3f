#pragma once
// The files an invoice XML carries inside itself as base64 (CII AttachmentBinaryObject, UBL
// EmbeddedDocumentBinaryObject), and the external documents it only points to. A list of their
// own beside the PDF's EmbeddedFile list: they come from the XML, not from the container.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reader/xml_tree.hpp"

namespace kolvaro::reader {

// Bounds on the decoded content, as for the files embedded in a PDF.
inline constexpr std::uintmax_t MAX_XML_ATTACHMENT_BYTES = 104'857'600;
inline constexpr std::uintmax_t MAX_XML_ATTACHMENTS_TOTAL_BYTES = 1'048'576'000;

struct XmlAttachment {
    // The file name to show and to propose when saving: the filename attribute's last path
    // component, else one made from the document reference and the MIME type. Never empty.
    std::string name;
    std::string mime;         // mimeCode as written, trimmed; may be empty
    std::string document_id;  // the supporting document's reference (IssuerAssignedID / cbc:ID)
    std::string description;  // its description (ram:Name / cbc:DocumentDescription)
    // The decoded bytes; null exactly when they are not available, and then `error` says why in
    // German. Shared so that a preview can hold them without a copy.
    std::shared_ptr<const std::string> data;
    std::string error;
};

// A supporting document the invoice names only by its location (CII URIID, UBL
// ExternalReference/URI). It is shown, never fetched. A bare fragment ("#ef=Aufmass.png") names a
// file of the same PDF and is no external document.
struct XmlReference {
    std::string uri;
    std::string document_id;
    std::string description;
};

struct XmlAttachments {
    std::vector<XmlAttachment> files;  // in document order
    std::vector<XmlReference> links;   // in document order
};

struct XmlAttachmentLimits {
    std::uintmax_t each = MAX_XML_ATTACHMENT_BYTES;
    std::uintmax_t total = MAX_XML_ATTACHMENTS_TOTAL_BYTES;
};

// Every attachment and external reference below `root` (an absent root gives empty lists).
// Never throws on content: base64 that does not decode, or content beyond the bounds, leaves the
// attachment without data and with its German message. The bounds are checked on the base64's
// length before anything is decoded.
XmlAttachments read_xml_attachments(Element root, const XmlAttachmentLimits& limits = {});

// Base64 as XML Schema writes it, white space anywhere ignored; missing trailing padding is
// accepted. nullopt when any other character occurs, when padding stands inside the text, or when
// the length cannot be one of base64.
std::optional<std::string> decode_base64(std::string_view text);

// The number of bytes `text` decodes to when it is well-formed base64 (for checking the bounds
// before decoding); nullopt otherwise.
std::optional<std::uintmax_t> decoded_base64_size(std::string_view text);

// The file-name suffix for a MIME type (".pdf" for application/pdf); empty when unknown.
std::string_view suffix_for_mime(std::string_view mime);

}  // namespace kolvaro::reader
