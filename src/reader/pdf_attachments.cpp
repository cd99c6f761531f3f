#include "reader/pdf_attachments.hpp"

#include <qpdf/FileInputSource.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFLogger.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

#include "reader/errors.hpp"

namespace kolvaro::reader {
namespace {

constexpr const char* FALLBACK_NAME = "eingebettete-datei";

// Collects decoded stream bytes and enforces the bound on all embedded content together.
class Collector : public Pipeline {
public:
    Collector(std::string& out, std::uintmax_t& budget, const LoadControl* control)
        : Pipeline("kolvaro-embedded-file", nullptr), out_(out), budget_(budget), control_(control) {}

    void write(unsigned char const* data, size_t len) override {
        if (control_) control_->check();
        if (len > budget_)
            throw std::runtime_error("die eingebetteten Dateien sind entpackt größer als 1000 MB");
        budget_ -= len;
        out_.append(reinterpret_cast<const char*>(data), len);
    }
    void finish() override {}

private:
    std::string& out_;
    std::uintmax_t& budget_;
    const LoadControl* control_;
};

// The file as qpdf reads it, reporting how far it got and stopping it once the load is
// cancelled. The furthest position read is the progress: a repair scan reads the file again.
class WatchedFile : public FileInputSource {
public:
    WatchedFile(const char* name, LoadControl& control) : FileInputSource(name), control_(control) {}

    size_t read(char* buffer, size_t length) override {
        control_.check();
        const size_t got = FileInputSource::read(buffer, length);
        const auto at = static_cast<std::uint64_t>(std::max<qpdf_offset_t>(tell(), 0));
        if (at > furthest_) {
            furthest_ = at;
            control_.done.store(at, std::memory_order_relaxed);
        }
        return got;
    }

private:
    LoadControl& control_;
    std::uint64_t furthest_ = 0;
};

std::string string_value(QPDFObjectHandle h) { return h.isString() ? h.getUTF8Value() : ""; }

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

void add_entry(std::vector<EmbeddedFile>& out, QPDFObjectHandle key, QPDFObjectHandle filespec,
               std::uintmax_t& budget, const LoadControl* control) {
    auto stream = embedded_stream(filespec);
    if (!stream.isStream()) return;  // nothing to show or save
    EmbeddedFile file;
    file.name = string_value(key);
    if (file.name.empty() && filespec.isDictionary()) {
        file.name = string_value(filespec.getKey("/UF"));
        if (file.name.empty()) file.name = string_value(filespec.getKey("/F"));
    }
    if (file.name.empty()) file.name = FALLBACK_NAME;
    Collector collector(file.data, budget, control);
    if (!stream.pipeStreamData(&collector, nullptr, 0, qpdf_dl_all, true, false)) {
        // qpdf reports a cancel from the collector as a stream it could not decode.
        if (control) control->check();
        throw std::runtime_error("Datenstrom von \"" + file.name +
                                 "\" lässt sich nicht entpacken");
    }
    out.push_back(std::move(file));
}

// Walks the name tree in its stored order. The keys of real files are not always sorted, so
// nothing is ever looked up by key; a node reached twice (a cycle in /Kids) is skipped.
std::vector<EmbeddedFile> list_embedded_files(QPDF& pdf, const LoadControl* control) {
    std::vector<EmbeddedFile> out;
    auto names = pdf.getRoot().getKey("/Names");
    if (!names.isDictionary()) return out;
    auto tree = names.getKey("/EmbeddedFiles");
    if (!tree.isDictionary()) return out;

    std::uintmax_t budget = MAX_EMBEDDED_BYTES;
    std::set<QPDFObjGen> visited;
    // Explicit stack of (node, next kid) so that a deep tree cannot exhaust the call stack.
    std::vector<std::pair<QPDFObjectHandle, int>> stack;
    auto enter = [&](QPDFObjectHandle node) {
        if (!node.isDictionary()) return;
        if (node.isIndirect() && !visited.insert(node.getObjGen()).second) return;
        auto leaf = node.getKey("/Names");
        if (leaf.isArray()) {
            const int n = leaf.getArrayNItems();
            for (int i = 0; i + 1 < n; i += 2)
                add_entry(out, leaf.getArrayItem(i), leaf.getArrayItem(i + 1), budget, control);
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
    return out;
}

}  // namespace

std::vector<EmbeddedFile> read_pdf_attachments(const std::filesystem::path& path, LoadControl* control) {
    const auto size = std::filesystem::file_size(path);
    if (size > MAX_PDF_BYTES)
        throw InvoiceReadError("Die PDF-Datei ist größer als 500 MB und wird nicht geöffnet.");

    QPDF pdf;
    // qpdf must never write to the console: the program has none on Windows.
    auto logger = QPDFLogger::create();
    logger->setInfo(logger->discard());
    logger->setWarn(logger->discard());
    logger->setError(logger->discard());
    pdf.setLogger(logger);
    pdf.setSuppressWarnings(true);
    try {
        // qpdf takes UTF-8 file names on every platform.
        const auto name = path.u8string();
        const char* const utf8_name = reinterpret_cast<const char*>(name.c_str());
        if (control) {
            control->total = size;
            pdf.processInputSource(std::make_shared<WatchedFile>(utf8_name, *control));
        } else {
            pdf.processFile(utf8_name);
        }
    } catch (const LoadCancelled&) {
        throw;
    } catch (const std::exception& e) {
        // qpdf may have taken the cancel for a damaged file and given up on it.
        if (control) control->check();
        throw InvoiceReadError(std::string("Die PDF-Datei konnte nicht geöffnet werden: ") +
                               e.what());
    }
    if (control) control->check();
    try {
        return list_embedded_files(pdf, control);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const LoadCancelled&) {
        throw;
    } catch (const std::exception& e) {
        throw InvoiceReadError(
            std::string("Die eingebetteten PDF-Dateien konnten nicht ausgelesen werden: ") +
            e.what());
    }
}

}  // namespace kolvaro::reader
