#include "reader/pdf_attachments.hpp"

#include <qpdf/Constants.h>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFLogger.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>
#include <exception>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

#include "reader/errors.hpp"
#include "reader/pdf_input.hpp"
#include "reader/xml_parse.hpp"

namespace kolvaro::reader {
namespace {

namespace fs = std::filesystem;

constexpr const char* FALLBACK_NAME = "eingebettete-datei";
constexpr const char* MSG_UNREADABLE = "Die eingebetteten PDF-Dateien konnten nicht ausgelesen werden: ";
constexpr const char* MSG_CHANGED = "Die PDF-Datei wurde seit dem Öffnen verändert. Bitte öffnen Sie sie erneut.";

std::string megabytes(std::uint64_t bytes) {
    return std::to_string(bytes / 1'048'576) + " MB";
}

bool ends_with_xml(std::string_view name) {
    if (name.size() < 4) return false;
    std::string tail(name.substr(name.size() - 4));
    for (char& c : tail) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return tail == ".xml";
}

// The user's sentence for a failure of the PDF reader; its own English text stays in the
// nested exception, for the crash log.
std::string reader_failure_text(const std::exception& error) {
    if (const auto* qpdf = dynamic_cast<const QPDFExc*>(&error)) {
        switch (qpdf->getErrorCode()) {
            case qpdf_e_system:
                return "Die Datei kann nicht gelesen werden.";
            case qpdf_e_password:
                return "Die PDF ist mit einem Kennwort geschützt.";
            case qpdf_e_unsupported:
                return "Die PDF verwendet eine nicht unterstützte Funktion.";
            default:
                break;
        }
    }
    return "Die Dateistruktur ist beschädigt.";
}

// qpdf must never write to the console: the program has none on Windows.
void open_quietly(QPDF& pdf, const fs::path& path, LoadControl* control = nullptr, std::uint64_t length = 0) {
    auto logger = QPDFLogger::create();
    logger->setInfo(logger->discard());
    logger->setWarn(logger->discard());
    logger->setError(logger->discard());
    pdf.setLogger(logger);
    pdf.setSuppressWarnings(true);
    pdf.processInputSource(open_pdf_input(path, control, 0, length));
}

// The end of a stream's pipeline. qpdf catches what a pipeline throws and reports a failed
// decode instead, so the real cause is kept here and rethrown by pipe().
class Sink : public Pipeline {
public:
    Sink() : Pipeline("kolvaro-embedded-file", nullptr) {}

    void write(unsigned char const* data, size_t len) override {
        if (failure_) throw std::runtime_error("stopped");
        try {
            take(std::string_view(reinterpret_cast<const char*>(data), len));
        } catch (...) {
            failure_ = std::current_exception();
            throw std::runtime_error("stopped");
        }
    }
    void finish() override {}

    // Decodes `stream` into take(); false when it cannot be decoded.
    bool pipe(QPDFObjectHandle stream) {
        bool ok = false;
        try {
            ok = stream.pipeStreamData(this, nullptr, 0, qpdf_dl_all, true, false);
        } catch (...) {
            if (!failure_) throw;
        }
        if (failure_) std::rethrow_exception(failure_);
        return ok;
    }

protected:
    virtual void take(std::string_view bytes) = 0;

private:
    std::exception_ptr failure_;
};

// Thrown by the lister once a content goes past the bounds; the file is then listed as
// unreadable with this reason.
struct TooLarge {
    std::string reason;
};

// Counts a content against the bounds, keeps its head, and holds it whole while it may be the
// invoice XML.
class Lister final : public Sink {
public:
    Lister(const std::string& name, const EmbeddedLimits& limits, std::uint64_t& total_left, const LoadControl* control)
        : name_(name),
          limits_(limits),
          total_left_(total_left),
          control_(control),
          name_says_xml_(ends_with_xml(name)) {}

    std::uint64_t size = 0;
    std::string head;

    // The content when it is to be held, else null.
    std::shared_ptr<const std::string> held() {
        if (!collecting_ || !(name_says_xml_ || looks_like_xml(buffer_))) return nullptr;
        return std::make_shared<const std::string>(std::move(buffer_));
    }

private:
    void take(std::string_view bytes) override {
        if (control_) control_->check();
        if (size + bytes.size() > limits_.file_bytes) {
            drop();
            throw TooLarge{"„" + name_ + "“ ist entpackt größer als " + megabytes(limits_.file_bytes) +
                           " und wird nicht geöffnet."};
        }
        if (bytes.size() > total_left_) {
            drop();
            throw TooLarge{"„" + name_ + "“ wird nicht geöffnet: Die eingebetteten Dateien sind entpackt zusammen " +
                           "größer als " + megabytes(limits_.total_bytes) + "."};
        }
        size += bytes.size();
        total_left_ -= bytes.size();
        if (head.size() < EMBEDDED_HEAD_BYTES) head.append(bytes.substr(0, EMBEDDED_HEAD_BYTES - head.size()));
        collect(bytes);
    }

    // Stops holding as soon as the content can no longer be a candidate: too large for the
    // parser, or (without an XML name) a first significant byte that does not start markup.
    void collect(std::string_view bytes) {
        if (!collecting_) return;
        if (buffer_.size() + bytes.size() > MAX_XML_BYTES) return drop();
        buffer_.append(bytes);
        if (name_says_xml_ || decided_ || buffer_.size() < 2) return;
        if ((buffer_[0] == '\xFF' && buffer_[1] == '\xFE') || (buffer_[0] == '\xFE' && buffer_[1] == '\xFF')) {
            decided_ = true;
            return;
        }
        const auto at = buffer_.find_first_not_of(std::string_view("\xEF\xBB\xBF\x00\x09\x0D\x0A\x20", 8), scanned_);
        if (at == std::string::npos) {
            scanned_ = buffer_.size();
            return;
        }
        decided_ = true;
        if (buffer_[at] != '<') drop();
    }

    void drop() {
        collecting_ = false;
        std::string().swap(buffer_);
    }

    const std::string& name_;
    const EmbeddedLimits& limits_;
    std::uint64_t& total_left_;
    const LoadControl* control_;
    const bool name_says_xml_;
    bool collecting_ = true;
    bool decided_ = false;
    std::size_t scanned_ = 0;
    std::string buffer_;
};

// Hands a stored content on, and notices when the PDF no longer holds what was listed.
class Forwarder final : public Sink {
public:
    Forwarder(const std::function<void(std::string_view)>& sink, std::uint64_t expected)
        : sink_(sink), expected_(expected) {}
    std::uint64_t count = 0;

private:
    void take(std::string_view bytes) override {
        count += bytes.size();
        if (count > expected_) throw InvoiceReadError(MSG_CHANGED);
        sink_(bytes);
    }
    const std::function<void(std::string_view)>& sink_;
    const std::uint64_t expected_;
};

// An embedded file's stream, found again by its object number when the content is needed.
class PdfStreamContent final : public EmbeddedContent {
public:
    PdfStreamContent(fs::path pdf, std::uint64_t length, QPDFObjGen object, std::string name, std::uint64_t size)
        : pdf_(std::move(pdf)), length_(length), object_(object), name_(std::move(name)), size_(size) {}

    void read(const std::function<void(std::string_view)>& sink) const override {
        const std::string failed = "Die eingebettete Datei „" + name_ + "“ konnte nicht gelesen werden: ";
        QPDF pdf;
        try {
            open_quietly(pdf, pdf_, nullptr, length_);
        } catch (const std::exception& error) {
            std::throw_with_nested(InvoiceReadError(failed + reader_failure_text(error)));
        }
        QPDFObjectHandle stream;
        try {
            stream = pdf.getObjectByObjGen(object_);
        } catch (const std::exception&) {
            std::throw_with_nested(InvoiceReadError(MSG_CHANGED));
        }
        if (!stream.isStream()) throw InvoiceReadError(MSG_CHANGED);
        Forwarder forwarder(sink, size_);
        if (!forwarder.pipe(stream)) throw InvoiceReadError(failed + "Der Datenstrom lässt sich nicht entpacken.");
        if (forwarder.count != size_) throw InvoiceReadError(MSG_CHANGED);
    }

private:
    fs::path pdf_;
    std::uint64_t length_;  // of the file as it was read, 0 for all of it
    QPDFObjGen object_;
    std::string name_;
    std::uint64_t size_;
};

std::string string_value(QPDFObjectHandle h) {
    return h.isString() ? h.getUTF8Value() : "";
}

// The entry's stream, preferring /UF as the file name does; null when there is none.
QPDFObjectHandle embedded_stream(QPDFObjectHandle filespec) {
    if (!filespec.isDictionary()) return QPDFObjectHandle::newNull();
    auto ef = filespec.getKey("/EF");
    if (!ef.isDictionary()) return QPDFObjectHandle::newNull();
    for (const char* key : {"/UF", "/F"}) {
        auto stream = ef.getKey(key);
        if (stream.isStream()) return stream;
    }
    return QPDFObjectHandle::newNull();
}

struct Listing {
    const fs::path& pdf;
    std::uint64_t length;
    const EmbeddedLimits& limits;
    std::uint64_t total_left;
    const LoadControl* control;
    std::vector<EmbeddedFile> files;
    std::set<QPDFObjGen> associated = {};  // the file specifications the catalog's /AF names
};

// Collects what it is given, up to a bound.
class Collector final : public Sink {
public:
    explicit Collector(std::size_t limit) : limit_(limit) {}
    std::string bytes;

private:
    void take(std::string_view piece) override {
        if (bytes.size() + piece.size() > limit_) throw std::runtime_error("too large");
        bytes.append(piece);
    }
    std::size_t limit_;
};

void read_catalog_facts(QPDF& pdf, PdfFacts& facts, Listing& listing) {
    facts.read = true;
    auto root = pdf.getRoot();
    auto af = root.getKey("/AF");
    if (af.isArray())
        for (int i = 0; i < af.getArrayNItems(); ++i) {
            auto item = af.getArrayItem(i);
            if (item.isIndirect()) listing.associated.insert(item.getObjGen());
        }
    auto metadata = root.getKey("/Metadata");
    if (!metadata.isStream()) return;
    Collector collector(PdfFacts::MAX_METADATA_BYTES);
    try {
        if (collector.pipe(metadata)) facts.metadata = std::move(collector.bytes);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        // Unreadable or too large: as if there were none; the facts' judge says so.
    }
}

void add_entry(Listing& listing, QPDFObjectHandle key, QPDFObjectHandle filespec) {
    auto stream = embedded_stream(filespec);
    if (!stream.isStream()) return;  // nothing to show or save
    EmbeddedFile file;
    file.name = string_value(key);
    if (file.name.empty() && filespec.isDictionary()) {
        file.name = string_value(filespec.getKey("/UF"));
        if (file.name.empty()) file.name = string_value(filespec.getKey("/F"));
    }
    if (file.name.empty()) file.name = FALLBACK_NAME;
    if (filespec.isDictionary()) {
        auto relationship = filespec.getKey("/AFRelationship");
        if (relationship.isName()) file.relationship = relationship.getName().substr(1);
        if (filespec.isIndirect()) file.associated = listing.associated.count(filespec.getObjGen()) > 0;
    }
    auto subtype = stream.getDict().getKey("/Subtype");
    if (subtype.isName()) file.mime = subtype.getName().substr(1);
    Lister lister(file.name, listing.limits, listing.total_left, listing.control);
    try {
        if (!lister.pipe(stream))
            throw InvoiceReadError(MSG_UNREADABLE +
                                   ("Der Datenstrom von „" + file.name + "“ lässt sich nicht entpacken."));
    } catch (TooLarge& too_large) {
        file.size = lister.size;
        file.head = std::move(lister.head);
        file.unreadable = std::move(too_large.reason);
        listing.files.push_back(std::move(file));
        return;
    }
    file.size = lister.size;
    file.head = std::move(lister.head);
    file.held = lister.held();
    if (!file.held)
        file.stored = std::make_shared<const PdfStreamContent>(listing.pdf, listing.length, stream.getObjGen(),
                                                               file.name, file.size);
    listing.files.push_back(std::move(file));
}

// Walks the name tree in its stored order. The keys of real files are not always sorted, so
// nothing is ever looked up by key; a node reached twice (a cycle in /Kids) is skipped.
void list_embedded_files(QPDF& pdf, Listing& listing) {
    auto names = pdf.getRoot().getKey("/Names");
    if (!names.isDictionary()) return;
    auto tree = names.getKey("/EmbeddedFiles");
    if (!tree.isDictionary()) return;

    std::set<QPDFObjGen> visited;
    // Explicit stack of (node, next kid) so that a deep tree cannot exhaust the call stack.
    std::vector<std::pair<QPDFObjectHandle, int>> stack;
    auto enter = [&](QPDFObjectHandle node) {
        if (!node.isDictionary()) return;
        if (node.isIndirect() && !visited.insert(node.getObjGen()).second) return;
        auto leaf = node.getKey("/Names");
        if (leaf.isArray()) {
            const int n = leaf.getArrayNItems();
            for (int i = 0; i + 1 < n; i += 2) add_entry(listing, leaf.getArrayItem(i), leaf.getArrayItem(i + 1));
        }
        stack.emplace_back(node, 0);
    };
    enter(tree);
    while (!stack.empty()) {
        auto& [node, next] = stack.back();
        auto kids = node.getKey("/Kids");
        if (!kids.isArray() || next >= kids.getArrayNItems()) {
            stack.pop_back();
            continue;
        }
        auto kid = kids.getArrayItem(next++);
        enter(kid);  // may reallocate the stack; `node` and `next` are not used after this
    }
}

}  // namespace

EmbeddedFile::EmbeddedFile(std::string name_, std::string data)
    : name(std::move(name_)),
      size(data.size()),
      head(data.substr(0, EMBEDDED_HEAD_BYTES)),
      held(std::make_shared<const std::string>(std::move(data))) {}

std::shared_ptr<const std::string> EmbeddedFile::bytes() const {
    if (held) return held;
    if (!unreadable.empty()) throw InvoiceReadError(unreadable);
    auto whole = std::make_shared<std::string>();
    whole->reserve(static_cast<std::size_t>(size));
    read([&](std::string_view piece) { whole->append(piece); });
    return whole;
}

void EmbeddedFile::read(const std::function<void(std::string_view)>& sink) const {
    if (!unreadable.empty()) throw InvoiceReadError(unreadable);
    if (held) {
        sink(*held);
    } else if (stored) {
        stored->read(sink);
    }
}

namespace {

// One reading of the file, or of its first `length` bytes; `damaged` tells whether qpdf had to
// repair anything on the way.
std::vector<EmbeddedFile> read_once(const fs::path& path, std::uint64_t length, const EmbeddedLimits& limits,
                                    LoadControl* control, PdfFacts* facts, bool& damaged) {
    QPDF pdf;
    try {
        open_quietly(pdf, path, control, length);
    } catch (const LoadCancelled&) {
        throw;
    } catch (const std::exception& error) {
        // qpdf may have taken the cancel for a damaged file and given up on it.
        if (control) control->check();
        std::throw_with_nested(
            InvoiceReadError(std::string("Die PDF-Datei konnte nicht geöffnet werden: ") + reader_failure_text(error)));
    }
    if (control) control->check();
    Listing listing{path, length, limits, limits.total_bytes, control, {}};
    try {
        if (facts) read_catalog_facts(pdf, *facts, listing);
        list_embedded_files(pdf, listing);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const LoadCancelled&) {
        throw;
    } catch (const InvoiceReadError&) {
        throw;
    } catch (const std::exception& error) {
        std::throw_with_nested(InvoiceReadError(MSG_UNREADABLE + reader_failure_text(error)));
    }
    damaged = pdf.anyWarnings();
    return std::move(listing.files);
}

}  // namespace

std::vector<EmbeddedFile> read_pdf_attachments(const fs::path& path, const EmbeddedLimits& limits, LoadControl* control,
                                               PdfFacts* facts, bool* damaged) {
    if (fs::file_size(path) > MAX_PDF_BYTES)
        throw InvoiceReadError("Die PDF-Datei ist größer als 500 MB und wird nicht geöffnet.");

    bool repaired = false;
    std::exception_ptr failure;
    std::vector<EmbeddedFile> files;
    PdfFacts first_facts;
    try {
        files = read_once(path, 0, limits, control, facts ? &first_facts : nullptr, repaired);
    } catch (const InvoiceReadError&) {
        failure = std::current_exception();
        repaired = true;
    }
    if (damaged) *damaged = repaired;
    // Data after the last end marker hides the cross-reference table from qpdf, whose repair then
    // may find the objects wrongly; read as the file ends at the marker, it is usually sound.
    if (const std::uint64_t cut = repaired ? end_after_last_eof_marker(path) : 0; cut > 0) {
        bool still_damaged = false;
        PdfFacts cut_facts;
        try {
            std::vector<EmbeddedFile> again =
                read_once(path, cut, limits, control, facts ? &cut_facts : nullptr, still_damaged);
            if (failure || !still_damaged) {
                if (facts) *facts = std::move(cut_facts);
                return again;
            }
        } catch (const InvoiceReadError&) {
        }
    }
    if (facts) *facts = std::move(first_facts);
    if (failure) std::rethrow_exception(failure);
    return files;
}

}  // namespace kolvaro::reader
