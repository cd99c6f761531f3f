// The one file of this module that sees Poppler's headers.
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>
#include <poppler-rectangle.h>

#include <algorithm>
#include <climits>
#include <exception>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>

#include "pdf_consistency/consistency.hpp"

namespace kolvaro::pdf_consistency {
namespace {

// Poppler reports every repaired xref on stderr; a file it cannot read is simply not checked.
void silence_library_messages() {
    static std::once_flag once;
    std::call_once(once, [] { poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr); });
}

PageText unread(std::string reason) {
    PageText text;
    text.reason = std::move(reason);
    return text;
}

}  // namespace

PageText read_page_text(const std::filesystem::path& path) {
    silence_library_messages();
    try {
        // Poppler's file loading takes a narrow name, which on Windows cannot name every file;
        // the bytes in memory can. They must outlive the document.
        std::string bytes;
        std::unique_ptr<poppler::document> document;
#ifdef _WIN32
        {
            std::ifstream in(path, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (in.bad()) return unread("Die PDF-Datei kann nicht gelesen werden.");
        }
        if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return unread("Die PDF-Datei ist zu groß.");
        document.reset(poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size())));
#else
        document.reset(poppler::document::load_from_file(path.string()));
#endif
        if (!document) return unread("Die Seiten der PDF lassen sich nicht lesen.");
        if (document->is_locked()) return unread("Die PDF ist mit einem Kennwort geschützt.");
        PageText text;
        text.read = true;
        const int pages = std::min(document->pages(), MAX_TEXT_PAGES);
        for (int i = 0; i < pages; ++i) {
            const std::unique_ptr<poppler::page> page(document->create_page(i));
            if (!page) {
                text.pages.emplace_back();
                continue;
            }
            // Physical layout keeps a label and its value on one line, as the eye reads them.
            const poppler::byte_array utf8 = page->text(poppler::rectf(), poppler::page::physical_layout).to_utf8();
            text.pages.emplace_back(utf8.begin(), utf8.end());
        }
        return text;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return unread("Die Seiten der PDF lassen sich nicht lesen.");
    }
}

}  // namespace kolvaro::pdf_consistency
