#include "reader/invoice_document.hpp"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

#include "common/file_target.hpp"
#include "reader/arriving_file.hpp"
#include "reader/errors.hpp"
#include "reader/xml_parse.hpp"

namespace kolvaro::reader {
namespace fs = std::filesystem;

namespace {

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string utf8(const fs::path& path) {
    const auto u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
}

bool ends_with_xml(std::string_view name) {
    return ascii_lower(name).ends_with(".xml");
}

long code_point_count(std::string_view s) {
    return static_cast<long>(
        std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Where the platform keeps the home folder: HOME is rarely set on Windows, and a process
// started without it on other systems still has an entry in the user database.
fs::path home_folder() {
#ifdef _WIN32
    if (const wchar_t* profile = _wgetenv(L"USERPROFILE"); profile != nullptr && *profile != L'\0')
        return fs::path(profile);
    const wchar_t* drive = _wgetenv(L"HOMEDRIVE");
    const wchar_t* folder = _wgetenv(L"HOMEPATH");
    if (folder != nullptr && *folder != L'\0') return fs::path(std::wstring(drive != nullptr ? drive : L"") + folder);
#else
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return fs::path(home);
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr)
        return fs::path(entry->pw_dir);
#endif
    return {};
}

fs::path expand_home(const fs::path& path) {
    const std::string text = utf8(path);
    if (text.empty() || text[0] != '~' || (text.size() > 1 && text[1] != '/' && text[1] != '\\')) return path;
    const fs::path home = home_folder();
    if (home.empty()) return path;
    const std::string rest = text.size() > 2 ? text.substr(2) : std::string();
    return home / fs::path(std::u8string(rest.begin(), rest.end()));
}

// Not found, a folder or anything else that is not a regular file: one answer for the user.
// Other failures of the query (access denied on a parent, say) are operating-system errors.
bool is_regular(const fs::path& path) {
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory &&
        ec != std::errc::too_many_symbolic_link_levels && ec != std::errc::filename_too_long)
        throw fs::filesystem_error("status", path, ec);
    return fs::is_regular_file(status);
}

std::string extension_of(const fs::path& path) {
    const std::string name = utf8(path.filename());
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return {};
    return ascii_lower(std::string_view(name).substr(dot));
}

int preferred_name_score(std::string_view base) {
    if (base == "factur-x.xml" || base == "zugferd-invoice.xml") return 100;
    if (base == "xrechnung.xml") return 95;
    if (base == "invoice.xml") return 80;
    return 10;
}

}  // namespace

bool is_invoice_root(Element root) {
    const auto local = root.local();
    return root && (local == "Invoice" || local == "CreditNote" || local == "CrossIndustryInvoice");
}

std::pair<int, long> candidate_score(std::string_view name, Element parsed_root) {
    std::string base = ascii_lower(name);
    std::replace(base.begin(), base.end(), '\\', '/');
    if (const auto slash = base.rfind('/'); slash != std::string::npos) base.erase(0, slash + 1);
    int score = preferred_name_score(base);
    if (is_invoice_root(parsed_root)) score += 50;
    return {score, -code_point_count(name)};
}

std::pair<int, long> candidate_score(const EmbeddedFile& candidate) {
    std::shared_ptr<const XmlTree> tree;
    try {
        tree = safe_parse_xml(*candidate.bytes());
    } catch (const InvoiceReadError&) {
    }
    return candidate_score(candidate.name, tree ? tree->root() : Element());
}

std::vector<XmlCandidate> xml_candidates(const std::vector<EmbeddedFile>& attachments, const LoadControl* control) {
    std::vector<XmlCandidate> out;
    const auto check = [control](std::size_t) {
        if (control) control->check();
    };
    for (std::size_t i = 0; i < attachments.size(); ++i) {
        const auto& file = attachments[i];
        // Every file that may be the invoice XML is held; one that is not held is no candidate.
        if (!file.held) continue;
        const bool xml_name = ends_with_xml(file.name);
        if (!xml_name && !looks_like_xml(*file.held)) continue;
        std::shared_ptr<const XmlTree> tree;
        try {
            tree = safe_parse_xml(*file.held, check);
        } catch (const InvoiceReadError&) {
            continue;
        }
        if (xml_name || is_invoice_root(tree->root())) out.push_back({i, std::move(tree)});
    }
    return out;
}

namespace {

InvoiceDocument load_file(const fs::path& path, LoadControl* control) {
    const fs::path resolved = fs::weakly_canonical(fs::absolute(expand_home(path)));
    if (!is_regular(resolved)) throw InvoiceReadError("Die Datei wurde nicht gefunden:\n" + utf8(resolved));

    const std::string extension = extension_of(resolved);
    InvoiceDocument doc;
    doc.source_path = resolved;
    if (extension == ".xml") {
        const auto size = fs::file_size(resolved);
        if (size == 0) throw InvoiceReadError("Die XML-Datei ist leer.");
        if (size > MAX_XML_BYTES) throw InvoiceReadError("Die XML-Datei ist größer als 50 MB und wird nicht geöffnet.");
        // Reading and parsing each count the file once.
        if (control) control->total = 2 * static_cast<std::uint64_t>(size);
        const auto progress = [control](std::size_t bytes) {
            if (!control) return;
            control->check();
            control->advance(bytes);
        };
        // A reading error comes first: the parse only saw the bytes before it. A file that
        // changed since its size was taken is read whole, up to one byte past the limit, which
        // the parser then refuses, and parsed as it now is.
        std::size_t expected = static_cast<std::size_t>(size);
        for (;;) {
            std::exception_ptr parse_failure;
            ArrivingFile file(resolved, expected, control);
            try {
                doc.tree = safe_parse_arriving_xml([&file] { return file.next_piece(); }, expected, progress);
            } catch (const LoadCancelled&) {
                throw;
            } catch (...) {
                parse_failure = std::current_exception();
            }
            if (control) control->check();  // a cancel also ends the reading, which is no fault of the file
            doc.xml_bytes = file.finish();
            if (file.grew() && expected < MAX_XML_BYTES) {
                doc.tree.reset();
                expected = MAX_XML_BYTES;
                continue;
            }
            if (parse_failure) std::rethrow_exception(parse_failure);
            break;
        }
        doc.xml_name = utf8(resolved.filename());
        doc.xml_attachments = read_xml_attachments(doc.root());
        return doc;
    }
    if (extension != ".pdf") throw InvoiceReadError("Bitte eine XML- oder PDF-Datei auswählen.");

    doc.attachments = read_pdf_attachments(resolved, {}, control, &doc.pdf_facts, &doc.pdf_damaged);
    auto candidates = xml_candidates(doc.attachments, control);
    if (candidates.empty()) return doc;

    const XmlCandidate* best = nullptr;
    std::pair<int, long> best_score;
    for (const auto& c : candidates) {
        const auto score = candidate_score(doc.attachments[c.index].name, c.tree->root());
        if (best == nullptr || score > best_score) {  // strict: the first of equals stays
            best = &c;
            best_score = score;
        }
    }
    const auto& chosen = doc.attachments[best->index];
    doc.xml_name = chosen.name;
    doc.xml_bytes = PackedBytes::pack(*chosen.held);
    doc.tree = best->tree;
    doc.xml_attachments = read_xml_attachments(doc.root());
    return doc;
}

}  // namespace

InvoiceDocument load_invoice(const fs::path& path, LoadControl* control) {
    if (path.empty()) throw InvoiceReadError("Es wurde keine Datei angegeben.");
    try {
        return load_file(path, control);
    } catch (const std::system_error& error) {
        // The system's own text is English; the German reason comes from its error number.
        const fs::path* named = nullptr;
        if (const auto* fs_error = dynamic_cast<const fs::filesystem_error*>(&error);
            fs_error && !fs_error->path1().empty())
            named = &fs_error->path1();
        std::throw_with_nested(InvoiceReadError("Die Datei kann nicht gelesen werden:\n" + utf8(named ? *named : path) +
                                                "\n" + read_failure_reason(error_number(error.code()))));
    }
}

std::string detect_format(Element root) {
    const std::string local(root.local());
    const std::string ns = ascii_lower(namespace_uri(root.tag()));

    // The needles hold no space and the texts are apart, so each text is looked at on its own.
    bool xrechnung = false;
    bool factur_x = false;
    if (root) {
        const XmlTree& tree = *root.tree();
        // Told apart once per name, not once per element.
        std::vector<char> wanted(tree.name_count());
        for (std::uint32_t id = 0; id < wanted.size(); ++id) {
            const auto l = tree.local_of(id);
            wanted[id] = l == "ID" || l == "ProfileID" || l == "CustomizationID";
        }
        const auto end = root.subtree_end();
        for (auto i = root.index(); i < end && !(xrechnung && factur_x); ++i) {
            if (!wanted[tree.node(i).name]) continue;
            const std::string text = ascii_lower(element_text(tree.element(i)));
            xrechnung = xrechnung || text.find("xrechnung") != std::string::npos;
            factur_x =
                factur_x || text.find("factur-x") != std::string::npos || text.find("zugferd") != std::string::npos;
        }
    }
    if (local == "CrossIndustryInvoice") {
        if (xrechnung) return "XRechnung (CII)";
        if (factur_x) return "ZUGFeRD / Factur-X (CII)";
        return "CII-Rechnung";
    }
    if (local == "Invoice" && ns.find("ubl") != std::string::npos)
        return xrechnung ? "XRechnung / UBL-Rechnung" : "UBL-Rechnung";
    if (local == "CreditNote" && ns.find("ubl") != std::string::npos)
        return xrechnung ? "XRechnung / UBL-Gutschrift" : "UBL-Gutschrift";
    return "XML-Dokument (" + local + ")";
}

std::string InvoiceDocument::xml_text() const {
    return xml_bytes.empty() ? std::string() : decode_xml(xml_bytes.whole());
}

std::string InvoiceDocument::format_name() const {
    return tree ? detect_format(root()) : "PDF ohne Rechnungs-XML";
}

}  // namespace kolvaro::reader
