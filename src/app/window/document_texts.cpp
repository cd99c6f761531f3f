#include "app/window/document_texts.hpp"

#include <algorithm>

#include "common/version.hpp"

namespace kolvaro::app {

std::string file_name_text(const std::filesystem::path& path) {
    const auto name = path.filename().u8string();
    return std::string(name.begin(), name.end());
}

std::string source_label_text(const reader::InvoiceDocument& document) {
    const std::string file_name = file_name_text(document.source_path);
    if (document.root()) {
        return file_name + "  ·  XML: " + document.xml_name;
    }
    return file_name + "  ·  Keine Rechnungs-XML";
}

std::string opened_status_text(const reader::InvoiceDocument& document, std::string_view format_name) {
    const std::size_t count = document.attachments.size();
    const std::string attachments = std::to_string(count) + (count == 1 ? " PDF-Anlage" : " PDF-Anlagen");
    if (document.root()) {
        std::string text = "Geöffnet: " + std::string(format_name) + " · " + std::to_string(document.element_count()) +
                           (document.element_count() == 1 ? " XML-Element · " : " XML-Elemente · ") + attachments;
        // Only where there are any, so that the usual line stays as it was.
        if (const std::size_t inside = document.xml_attachments.files.size(); inside > 0) {
            text += " · " + std::to_string(inside) + (inside == 1 ? " Anlage in der XML" : " Anlagen in der XML");
        }
        if (document.pdf_damaged) text += " · " + std::string(reader::PDF_DAMAGED_NOTE);
        return text;
    }
    std::string text = "PDF geöffnet · keine eingebettete Rechnungs-XML · " + attachments;
    if (document.pdf_damaged) text += " · " + std::string(reader::PDF_DAMAGED_NOTE);
    return text;
}

std::string window_title(const reader::InvoiceDocument& document, std::string_view invoice_number) {
    const std::string name =
        document.root() && !invoice_number.empty() ? std::string(invoice_number) : file_name_text(document.source_path);
    return std::string(APP_NAME) + " – " + name;
}

std::string proposed_xml_file_name(std::string_view xml_name) {
    std::string name(xml_name);
    std::replace(name.begin(), name.end(), '\\', '/');
    if (const auto slash = name.rfind('/'); slash != std::string::npos) {
        name.erase(0, slash + 1);
    }
    return name.empty() ? "rechnungsdaten.xml" : name;
}

std::string proposed_pdf_file_name(const reader::InvoiceDocument& document) {
    const auto utf8 = document.source_path.stem().u8string();
    std::string stem(utf8.begin(), utf8.end());
    return (stem.empty() ? std::string("Rechnung") : stem) + "-Rechnungsansicht.pdf";
}

bool opens_on_pdf_tab(const std::filesystem::path& path) {
    const auto utf8 = path.extension().u8string();
    std::string extension(utf8.begin(), utf8.end());
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); });
    return extension == ".pdf";
}

}  // namespace kolvaro::app
