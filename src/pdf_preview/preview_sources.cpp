#include "pdf_preview/preview_sources.hpp"

#include <algorithm>

#include "text/unicode.hpp"

namespace kolvaro::pdf_preview {

namespace {

bool is_ascii_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool ends_with_pdf(std::string_view name) {
    constexpr std::string_view suffix = ".pdf";
    if (name.size() < suffix.size()) return false;
    const std::string_view tail = name.substr(name.size() - suffix.size());
    return std::equal(tail.begin(), tail.end(), suffix.begin(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

std::string utf8(const std::filesystem::path& path) {
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace

std::string display_filename(std::string_view name) {
    std::string text(name);
    std::replace(text.begin(), text.end(), '\\', '/');
    const auto end = text.find_last_not_of('/');
    if (end == std::string::npos) return "anlage.pdf";
    text.resize(end + 1);
    const auto slash = text.rfind('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

bool looks_like_pdf(std::string_view data) {
    const std::string_view head = data.substr(0, PDF_MARKER_WINDOW);
    std::size_t start = 0;
    while (start < head.size() && is_ascii_space(head[start])) ++start;
    return head.substr(start).starts_with("%PDF-");
}

std::vector<PdfPreviewSource> preview_sources(const std::shared_ptr<const reader::InvoiceDocument>& document) {
    std::vector<PdfPreviewSource> sources;
    if (!document) return sources;
    if (const std::string suffix = utf8(document->source_path.extension());
        suffix.size() == 4 && ends_with_pdf(suffix)) {
        PdfPreviewSource source;
        source.label = "Rechnung: " + utf8(document->source_path.filename());
        source.path = document->source_path;
        sources.push_back(std::move(source));
    }
    for (std::size_t i = 0; i < document->attachments.size(); ++i) {
        const reader::EmbeddedFile& file = document->attachments[i];
        std::string name = display_filename(file.name);
        if (!file.unreadable.empty() || !ends_with_pdf(name) || !looks_like_pdf(file.head)) continue;
        PdfPreviewSource source;
        source.label = "Anlage: " + name;
        // Shares ownership of the whole document, points at this file.
        source.attachment = std::shared_ptr<const reader::EmbeddedFile>(document, &file);
        source.attachment_index = i;
        sources.push_back(std::move(source));
    }
    const auto& files = document->xml_attachments.files;
    for (std::size_t j = 0; j < files.size(); ++j) {
        const reader::XmlAttachment& file = files[j];
        if (!file.data || !is_pdf_attachment(file)) continue;
        PdfPreviewSource source;
        source.label = "XML-Anlage: " + file.name;
        source.data = file.data;
        source.xml_attachment_index = j;
        sources.push_back(std::move(source));
    }
    return sources;
}

bool is_pdf_attachment(const reader::XmlAttachment& attachment) {
    if (!attachment.data) return false;
    std::string mime = attachment.mime;
    for (char& c : mime)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return (mime == "application/pdf" || ends_with_pdf(attachment.name)) && looks_like_pdf(*attachment.data);
}

std::string attachment_kind(std::string_view name, std::string_view xml_name) {
    if (!xml_name.empty() && name == xml_name) return "Rechnungs-XML";
    const std::string shown = display_filename(name);
    const auto dot = shown.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == shown.size()) return "Datei";
    return kolvaro::text::to_upper(std::string_view(shown).substr(dot + 1));
}

}  // namespace kolvaro::pdf_preview
