#pragma once
// The files embedded in a PDF, as its EmbeddedFiles name tree lists them. Only the files that
// may hold the invoice XML are kept in memory; any other content is read from the PDF again
// when it is saved or previewed, so that large attachments cost no memory while a document is
// open.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "reader/load_control.hpp"

namespace kolvaro::reader {

inline constexpr std::uintmax_t MAX_PDF_BYTES = 524'288'000;
// Bounds on decoded content, counted while a stream inflates (a few kilobytes of compressed
// data can inflate without limit): one embedded file, and all of them together.
inline constexpr std::uint64_t MAX_EMBEDDED_FILE_BYTES = 524'288'000;
inline constexpr std::uint64_t MAX_EMBEDDED_BYTES = 1'048'576'000;
// How much of each content is kept for the tests of its kind (PDF marker, XML start).
inline constexpr std::size_t EMBEDDED_HEAD_BYTES = 1'024;

struct EmbeddedLimits {
    std::uint64_t file_bytes = MAX_EMBEDDED_FILE_BYTES;
    std::uint64_t total_bytes = MAX_EMBEDDED_BYTES;
};

// Where the content of a file that is not held comes from.
class EmbeddedContent {
public:
    virtual ~EmbeddedContent() = default;
    // The whole content in pieces, in order. Throws InvoiceReadError with the user's message.
    virtual void read(const std::function<void(std::string_view)>& sink) const = 0;
};

// Copies share the held bytes and the content source.
struct EmbeddedFile {
    EmbeddedFile() = default;
    // A file whose content is held in memory.
    EmbeddedFile(std::string name_, std::string data);

    std::string name;                         // as stored (UTF-8), possibly with a folder part; never empty
    std::uint64_t size = 0;                   // of the decoded content
    std::string head;                         // the content's first EMBEDDED_HEAD_BYTES bytes, all of a shorter one
    std::shared_ptr<const std::string> held;  // the content, when kept in memory
    std::shared_ptr<const EmbeddedContent> stored;  // otherwise where it is read from
    // German, why the content cannot be opened: it inflates past the limits (size is then the
    // bytes counted before it was stopped). Empty for a file that can be read; such a file is
    // neither held nor stored.
    std::string unreadable;
    // What the PDF says of the file besides its content (PDF/A-3): its /AFRelationship ("Data",
    // "Source", "Alternative", …; empty when none), its MIME type (the stream's /Subtype), and
    // whether the document's /AF array names it.
    std::string relationship;
    std::string mime;
    bool associated = false;

    // The whole content: the held bytes, or read anew. Throws InvoiceReadError when the PDF
    // cannot be read again or no longer holds this file as it was listed, or with `unreadable`.
    std::shared_ptr<const std::string> bytes() const;
    // The content in pieces without holding it whole; exceptions of `sink` pass through.
    void read(const std::function<void(std::string_view)>& sink) const;
};

// What a PDF's catalog says of the document as a whole.
struct PdfFacts {
    bool read = false;     // false for a file that is no PDF
    std::string metadata;  // the catalog's /Metadata stream (XMP), decoded; empty when none
    inline static constexpr std::size_t MAX_METADATA_BYTES = 4 * 1024 * 1024;
};

// Every embedded file with byte content, in name-tree order. Those that may hold the invoice
// XML (a name ending in ".xml", or content that looks like XML) and are no larger than
// MAX_XML_BYTES are held. A file that inflates past the limits is listed as unreadable, so
// that one bomb among the attachments does not hide the invoice beside it. Throws
// InvoiceReadError; an operating-system error while asking for
// the file's size propagates as filesystem_error. With a control, the bytes qpdf reads of the
// file count against its total (the file's size; a damaged file is read more than once), and a
// cancel stops the reading and the inflating with LoadCancelled.
// With `facts`, the catalog's facts are read in the same pass. `damaged`, when given, tells
// whether the PDF reader had to repair the file; a file with data after its last end marker is
// then read again as if it ended there, which usually finds its files as they were written.
std::vector<EmbeddedFile> read_pdf_attachments(const std::filesystem::path& path, const EmbeddedLimits& limits = {},
                                               LoadControl* control = nullptr, PdfFacts* facts = nullptr,
                                               bool* damaged = nullptr);

// The note for a PDF that the reader had to repair, for the status line and the checks.
inline constexpr const char* PDF_DAMAGED_NOTE =
    "Die PDF-Datei ist beschädigt; ihre eingebetteten Dateien wurden aus den lesbaren Teilen gelesen.";

}  // namespace kolvaro::reader
